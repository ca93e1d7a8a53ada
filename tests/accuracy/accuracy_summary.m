function [rows, checks] = accuracy_summary(scenarios, results, filter)
%ACCURACY_SUMMARY  Pools the tallies of an accuracy run and checks the requirements.
%   [ROWS, CHECKS] = ACCURACY_SUMMARY(SCENARIOS, RESULTS, FILTER) pools the
%   tallies RESULTS of accuracy_unit (any order, any split) per scenario,
%   for the scenarios whose name matches FILTER ('' for all). ROWS has one
%   element per scenario, in table order, with the scenario's fields and,
%   trueSteps and, per method (findsteps, yardstick): score (scoresteps
%   over the traces with steps it ran on without an error), traces, errors,
%   and over the step-free traces that stand for the scenario's,
%   freeTraces, freeErrors, withSteps, falseSteps; firstError, the first
%   error message.
%
%   CHECKS has one element per requirement and scenario, with fields kind,
%   scenario, passed and text:
%     f1       white noise: findsteps' F1 at least the yardstick's
%     free     step-free traces with any step from findsteps: at most 1 %
%              of them (at most floor(n / 100) of n)
%     strict   4-sigma steps between segments of 24 samples or more:
%              findsteps' precision and recall at least 0.99
%     errors   findsteps raised no error
  names = {scenarios.name};
  if isempty(filter)
    selected = 1:numel(names);
  else
    selected = find(~cellfun(@isempty, regexp(names, filter, 'once')));
  end
  methods = {'findsteps', 'yardstick'};
  rows = struct([]);
  checks = struct('kind', {}, 'scenario', {}, 'passed', {}, 'text', {});
  freeChecked = {};
  for k = selected
    s = scenarios(k);
    row = s;
    steps = pooled(results, s.name, 'steps');
    free = pooled(results, s.free, 'free');
    for m = 1:numel(methods)
      a = steps.(methods{m});
      b = free.(methods{m});
      % Traces where the method raised an error are not scored.
      scored = ~cellfun(@(found) isequaln(found, NaN), a.found);
      score = scoresteps(a.found(scored), steps.truth(scored));
      row.(methods{m}) = struct('traces', a.traces, 'errors', a.errors, ...
        'score', score, 'freeTraces', b.traces + b.errors, 'freeErrors', b.errors, ...
        'withSteps', b.withSteps, 'falseSteps', b.falseSteps, ...
        'firstError', firstOf(a.firstError, b.firstError));
    end
    row.trueSteps = sum(cellfun(@numel, steps.truth));
    rows = [rows, row]; %#ok<AGROW>

    f = row.findsteps;
    y = row.yardstick;
    if s.traces > 0 && s.white
      checks(end + 1) = check('f1', s.name, f.score.f1 >= y.score.f1, ...
        sprintf('F1 %.4f, yardstick %.4f', f.score.f1, y.score.f1)); %#ok<AGROW>
    end
    if s.strict
      passed = f.score.precision >= 0.99 && f.score.recall >= 0.99;
      checks(end + 1) = check('strict', s.name, passed, sprintf('precision %.4f, recall %.4f', ...
        f.score.precision, f.score.recall)); %#ok<AGROW>
    end
    if ~any(strcmp(freeChecked, s.free))
      freeChecked{end + 1} = s.free; %#ok<AGROW>
      n = f.freeTraces;
      text = sprintf('%d of %d step-free traces with a step (at most %d)', f.withSteps, n, ...
                     floor(n / 100));
      if f.freeErrors > 0
        text = sprintf('%s, %d raised an error', text, f.freeErrors);
      end
      checks(end + 1) = check('free', s.free, ...
        f.withSteps <= floor(n / 100) && f.freeErrors == 0, text); %#ok<AGROW>
    end
    if f.errors + f.freeErrors > 0
      checks(end + 1) = check('errors', s.name, false, sprintf( ...
        '%d traces raised an error: %s', f.errors + f.freeErrors, f.firstError)); %#ok<AGROW>
    end
  end
end

% The tallies of one scenario and kind, pooled.
function total = pooled(results, name, kind)
  zero = struct('found', {{}}, 'traces', 0, 'withSteps', 0, 'falseSteps', 0, 'errors', 0, ...
                'firstError', '', 'seconds', 0);
  total = struct('truth', {{}}, 'findsteps', zero, 'yardstick', zero);
  these = results(strcmp({results.scenario}, name) & strcmp({results.kind}, kind));
  % In trace order, whatever the split among workers: the same sums.
  [~, order] = sort([these.first]);
  for r = these(order)
    total.truth = [total.truth, r.truth];
    for method = {'findsteps', 'yardstick'}
      a = total.(method{1});
      b = r.(method{1});
      a.found = [a.found, b.found];
      for field = {'traces', 'withSteps', 'falseSteps', 'errors', 'seconds'}
        a.(field{1}) = a.(field{1}) + b.(field{1});
      end
      if isempty(a.firstError)
        a.firstError = b.firstError;
      end
      total.(method{1}) = a;
    end
  end
end

function text = firstOf(a, b)
  text = a;
  if isempty(text)
    text = b;
  end
end

function c = check(kind, scenario, passed, text)
  c = struct('kind', kind, 'scenario', scenario, 'passed', passed, 'text', text);
end
