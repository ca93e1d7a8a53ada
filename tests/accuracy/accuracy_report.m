function failures = accuracy_report(tableSize, filter, resultFiles, target)
%ACCURACY_REPORT  The accuracy tables and requirement checks of a run, as Markdown.
%   FAILURES = ACCURACY_REPORT(TABLESIZE, FILTER, RESULTFILES, TARGET) loads
%   the tallies the workers saved (RESULTFILES, a cell array of names),
%   pools them (accuracy_summary) and writes the tables of the scenarios
%   matching FILTER and the requirement checks to the file TARGET, or to
%   standard output when TARGET is '-'. The whole table ('full', no filter)
%   comes with the page's prose. Returns the number of failed checks that
%   are not known shortfalls (known_shortfalls.m, reported with their reason)
%   and prints the time each method took.
  scenarios = accuracy_scenarios(tableSize);
  results = {};
  for k = 1:numel(resultFiles)
    loaded = load(resultFiles{k});
    results{end + 1} = loaded.results; %#ok<AGROW>
  end
  results = [results{:}];
  [rows, checks] = accuracy_summary(scenarios, results, filter);

  if strcmp(target, '-')
    out = stdout;
  else
    out = fopen(target, 'w');
    if out < 0
      error('accuracy:open', 'cannot write %s', target);
    end
    closer = onCleanup(@() fclose(out));
  end
  page = strcmp(tableSize, 'full') && isempty(filter);
  if page
    fprintf(out, '%s', introduction());
  end
  groups = {
    'white',     'White noise', ...
      ['Steps of the size shown, up or down at random, after segments of D to 2D ' ...
       'samples (uniform); Gaussian noise of standard deviation sigma = 1. ' ...
       'Their step-free versions are the pure noise of the same length (last table).']
    'twolevel',  'Two-level traces', ...
      ['The level switches between 0 and the step size (closed and open) after segments ' ...
       'of D to 2D samples (uniform), the first segment open or closed at random; ' ...
       'Gaussian noise of standard deviation sigma = 1. Their step-free versions are the ' ...
       'pure noise of the same length.']
    'mixed',     'Mixed sizes and small steps', 'Gaussian noise; step-free versions: pure noise.'
    'pulses',    'Short pulses', ...
      'A flat baseline with pulses every 100 samples; Gaussian noise; step-free versions: pure noise.'
    'recording', 'The troubles of real recordings', ...
      ['Steps of 4 sigma after segments of 100 to 200 samples, 10^4 samples per trace, ' ...
       'with one trouble each; the step-free versions have the same noise and trouble.']
    'noise',     'Pure white noise', 'Gaussian noise without any step.'
  };
  for g = 1:size(groups, 1)
    inGroup = rows(strcmp({rows.group}, groups{g, 1}));
    if isempty(inGroup)
      continue;
    end
    fprintf(out, '\n## %s\n\n%s\n\n', groups{g, 2}, wrap(groups{g, 3}));
    table(out, groups{g, 1}, inGroup);
  end

  fprintf(out, '\n## Requirements\n\n');
  failures = 0;
  known = known_shortfalls();
  for kind = {'f1', 'strict', 'free', 'errors'}
    these = checks(strcmp({checks.kind}, kind{1}));
    if isempty(these)
      continue;
    end
    failed = these(~[these.passed]);
    fprintf(out, '- %s: %d of %d met%s\n', requirement(kind{1}), numel(these) - numel(failed), ...
            numel(these), ifText(~isempty(failed), '; not met:', ''));
    for c = failed
      listed = strcmp(known(:, 1), kind{1}) & strcmp(known(:, 2), c.scenario);
      if any(listed)
        fprintf(out, '  - `%s`: %s (known: %s)\n', c.scenario, c.text, known{find(listed, 1), 3});
      else
        fprintf(out, '  - `%s`: %s\n', c.scenario, c.text);
        failures = failures + 1;
      end
    end
  end
  if page
    fprintf(out, '%s', reproduction());
  end

  for method = {'findsteps', 'yardstick'}
    seconds = arrayfun(@(r) r.(method{1}).seconds, results);
    printf('%s: %.1f s in all\n', method{1}, sum(seconds));
  end
end

% ---------------------------------------------------------------- tables

function table(out, group, rows)
  methods = '| findsteps P | R | F1 | error | yardstick P | R | F1 | error |';
  rule = '---|---|---|---|---|---|---|---|';
  switch group
    case {'white', 'twolevel'}
      fprintf(out, '| step (sigma) | D | samples | traces | true steps %s\n', methods);
      fprintf(out, '|---|---|---|---|---|%s\n', rule);
      for r = rows
        fprintf(out, '| %s | %d | %d | %s | %s |\n', r.label, r.traces, ...
                r.trueSteps, scores(r.findsteps), scores(r.yardstick));
      end
    case {'mixed', 'pulses'}
      fprintf(out, '| scenario | samples | traces | true steps %s\n', methods);
      fprintf(out, '|---|---|---|---|%s\n', rule);
      for r = rows
        fprintf(out, '| %s | %d | %d | %d | %s | %s |\n', r.label, r.count, r.traces, ...
                r.trueSteps, scores(r.findsteps), scores(r.yardstick));
      end
    case 'recording'
      fprintf(out, ['| scenario | traces | true steps %s step-free traces | ' ...
                    'with a step: findsteps | yardstick |\n'], methods);
      fprintf(out, '|---|---|---|%s---|---|---|\n', rule);
      for r = rows
        fprintf(out, '| %s | %d | %d | %s | %s | %d | %s | %s |\n', r.label, r.traces, ...
                r.trueSteps, scores(r.findsteps), scores(r.yardstick), ...
                r.findsteps.freeTraces, withSteps(r.findsteps), withSteps(r.yardstick));
      end
    case 'noise'
      fprintf(out, ['| samples | traces | findsteps: traces with a step | steps | ' ...
                    'yardstick: traces with a step | steps |\n|---|---|---|---|---|---|\n']);
      for r = rows
        fprintf(out, '| %s | %d | %s | %d | %s | %d |\n', r.label, r.findsteps.freeTraces, ...
                withSteps(r.findsteps), r.findsteps.falseSteps, withSteps(r.yardstick), ...
                r.yardstick.falseSteps);
      end
  end
end

% Precision, recall, F1 and mean position error; "error" where the method
% raised an error on every trace, the count of such traces where on some.
function text = scores(r)
  if r.traces == 0 && r.errors > 0
    text = 'error | error | error | error';
    return;
  end
  s = r.score;
  text = sprintf('%.3f | %.3f | %.3f | %s', s.precision, s.recall, s.f1, meanError(s.meanError));
  if r.errors > 0
    text = sprintf('%s (%d errors)', text, r.errors);
  end
end

function text = meanError(value)
  if isnan(value)
    text = '-';
  else
    text = sprintf('%.3f', value);
  end
end

function text = withSteps(r)
  if r.freeTraces == 0
    text = '-';
  elseif r.freeErrors == r.freeTraces
    text = 'error';
  else
    text = sprintf('%d (%.1f %%)', r.withSteps, 100 * r.withSteps / r.freeTraces);
    if r.freeErrors > 0
      text = sprintf('%s (%d errors)', text, r.freeErrors);
    end
  end
end

% ---------------------------------------------------------------- prose

function text = requirement(kind)
  switch kind
    case 'f1'
      text = 'findsteps'' F1 at least the yardstick''s on every white-noise scenario';
    case 'strict'
      text = ['precision and recall of at least 0.99 for 4-sigma steps between ' ...
              'segments of 24 samples or more'];
    case 'free'
      text = ['at most 1 % of the step-free traces with any step from findsteps ' ...
              '(at most floor(n / 100) of n), for every noise model'];
    case 'errors'
      text = 'no error from findsteps';
  end
end

function text = introduction()
  text = sprintf('%s\n', ...
    '# Accuracy of findsteps', '', ...
    wrap(['findsteps with its defaults, and beside it on the same traces the yardstick: ' ...
          'the exact optimal penalised segmentation (optimal partitioning, L2 cost, ' ...
          'penalty 2 sigma^2 ln N with the true sigma; tests/accuracy/yardstick.m). ' ...
          'Every trace comes from `steptrace` with its own seed; `scoresteps` matches ' ...
          'found to true steps one to one within +-2 samples (P precision, R recall, ' ...
          'F1, error: mean absolute position error of the matched steps, in samples). ' ...
          'Each scenario also has step-free versions, the same noise model without ' ...
          'steps: the tables count those on which a method finds any step. With NaN ' ...
          'gaps a step counts at the first observed sample of its new level.']));
end

function text = reproduction()
  text = sprintf('%s\n', '', '## Reproducing', '', ...
    wrap(['`scripts/accuracy` writes this page (a few minutes on a few cores); ' ...
          '`scripts/accuracy --only REGEX` prints the tables of the scenarios whose ' ...
          'name matches (e.g. `ar1`, `white-4s`, `twolevel`, `noise-1e6`, `pulse`) instead; ' ...
          '`--jobs N` sets the number of Octave processes; `--seeds K` (1 to 4) ' ...
          'prints the same tables from another set of seeds. The test stage ' ...
          'scripts/test.d/26-accuracy.sh runs the same scenarios with fewer traces ' ...
          '(`scripts/accuracy --lean --check`) and fails when a requirement is not met. ' ...
          'Scenarios and seeds: tests/accuracy/accuracy_scenarios.m.']));
end

function text = wrap(text)
  words = strsplit(text, ' ');
  lines = {};
  line = '';
  for k = 1:numel(words)
    if ~isempty(line) && numel(line) + 1 + numel(words{k}) > 96
      lines{end + 1} = line; %#ok<AGROW>
      line = words{k};
    elseif isempty(line)
      line = words{k};
    else
      line = [line ' ' words{k}]; %#ok<AGROW>
    end
  end
  text = strjoin([lines, {line}], sprintf('\n'));
end

function text = ifText(condition, yes, no)
  if condition
    text = yes;
  else
    text = no;
  end
end
