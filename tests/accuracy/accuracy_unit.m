function tally = accuracy_unit(s, unit)
%ACCURACY_UNIT  findsteps and the yardstick on one unit of seeded traces.
%   TALLY = ACCURACY_UNIT(SCENARIO, UNIT) makes traces UNIT.first to
%   UNIT.last of the scenario (see accuracy_scenarios), with steps or
%   step-free as UNIT.kind says, runs findsteps (defaults) and the yardstick
%   (the true sigma) on each and returns the scenario's name, the kind,
%   the first trace number, truth (a cell array of the true steps, one per
%   trace with steps) and, for each method (fields findsteps, yardstick):
%     found                 a cell array of the steps it found, one per
%                           trace with steps (NaN where it raised an error)
%     traces                traces it ran on without an error
%     withSteps, falseSteps step-free traces with any step, and their steps
%     errors, firstError    traces on which it raised an error, the first
%                           message
%     seconds               time spent in it
%   With NaN gaps a step counts at the first observed sample of its new
%   level: where a method that leaves the gaps out places it.
  methods = struct('name', {'findsteps', 'yardstick'}, ...
                   'run', {@(x) findsteps(x), @(x) yardstick(x, sigmaOf(s.options))});
  free = strcmp(unit.kind, 'free');
  tally = struct('scenario', s.name, 'kind', unit.kind, 'first', unit.first, 'truth', {{}});
  for m = 1:numel(methods)
    tally.(methods(m).name) = struct('found', {{}}, 'traces', 0, 'withSteps', 0, ...
      'falseSteps', 0, 'errors', 0, 'firstError', '', 'seconds', 0);
  end
  for k = unit.first:unit.last
    if free
      x = steptrace(s.count, s.options{:}, 'StepSize', 0, 'Seed', s.seed + 500000 + k);
    else
      [x, steps] = steptrace(s.count, s.options{:}, 'Seed', s.seed + k);
      tally.truth{end + 1} = observedSteps(steps, x);
    end
    for m = 1:numel(methods)
      t = tally.(methods(m).name);
      started = tic;
      try
        b = methods(m).run(x);
        t.traces = t.traces + 1;
      catch err
        b = NaN;
        t.errors = t.errors + 1;
        if isempty(t.firstError)
          t.firstError = err.message;
        end
      end
      t.seconds = t.seconds + toc(started);
      if free
        t.withSteps = t.withSteps + (~isempty(b) && ~isequaln(b, NaN));
        t.falseSteps = t.falseSteps + numel(b) * ~isequaln(b, NaN);
      else
        t.found{end + 1} = b;
      end
      tally.(methods(m).name) = t;
    end
  end
end

% A step inside a gap becomes visible at the first observed sample after it.
function steps = observedSteps(steps, x)
  observed = find(~isnan(x));
  if numel(observed) == numel(x) || isempty(steps)
    return;
  end
  next = zeros(size(steps));
  for k = 1:numel(steps)
    at = find(observed >= steps(k), 1);
    if ~isempty(at)
      next(k) = observed(at);
    end
  end
  steps = unique(next(next > 0));
end

function sigma = sigmaOf(options)
  sigma = 1;
  for name = {'Noise', 'Scale'}
    at = find(strcmpi(options(1:2:end), name{1}), 1, 'last');
    if ~isempty(at)
      sigma = sigma * options{2 * at};
    end
  end
end
