function scenarios = accuracy_scenarios(tableSize)
%ACCURACY_SCENARIOS  The seeded scenario table of the accuracy suite.
%   SCENARIOS = ACCURACY_SCENARIOS(TABLESIZE) with TABLESIZE 'full' (the report) or
%   'lean' (the test stage) returns a struct array, one element per
%   scenario, with fields
%     name        unique, for filters: white-4s-d24, twolevel-3s-d10, ar1-0.5,
%                 noise-1e6, ...
%     group       white, twolevel, mixed, pulses, recording, noise
%     label       what the report shows
%     options     steptrace options, without Seed
%     count       samples per trace
%     traces      traces with steps (0 for pure noise)
%     freeTraces  step-free traces of the same noise model (0 when another
%                 scenario's serve: see free)
%     free        name of the scenario whose step-free traces stand for this
%                 one's (its own name, or the pure noise of the same length)
%     white       white noise: findsteps' F1 must reach the yardstick's
%     strict      4-sigma steps between segments of 24 samples or more:
%                 precision and recall must reach 0.99
%     seed        first seed; trace k has seed + k, step-free trace k has
%                 seed + 500000 + k. The environment variable ACCURACY_SEEDS
%                 (scripts/accuracy --seeds K) moves every seed by K * 100000:
%                 another set of seeds for the same table.
%   The lean table has the same scenarios and seeds with fewer traces, so
%   its traces are the first ones of the full table; of the two-level
%   scenarios it keeps two.
  full = strcmp(tableSize, 'full');
  scenarios = struct('name', {}, 'group', {}, 'label', {}, 'options', {}, 'count', {}, ...
                     'traces', {}, 'freeTraces', {}, 'free', {}, 'white', {}, ...
                     'strict', {}, 'seed', {});

  % White noise: steps of 1 to 4 sigma, segments of D to 2D samples.
  for stepSize = 1:4
    for dwell = [10 24 100 300 1000 3000 10000]
      count = 1e4 * (1 + 9 * (dwell >= 1000));
      scenarios(end + 1) = scenario(sprintf('white-%ds-d%d', stepSize, dwell), 'white', ...
        sprintf('%d | %d | %d', stepSize, dwell, count), ...
        {'StepSize', stepSize, 'Dwell', dwell}, count, dwellTraces(full, count, dwell), 0, ...
        noiseName(count), true, stepSize == 4 && dwell >= 24); %#ok<AGROW>
    end
  end

  scenarios(end + 1) = scenario('mixed', 'mixed', 'mixed sizes 1-8 sigma, segments 100-200', ...
    {'StepSize', [1 8], 'Dwell', 100}, 1e4, pick(full, 50, 5), 0, 'noise-1e4', true, false);
  scenarios(end + 1) = scenario('small-long', 'mixed', ...
    'small steps 0.5-1 sigma, segments 5000-10000', ...
    {'StepSize', [0.5 1], 'Dwell', 5000}, 1e5, pick(full, 100, 10), 0, 'noise-1e5', ...
    true, false);
  for pulse = [2 10; 4 6; 10 4]'
    [width, height] = deal(pulse(1), pulse(2));
    scenarios(end + 1) = scenario(sprintf('pulse-w%d', width), 'pulses', ...
      sprintf('pulses %d wide, %d sigma, every %d samples', width, height, 100 + width), ...
      {'Pulses', [width 100], 'StepSize', height}, 1e4, pick(full, 20, 2), 0, 'noise-1e4', ...
      true, false); %#ok<AGROW>
  end

  % The troubles of real recordings, each with 4-sigma steps between
  % segments of 100 to 200 samples and its own step-free traces.
  troubles = {
    'ar1-0.2',     'AR(1) noise, rho 0.2',            {'NoiseType', 'ar1', 'Rho', 0.2}
    'ar1-0.5',     'AR(1) noise, rho 0.5',            {'NoiseType', 'ar1', 'Rho', 0.5}
    'drift-1',     'linear drift of 1 sigma',         {'Drift', 1}
    'drift-3',     'linear drift of 3 sigma',         {'Drift', 3}
    'swing',       'swing of 1 sigma, period 1000',   {'Swing', [1 1000]}
    'studentt-3',  'Student-t noise, 3 d.f.',         {'NoiseType', 'studentt', 'Df', 3}
    'studentt-5',  'Student-t noise, 5 d.f.',         {'NoiseType', 'studentt', 'Df', 5}
    'outliers',    '1 % outliers of 10 sigma',        {'Outliers', [0.01 10]}
    'quantised-1', 'quantised to 1 sigma',            {'Quantise', 1}
    'quantised-3', 'quantised to 3 sigma',            {'Quantise', 3}
    'gaps',        '5 % NaN in gaps of mean 10',      {'Gaps', [0.05 10]}
  };
  for k = 1:size(troubles, 1)
    [name, label, options] = troubles{k, :};
    scenarios(end + 1) = scenario(name, 'recording', label, ...
      [{'StepSize', 4, 'Dwell', 100}, options], 1e4, pick(full, 50, 5), ...
      pick(full, 1000, 300), name, false, false); %#ok<AGROW>
  end

  % Pure white noise of 10^2 to 10^6 samples.
  for count = 10 .^ (2:6)
    traces = pick(full, [10000 5000 2000 1000 100], [1000 500 300 100 10]);
    scenarios(end + 1) = scenario(noiseName(count), 'noise', sprintf('%d', count), ...
      {'StepSize', 0}, count, 0, traces(log10(count) - 1), noiseName(count), ...
      false, false); %#ok<AGROW>
  end

  % Two-level (telegraph) traces: white noise, the level switching between 0
  % and the step size after segments of D to 2D samples, as in single-channel
  % recordings. After the pure noise, so that the rows above keep their
  % seeds. Their step-free versions are the pure noise of the same length:
  % steptrace draws the noise before the steps.
  for stepSize = 2:4
    for dwell = [10 24 100]
      count = 1e4;
      scenarios(end + 1) = scenario(sprintf('twolevel-%ds-d%d', stepSize, dwell), 'twolevel', ...
        sprintf('%d | %d | %d', stepSize, dwell, count), ...
        {'TwoLevel', true, 'StepSize', stepSize, 'Dwell', dwell}, count, ...
        dwellTraces(full, count, dwell), 0, noiseName(count), true, ...
        stepSize == 4 && dwell >= 24); %#ok<AGROW>
    end
  end

  other = str2double(getenv('ACCURACY_SEEDS'));
  if isnan(other)
    other = 0;
  end
  for k = 1:numel(scenarios)
    scenarios(k).seed = 1e6 * k + 1e5 * other;
  end
  if ~full
    lean = {'twolevel-2s-d10', 'twolevel-4s-d24'};
    scenarios = scenarios(~strcmp({scenarios.group}, 'twolevel') ...
                          | ismember({scenarios.name}, lean));
  end
end

function s = scenario(name, group, label, options, count, traces, freeTraces, free, white, strict)
  s = struct('name', name, 'group', group, 'label', label, 'options', {options}, ...
             'count', count, 'traces', traces, 'freeTraces', freeTraces, 'free', free, ...
             'white', white, 'strict', strict, 'seed', 0);
end

% Traces of COUNT samples with segments of DWELL to 2 DWELL: enough for about
% 1500 true steps (150 lean), 20 to 200 of them (2 to 25 lean).
function traces = dwellTraces(full, count, dwell)
  perTrace = count / (1.5 * dwell);
  traces = pick(full, min(200, max(20, ceil(1500 / perTrace))), ...
                min(25, max(2, ceil(150 / perTrace))));
end

function value = pick(full, fullValue, leanValue)
  if full
    value = fullValue;
  else
    value = leanValue;
  end
end

function name = noiseName(count)
  name = sprintf('noise-1e%d', round(log10(count)));
end
