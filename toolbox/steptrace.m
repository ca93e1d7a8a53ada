function [signal, steps, levels] = steptrace(count, varargin)
%STEPTRACE  Synthetic step trace with known steps: levels, noise and the troubles of recordings.
%   SIGNAL = STEPTRACE(N) makes a column of N samples: a random staircase
%   (steps of 4 noise standard deviations, up or down at random, after
%   segments of 100 to 200 samples) plus white Gaussian noise of standard
%   deviation 1.
%
%   [SIGNAL, STEPS, LEVELS] = STEPTRACE(N, NAME, VALUE, ...) also returns
%   the truth and takes options as name-value pairs. STEPS is a column of
%   the 1-based first samples of new levels, ascending (as FINDSTEPS
%   returns them). LEVELS is the noise-free signal: the staircase plus any
%   drift and swing, with Offset and Scale applied, defined at every sample
%   (gaps included).
%
%   The trace is built in units of the noise standard deviation sigma:
%     SIGNAL = Offset + Scale * sigma * R(staircase + drift + swing + noise
%              + outliers), NaN in the gaps,
%   where R rounds to multiples of Quantise (or leaves the sum as it is)
%   and the staircase is the pulses or the two-level trace where those
%   options ask for them.
%
%   Options (names in any case; sizes in units of sigma)
%     'Dwell'      segment lengths in samples: a scalar D draws each length
%                  uniformly from the whole numbers D..2D, a pair [LO HI]
%                  from LO..HI. The last segment is at least the shortest
%                  length long. Inf: no steps. Default 100.
%     'StepSize'   step magnitudes: a scalar, or [LO HI] drawn uniformly;
%                  each step of the staircase goes up or down at random.
%                  0: no steps.
%                  Default 4.
%     'TwoLevel'   true: a two-level (telegraph) trace instead of the
%                  staircase. The level switches between 0 (closed) and H
%                  (open) at every step, H one StepSize magnitude drawn for
%                  the whole trace; the first segment is open or closed at
%                  random, and Dwell gives the segment lengths of both
%                  levels. Default false.
%     'Pulses'     [WIDTH SPACING]: a flat baseline at 0 with pulses WIDTH
%                  samples wide, SPACING baseline samples before each and
%                  after the last; each pulse rises by a StepSize magnitude.
%                  Replaces Dwell (giving both is an error; so is giving
%                  it with TwoLevel true).
%     'Noise'      sigma, a positive finite scalar. Default 1.
%     'NoiseType'  'white' (Gaussian, default), 'ar1' (Gaussian AR(1):
%                  e(i) = Rho e(i-1) + sqrt(1 - Rho^2) w(i), so every sample
%                  keeps standard deviation sigma) or 'studentt' (Student's
%                  t with Df degrees of freedom, scaled to standard
%                  deviation sigma).
%     'Rho'        the AR(1) coefficient, in (-1, 1); with 'ar1' only.
%                  Default 0.5.
%     'Df'         the degrees of freedom, a whole number from 3; with
%                  'studentt' only. Default 3.
%     'Drift'      total linear drift from the first sample to the last.
%                  Default 0.
%     'Swing'      [AMPLITUDE PERIOD]: a sinusoid of that amplitude and
%                  period in samples, at a random phase.
%     'Outliers'   [FRACTION AMPLITUDE]: round(FRACTION * N) isolated
%                  samples (never two side by side), each moved up or down
%                  by AMPLITUDE. FRACTION at most 0.5.
%     'Quantise'   Q > 0: the trace before Offset and Scale is rounded to
%                  multiples of Q (Q = 1 makes many neighbours equal).
%     'Gaps'       [FRACTION MEANLENGTH]: round(FRACTION * N) samples become
%                  NaN, in runs of geometric lengths with that mean, with
%                  observed samples between runs. FRACTION below 1.
%     'Offset'     added to the signal and the levels. Default 0.
%     'Scale'      positive factor on everything but Offset. Default 1.
%     'Seed'       a whole number from 0 to 2^32 - 1: the trace depends on
%                  N, the options and the seed only. The draws come from
%                  RAND and RANDN, whose states are set from the seed and
%                  restored afterwards, so the caller's random sequence is
%                  left as it was. Octave gives the same trace for the same
%                  seed every time; MATLAB's generators give other,
%                  equally repeatable ones. Without a seed the current
%                  states are used (and advanced).
%
%   The noise and the troubles are drawn before the steps: the same seed
%   with StepSize 0 (or Dwell Inf) gives the step-free version of a trace,
%   with the same noise, drift, swing, outliers and gaps.
%
%   Errors (identifier: when)
%     steptrace:count     N not a whole number from 0
%     steptrace:option    an option name that is unknown or not text, a name
%                         without a value, both Dwell and Pulses, or Pulses
%                         with TwoLevel true
%     steptrace:dwell, steptrace:stepSize, steptrace:twoLevel,
%     steptrace:pulses,
%     steptrace:noise, steptrace:noiseType, steptrace:rho, steptrace:df,
%     steptrace:drift, steptrace:swing, steptrace:outliers,
%     steptrace:quantise, steptrace:gaps, steptrace:offset,
%     steptrace:scale, steptrace:seed    that option's value out of its
%                         range (Rho and Df also without their NoiseType)
%
%   Example
%     [x, steps] = steptrace(5000, 'StepSize', [2 6], 'Dwell', [30 300], ...
%                            'NoiseType', 'ar1', 'Rho', 0.3, 'Seed', 7);
%     score = scoresteps(findsteps(x), steps)   % precision, recall, F1
%     % a channel opening to 3 sigma, segments of 10 to 20 samples
%     [x, steps, levels] = steptrace(1e4, 'TwoLevel', true, 'StepSize', 3, ...
%                                    'Dwell', 10, 'Seed', 7);
%
%   See also SCORESTEPS, FINDSTEPS.

  if nargin < 1 || ~isscalar(count) || ~isWhole(count, 0, Inf)
    error('steptrace:count', 'N (input 1) must be a whole number from 0.');
  end
  opts = parseOptions(varargin);

  if ~isempty(opts.seed)
    saved = {rand('state'), randn('state')};
    restore = onCleanup(@() restoreStates(saved));
    rand('state', opts.seed);
    randn('state', opts.seed);
  end

  % Draw order: noise (randn), then troubles and steps (rand). Nothing drawn
  % before the steps depends on them.
  noise = drawNoise(count, opts);
  swing = zeros(count, 1);
  if ~isempty(opts.swing)
    phase = 2 * pi * rand();
    swing = opts.swing(1) * sin(2 * pi * (0:count - 1)' / opts.swing(2) + phase);
  end
  outliers = zeros(count, 1);
  if ~isempty(opts.outliers)
    at = isolatedPositions(count, round(opts.outliers(1) * count));
    outliers(at) = opts.outliers(2) * randomSigns(numel(at));
  end
  missing = false(count, 1);
  if ~isempty(opts.gaps)
    missing = gapMask(count, opts.gaps(1), opts.gaps(2));
  end
  first = 0;   % the level of the first segment
  if opts.twoLevel
    [steps, rise, first] = twoLevelSteps(count, opts.dwell, opts.stepSize);
  elseif isempty(opts.pulses)
    [steps, rise] = staircaseSteps(count, opts.dwell, opts.stepSize);
  else
    [steps, rise] = pulseSteps(count, opts.pulses, opts.stepSize);
  end

  staircase = zeros(count, 1);
  staircase(1:min(1, count)) = first;
  staircase(steps) = rise;
  staircase = cumsum(staircase);
  drift = zeros(count, 1);
  if count > 1
    drift = opts.drift * (0:count - 1)' / (count - 1);
  end
  truth = staircase + drift + swing;
  y = truth + noise + outliers;
  if ~isempty(opts.quantise)
    y = opts.quantise * round(y / opts.quantise);
  end
  unit = opts.scale * opts.noise;
  signal = opts.offset + unit * y;
  signal(missing) = NaN;
  levels = opts.offset + unit * truth;
end

% ---------------------------------------------------------------- draws

function noise = drawNoise(count, opts)
  w = randn(count, 1);
  switch opts.noiseType
    case 'white'
      noise = w;
    case 'ar1'
      % The first sample has the stationary variance 1; each later one gets
      % the innovation variance 1 - rho^2.
      v = sqrt(1 - opts.rho ^ 2) * w;
      v(1:min(1, count)) = w(1:min(1, count));
      noise = filter(1, [1, -opts.rho], v);
    case 'studentt'
      chi2 = zeros(count, 1);
      for k = 1:opts.df
        chi2 = chi2 + randn(count, 1) .^ 2;
      end
      % t = z / sqrt(chi2 / df) has variance df / (df - 2).
      noise = w ./ sqrt(chi2 / opts.df) * sqrt((opts.df - 2) / opts.df);
  end
end

% k positions out of 1..count, no two adjacent, uniformly: k distinct slots
% out of count - k + 1, the j-th moved right by j - 1.
function at = isolatedPositions(count, k)
  slots = distinctSorted(count - k + 1, k);
  at = slots + (0:k - 1)';
end

% k distinct whole numbers from 1..n, ascending, uniformly.
function picked = distinctSorted(n, k)
  [~, order] = sort(rand(n, 1));
  picked = sort(order(1:k));
  picked = picked(:);
end

function signs = randomSigns(k)
  signs = 2 * (rand(k, 1) < 0.5) - 1;
end

% round(fraction * count) missing samples in runs of geometric lengths of the
% given mean, the last run cut to the total; runs are placed in order at
% distinct cut points of the observed samples, so at least one observed
% sample separates two runs.
function missing = gapMask(count, fraction, meanLength)
  missing = false(count, 1);
  total = round(fraction * count);
  if total == 0
    return;
  end
  lengths = zeros(0, 1);
  while sum(lengths) < total
    if meanLength == 1
      more = ones(total, 1);
    else
      more = 1 + floor(log(rand(ceil(total / meanLength) + 1, 1)) / log(1 - 1 / meanLength));
    end
    lengths = [lengths; more]; %#ok<AGROW>
  end
  ends = cumsum(lengths);
  runs = find(ends >= total, 1);
  lengths = lengths(1:runs);
  lengths(runs) = total - sum(lengths(1:runs - 1));
  observed = count - total;
  if runs > observed + 1
    % More runs than places between observed samples: merge the excess.
    lengths = [lengths(1:observed); sum(lengths(observed + 1:end))];
    runs = observed + 1;
  end
  cuts = distinctSorted(observed + 1, runs) - 1;   % observed samples before each run
  first = cuts + [0; cumsum(lengths(1:end - 1))] + 1;
  for j = 1:runs
    missing(first(j):first(j) + lengths(j) - 1) = true;
  end
end

function [steps, rise] = staircaseSteps(count, dwell, stepSize)
  steps = dwellSteps(count, dwell, stepSize);
  rise = magnitudes(numel(steps), stepSize) .* randomSigns(numel(steps));
end

% The staircase's step positions, then one height H and the first level (0 or
% H at random); the steps alternate up and down from there. Drawn after the
% positions, so that the two-level trace has the staircase's steps.
function [steps, rise, first] = twoLevelSteps(count, dwell, stepSize)
  steps = dwellSteps(count, dwell, stepSize);
  rise = zeros(0, 1);
  first = 0;
  if isempty(steps)
    return;
  end
  height = magnitudes(1, stepSize);
  first = height * (rand() < 0.5);
  up = mod((1:numel(steps))' + (first > 0), 2) == 1;
  rise = height * (2 * up - 1);
end

% First samples of new levels after segments of dwell(1) to dwell(2)
% samples (a scalar D: D to 2D), the last segment at least dwell(1) long;
% none (and nothing drawn) without steps.
function steps = dwellSteps(count, dwell, stepSize)
  steps = zeros(0, 1);
  if isscalar(dwell)
    dwell = [dwell, 2 * dwell];
  end
  if all(stepSize == 0) || dwell(1) == Inf || count == 0
    return;
  end
  % Enough lengths to pass the end whatever is drawn.
  lengths = dwell(1) + floor(rand(ceil(count / dwell(1)) + 1, 1) * (dwell(2) - dwell(1) + 1));
  steps = 1 + cumsum(lengths);
  steps = steps(steps <= count - dwell(1) + 1);
end

function [steps, rise] = pulseSteps(count, pulses, stepSize)
  [width, spacing] = deal(pulses(1), pulses(2));
  period = width + spacing;
  pulseCount = max(0, floor((count - spacing) / period));
  steps = zeros(0, 1);
  rise = zeros(0, 1);
  if all(stepSize == 0) || pulseCount == 0
    return;
  end
  first = spacing + 1 + period * (0:pulseCount - 1)';
  height = magnitudes(pulseCount, stepSize);
  steps = reshape([first, first + width]', [], 1);
  rise = reshape([height, -height]', [], 1);
end

function m = magnitudes(k, stepSize)
  if isscalar(stepSize)
    m = repmat(stepSize, k, 1);
  else
    m = stepSize(1) + rand(k, 1) * (stepSize(2) - stepSize(1));
  end
end

function restoreStates(saved)
  rand('state', saved{1});
  randn('state', saved{2});
end

% ---------------------------------------------------------------- arguments

function opts = parseOptions(args)
  opts = struct('dwell', 100, 'stepSize', 4, 'twoLevel', false, 'pulses', [], 'noise', 1, ...
                'noiseType', 'white', 'rho', [], 'df', [], 'drift', 0, 'swing', [], ...
                'outliers', [], 'quantise', [], 'gaps', [], 'offset', 0, 'scale', 1, ...
                'seed', []);
  if mod(numel(args), 2) ~= 0
    error('steptrace:option', 'options must come in name-value pairs.');
  end
  given = {};
  for k = 1:2:numel(args)
    name = args{k};
    if isstring(name) && isscalar(name)
      name = char(name);
    end
    if ~ischar(name) || ~isrow(name)
      error('steptrace:option', 'input %d must be an option name.', k + 1);
    end
    value = args{k + 1};
    key = lower(name);
    given{end + 1} = key; %#ok<AGROW>
    switch key
      case 'dwell'
        ok = isReal(value) && (isequal(value, Inf) || (isWhole(value, 1, Inf) ...
             && (isscalar(value) || (numel(value) == 2 && value(1) <= value(2)))));
        opts.dwell = check(value, ok, 'Dwell', ...
          'a whole number from 1, Inf, or [LO HI] with 1 <= LO <= HI');
      case 'stepsize'
        ok = isReal(value) && any(numel(value) == [1 2]) && all(isfinite(value)) ...
             && all(value >= 0) && value(1) <= value(end);
        opts.stepSize = check(value, ok, 'StepSize', ...
          'a finite scalar from 0, or [LO HI] with 0 <= LO <= HI');
      case 'twolevel'
        ok = isscalar(value) && (islogical(value) || (isReal(value) && any(value == [0 1])));
        opts.twoLevel = logical(check(value, ok, 'TwoLevel', 'true or false'));
      case 'pulses'
        ok = numel(value) == 2 && isWhole(value, 1, Inf);
        opts.pulses = check(value, ok, 'Pulses', '[WIDTH SPACING], whole numbers from 1');
      case 'noise'
        ok = isReal(value) && isscalar(value) && isfinite(value) && value > 0;
        opts.noise = check(value, ok, 'Noise', 'a positive finite scalar');
      case 'noisetype'
        if isstring(value) && isscalar(value)
          value = char(value);
        end
        ok = ischar(value) && any(strcmpi(value, {'white', 'ar1', 'studentt'}));
        opts.noiseType = lower(check(value, ok, 'NoiseType', ...
                                     '''white'', ''ar1'' or ''studentt'''));
      case 'rho'
        ok = isReal(value) && isscalar(value) && value > -1 && value < 1;
        opts.rho = check(value, ok, 'Rho', 'a scalar above -1 and below 1');
      case 'df'
        ok = isscalar(value) && isWhole(value, 3, Inf);
        opts.df = check(value, ok, 'Df', 'a whole number from 3');
      case 'drift'
        opts.drift = check(value, isFiniteScalar(value), 'Drift', 'a finite scalar');
      case 'swing'
        ok = isReal(value) && numel(value) == 2 && all(isfinite(value)) ...
             && value(1) >= 0 && value(2) > 0;
        opts.swing = check(value, ok, 'Swing', '[AMPLITUDE PERIOD], finite, PERIOD > 0');
      case 'outliers'
        ok = isReal(value) && numel(value) == 2 && all(isfinite(value)) ...
             && value(1) >= 0 && value(1) <= 0.5 && value(2) >= 0;
        opts.outliers = check(value, ok, 'Outliers', ...
          '[FRACTION AMPLITUDE] with 0 <= FRACTION <= 0.5 and AMPLITUDE >= 0, finite');
      case 'quantise'
        ok = isFiniteScalar(value) && value > 0;
        opts.quantise = check(value, ok, 'Quantise', 'a positive finite scalar');
      case 'gaps'
        ok = isReal(value) && numel(value) == 2 && all(isfinite(value)) ...
             && value(1) >= 0 && value(1) < 1 && value(2) >= 1;
        opts.gaps = check(value, ok, 'Gaps', ...
          '[FRACTION MEANLENGTH] with 0 <= FRACTION < 1 and MEANLENGTH >= 1, finite');
      case 'offset'
        opts.offset = check(value, isFiniteScalar(value), 'Offset', 'a finite scalar');
      case 'scale'
        ok = isFiniteScalar(value) && value > 0;
        opts.scale = check(value, ok, 'Scale', 'a positive finite scalar');
      case 'seed'
        ok = isscalar(value) && isWhole(value, 0, 2 ^ 32 - 1);
        opts.seed = check(value, ok, 'Seed', 'a whole number from 0 to 2^32 - 1');
      otherwise
        error('steptrace:option', 'unknown option ''%s''.', name);
    end
  end
  if any(strcmp(given, 'dwell')) && any(strcmp(given, 'pulses'))
    error('steptrace:option', 'give either ''Dwell'' or ''Pulses'', not both.');
  end
  if opts.twoLevel && ~isempty(opts.pulses)
    error('steptrace:option', 'give either ''TwoLevel'' true or ''Pulses'', not both.');
  end
  if ~isempty(opts.rho) && ~strcmp(opts.noiseType, 'ar1')
    error('steptrace:rho', '''Rho'' needs ''NoiseType'' ''ar1''.');
  end
  if ~isempty(opts.df) && ~strcmp(opts.noiseType, 'studentt')
    error('steptrace:df', '''Df'' needs ''NoiseType'' ''studentt''.');
  end
  if isempty(opts.rho)
    opts.rho = 0.5;
  end
  if isempty(opts.df)
    opts.df = 3;
  end
end

% The value as a double row when ok; otherwise the option's error.
function value = check(value, ok, name, shape)
  if ~ok
    error(['steptrace:' lower(name(1)) name(2:end)], '''%s'' must be %s.', name, shape);
  end
  if isnumeric(value) || islogical(value)
    value = double(value(:)');
  end
end

function ok = isReal(value)
  ok = (isnumeric(value) || islogical(value)) && isreal(value) && ~issparse(value) ...
       && ~isempty(value) && isvector(value);
end

function ok = isFiniteScalar(value)
  ok = isReal(value) && isscalar(value) && isfinite(value);
end

function ok = isWhole(value, low, high)
  ok = isReal(value) && all(isfinite(value)) && all(value == round(value)) ...
       && all(value >= low) && all(value <= high);
end
