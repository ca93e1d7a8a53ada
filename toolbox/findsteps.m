function [breakpoints, levels, info] = findsteps(signal, varargin)
%FINDSTEPS  Steps of a noisy piecewise-constant signal, found and fitted.
%   BREAKPOINTS = FINDSTEPS(SIGNAL) finds where the level of SIGNAL changes
%   abruptly. BREAKPOINTS is a column of 1-based sample indices in ascending
%   order: SIGNAL(BREAKPOINTS(k)) is the first sample of a new level.
%
%   [BREAKPOINTS, LEVELS, INFO] = FINDSTEPS(SIGNAL, NAME, VALUE, ...) also
%   returns the fitted piecewise-constant signal and a report, and takes
%   options as name-value pairs.
%
%   FINDSTEPS(...) without output arguments plots the signal, the fitted
%   levels and the breakpoints into the current axes.
%
%   The analysis
%     1. Noise: sigma = 1.4826 * median(abs(d - median(d))) with
%        d = diff(SIGNAL) / sqrt(2), a robust estimate that the few large
%        differences at the steps barely move. (With weights w, d(j) is
%        divided by sqrt(1/w(j) + 1/w(j+1)) instead of sqrt(2).)
%     2. Detection, one pass per window n, from large to small: VELMORA
%        gives the step statistic and its extrema; of the extrema of each
%        sign closer than n to each other only the largest is kept; TESSARD
%        keeps those whose statistic reaches the threshold and merges them
%        into the breakpoints of the previous passes, dropping each within
%        the tolerance of a breakpoint found before.
%     3. Clean-up: breakpoints are removed one at a time, weakest first,
%        while some step between the means of its two neighbouring segments,
%        divided by its standard error, stays below the threshold (and while
%        MinSegment or MaxSteps is not met). QUORRIN then moves each
%        breakpoint by at most one sample to the best split of its two
%        segments; this step repeats while that move leaves one unsupported.
%
%   Threshold and false alarms
%     The statistic of white noise is normal with standard deviation sigma
%     at every sample, whatever the window. The threshold is z * sigma with
%     z = sqrt(2) * erfcinv(0.01 / (N * K)) for N samples and K windows, so
%     the chance that pure noise reaches it anywhere in a trace is at most
%     1 % (a union bound over all samples and windows): z = 5.57 for
%     N = 1e5 and K = 4, 4.71 for N = 1000. Measured on seeded white noise:
%     no step in 1000 traces of 1e5 samples and in 2000 of 1e4, one step in
%     4000 traces of 1000 samples, 23 steps in 20 of 4000 traces of 100.
%
%   Accuracy (docs/accuracy.md, seeded synthetic traces, +-2 samples)
%     Steps of 4 sigma between segments of 24 samples or more (three of the
%     smallest default window): precision and recall above 0.99, mean
%     position error about 0.05 samples. Steps of 3 sigma: 0.996; of
%     2 sigma: 0.90. Steps of 4 sigma between segments of 12 to 24 samples:
%     0.997.
%
%   Options (names in any case)
%     'Windows'     window lengths, whole numbers from 1 to N, used in the
%                   order given. Default: those of 64, 32, 16, 8 that are at
%                   most N/2 (floor(N/2) when none is).
%     'Threshold'   the threshold in units of the statistic's standard
%                   deviation (sigma without weights), a scalar or one value
%                   per window. Default: z as above, the same for every
%                   window. The smallest one also serves the clean-up.
%     'Tolerance'   how close, in samples, a candidate may come to an
%                   earlier breakpoint before it is dropped: whole numbers
%                   from 0 to N, a scalar or one per window. Default:
%                   ceil(n / 8), small enough that a breakpoint that a large
%                   window misplaced does not swallow a better one.
%     'Weights'     one positive weight per sample, e.g. inverse noise
%                   variances: VELMORA then compares weighted means, the
%                   noise estimate and the clean-up use the weights, and
%                   LEVELS are weighted means. Windows must be at least 2.
%                   Only the ratios of the weights matter; sigma is the
%                   noise of a sample of average weight.
%     'MaxSteps'    at most this many steps, the most significant; a whole
%                   number from 0, or Inf (default).
%     'MinSegment'  every segment at least this many samples long; a whole
%                   number from 1 (default).
%     'Noise'       sigma itself, a positive scalar, instead of the estimate.
%
%   Outputs
%     BREAKPOINTS  column of 1-based positions (double), ascending.
%     LEVELS       double array of the size of SIGNAL: each segment's mean.
%     INFO         struct with fields
%                    windows, thresholds, tolerances   one row per pass
%                    noise       sigma
%                    steps       struct of columns, one row per breakpoint:
%                      position   as BREAKPOINTS
%                      size       level after minus level before
%                      window     the window that found the step
%                      statistic  that window's statistic at the extremum
%                                 that found it, in the units of Threshold
%
%   SIGNAL is a real vector of finite values, any numeric class. A constant
%   signal, and one too short for a window, has no steps.
%
%   Errors (identifier: when)
%     findsteps:nargin      no signal
%     findsteps:signal      SIGNAL not a non-empty real numeric vector of
%                           finite values
%     findsteps:tooLarge    SIGNAL with more than 2147483647 elements
%     findsteps:option      an option name that is unknown or not text, or
%                           a name without a value
%     findsteps:windows, findsteps:threshold, findsteps:tolerance,
%     findsteps:weights, findsteps:maxSteps, findsteps:minSegment,
%     findsteps:noise       that option's value out of its range
%
%   Example
%     x = [zeros(100, 1); 5 * ones(80, 1); 2 * ones(120, 1)] + randn(300, 1);
%     [b, levels, info] = findsteps(x);   % b is [101; 181], give or take one
%     findsteps(x, 'Windows', [32 8])      % plot, with two windows only
%
%   See also VELMORA, TESSARD, QUORRIN.

  if nargin < 1
    error('findsteps:nargin', 'a signal (input 1) is required.');
  end
  x = signalColumn(signal);
  count = numel(x);
  opts = parseOptions(varargin, count);

  weights = opts.weights;
  if isempty(opts.noise)
    noise = noiseLevel(x, weights);
  else
    noise = opts.noise;
  end
  windows = opts.windows;
  if isempty(windows)
    windows = defaultWindows(count, ~isempty(weights));
  end
  passes = numel(windows);
  if isempty(opts.threshold)
    thresholds = repmat(thresholdFactor(count, passes), passes, 1);
  else
    thresholds = perWindow(opts.threshold, passes, 'Threshold');
  end
  if isempty(opts.tolerance)
    tolerances = defaultTolerances(windows);
  else
    tolerances = perWindow(opts.tolerance, passes, 'Tolerance');
  end

  if noise > 0 && passes > 0
    [found, window, statistic] = detect(x, weights, noise, windows, thresholds, tolerances);
    [found, window, statistic] = settle(x, weights, noise, min(thresholds), opts, ...
                                        found, window, statistic);
  else
    % A constant signal (or one too short for any window) has no steps.
    found = zeros(0, 1);
    window = zeros(0, 1);
    statistic = zeros(0, 1);
  end

  [fitted, means] = segmentMeans(x, weights, found);
  if nargout == 0
    plotSteps(x, fitted, found + 1);
    return;
  end
  breakpoints = found + 1;
  levels = reshape(fitted, size(signal));
  info = struct('windows', windows(:), 'thresholds', thresholds(:), ...
                'tolerances', tolerances(:), 'noise', noise, 'steps', struct( ...
                  'position', breakpoints, 'size', diff(means), ...
                  'window', window, 'statistic', statistic));
end

% ---------------------------------------------------------------- detection

% Runs one velmora/tessard pass per window, each merging into the list of the
% last. tessard sees the statistic in units of its own standard deviation, so
% that one threshold holds wherever the weights change the noise. Returns
% 0-based breakpoints with the window that found each and that scaled
% statistic's value there.
function [found, window, statistic] = detect(x, weights, noise, windows, thresholds, tolerances)
  list = int32(-1);
  found = zeros(0, 1);
  window = zeros(0, 1);
  statistic = zeros(0, 1);
  for k = 1:numel(windows)
    if isempty(weights)
      [stat, extrema] = velmora(x, windows(k));
      stat = stat / noise;
    else
      [stat, extrema] = velmora(x, windows(k), weights);
      stat = stat ./ weightedSpread(weights, windows(k), noise);
    end
    candidates = strongestExtrema(stat, extrema, thresholds(k), windows(k));
    merged = tessard(stat, int32([candidates; -1]), list, thresholds(k), ...
                     int32(tolerances(k)));
    list = merged(1:find(merged == -1, 1));
    entries = double(list(1:end - 1));
    entries = entries(:);
    [known, at] = ismember(entries, found);
    previous = [window, statistic];
    record = [repmat(windows(k), numel(entries), 1), stat(entries + 1)];
    record(known, :) = previous(at(known), :);
    found = entries;
    window = record(:, 1);
    statistic = record(:, 2);
  end
end

% Standard deviation of the weighted statistic of window n at every position
% when sample j has noise variance noise^2 / weights(j): each weighted mean
% has variance noise^2 over its window's weight sum. The windows are mirrored
% at the ends as in velmora.
function spread = weightedSpread(weights, n, noise)
  count = numel(weights);
  mirrored = [flipud(weights(1:n)); weights; flipud(weights(end - n + 1:end))];
  total = [0; cumsum(mirrored)];
  first = (1:count)' + n;             % position i of the signal in `mirrored`
  right = total(first + n) - total(first);
  left = total(first) - total(first - n);
  spread = noise * sqrt(floor(n / 2) * (1 ./ right + 1 ./ left));
end

% The extrema that can pass the threshold, less the lesser ones of the same
% sign closer than a window to a greater one: a single step makes a peak of
% half-width `n` in the statistic, and noise raises further small maxima on
% its flanks that would otherwise each become a breakpoint.
function candidates = strongestExtrema(stat, extrema, threshold, n)
  position = double(extrema(1:find(extrema == -1, 1) - 1));
  position = position(:);
  value = stat(position + 1);
  strong = abs(value) >= threshold;
  position = position(strong);
  value = value(strong);
  side = sign(value);
  kept = true(size(position));
  [~, order] = sort(abs(value), 'descend');
  for i = order(:)'
    if ~kept(i)
      continue;
    end
    j = i - 1;
    while j >= 1 && position(i) - position(j) < n
      kept(j) = kept(j) && side(j) ~= side(i);
      j = j - 1;
    end
    j = i + 1;
    while j <= numel(position) && position(j) - position(i) < n
      kept(j) = kept(j) && side(j) ~= side(i);
      j = j + 1;
    end
  end
  candidates = position(kept);
end

% ---------------------------------------------------------------- clean-up

% Drops the breakpoints the fit does not support, refines the rest with
% quorrin, and repeats while refining makes another one unsupported.
function [found, window, statistic] = settle(x, weights, noise, factor, opts, ...
                                             found, window, statistic)
  % quorrin ignores a split whose summed squares reach 2^31 - 1, so it works
  % on the signal in units of the noise.
  scaled = (x - median(x)) / noise;
  keep = supported(x, weights, noise, factor, opts, found);
  while ~isempty(found)
    found = found(keep);
    window = window(keep);
    statistic = statistic(keep);
    refined = quorrin(scaled, int32([found; -1]));
    found = double(refined(1:numel(found)));
    found = found(:);
    keep = supported(x, weights, noise, factor, opts, found);
    if all(keep)
      return;
    end
  end
end

% Backward elimination: while some breakpoint is weak, removes the weakest,
% judged by the size of the step between the means of its two segments in
% units of its standard error. A breakpoint is weak when that score is below
% `factor`, when it bounds a segment shorter than MinSegment, or, while there
% are more than MaxSteps, whatever its score.
function keep = supported(x, weights, noise, factor, opts, found)
  count = numel(x);
  if isempty(weights)
    weights = ones(count, 1);
  end
  weightSum = [0; cumsum(weights)];
  weightedSum = [0; cumsum(weights .* (x - median(x)))];
  index = (1:numel(found))';
  while true
    edges = [0; found(index); count];
    segWeight = diff(weightSum(edges + 1));
    segMean = diff(weightedSum(edges + 1)) ./ segWeight;
    standardError = noise * sqrt(1 ./ segWeight(1:end - 1) + 1 ./ segWeight(2:end));
    score = abs(diff(segMean)) ./ standardError;
    short = diff(edges) < opts.minSegment;
    weak = score < factor | short(1:end - 1) | short(2:end);
    if numel(index) > opts.maxSteps
      weak(:) = true;
    end
    if ~any(weak)
      break;
    end
    score(~weak) = Inf;
    [~, weakest] = min(score);
    index(weakest) = [];
  end
  keep = false(size(found));
  keep(index) = true;
end

% ---------------------------------------------------------------- fitting

% The piecewise-constant fit: each segment's (weighted) mean, per sample.
function [fitted, means] = segmentMeans(x, weights, found)
  count = numel(x);
  starts = zeros(count, 1);
  starts([1; found + 1]) = 1;
  segment = cumsum(starts);
  if isempty(weights)
    means = accumarray(segment, x) ./ accumarray(segment, 1);
  else
    means = accumarray(segment, weights .* x) ./ accumarray(segment, weights);
  end
  fitted = means(segment);
end

% Robust noise estimate: the median absolute deviation of the first
% differences, each scaled to unit variance, with the normal consistency
% factor. Steps touch only a few differences, so they barely move it.
function noise = noiseLevel(x, weights)
  d = diff(x);
  if ~isempty(weights)
    d = d ./ sqrt(1 ./ weights(1:end - 1) + 1 ./ weights(2:end));
  else
    d = d / sqrt(2);
  end
  if isempty(d)
    noise = 0;
    return;
  end
  noise = 1.4826 * median(abs(d - median(d)));
  if noise == 0
    % Mostly repeated values (noise-free or coarsely quantised data): the
    % root mean square of the differences, which the steps do inflate.
    noise = sqrt(mean(d .^ 2));
  end
end

% The threshold in units of the noise: with `passes` windows over `count`
% samples, the chance that any statistic value of pure white noise reaches
% it is at most FALSE_ALARM (a union bound over every sample and window).
function factor = thresholdFactor(count, passes)
  FALSE_ALARM = 0.01;
  factor = sqrt(2) * erfcinv(FALSE_ALARM / (count * passes));
end

function windows = defaultWindows(count, weighted)
  windows = [64; 32; 16; 8];
  windows = windows(2 * windows <= count);
  smallest = 1 + weighted;  % a weighted window of 1 scales by floor(1/2) = 0
  if isempty(windows) && floor(count / 2) >= smallest
    windows = floor(count / 2);
  end
end

% Two candidates for the same step, from a larger window and the next one,
% lie a few samples apart at most; half the window is a safe margin.
function tolerances = defaultTolerances(windows)
  tolerances = ceil(windows(:) / 8);
end

function values = perWindow(values, passes, name)
  values = values(:);
  if isscalar(values)
    values = repmat(values, passes, 1);
  elseif numel(values) ~= passes
    error(['findsteps:' lower(name(1)) name(2:end)], ...
          '''%s'' must be a scalar or hold one value per window (%d).', name, passes);
  end
end

% ---------------------------------------------------------------- plotting

function plotSteps(x, fitted, breakpoints)
  count = numel(x);
  axesHandle = newplot();
  wasHeld = ishold(axesHandle);
  shown = plot(axesHandle, 1:count, x, '-', 'Color', [0.55 0.55 0.55]);
  hold(axesHandle, 'on');
  starts = [1; breakpoints];
  shown = [shown, stairs(axesHandle, [starts - 0.5; count + 0.5], fitted([starts; count]), ...
                         '-', 'LineWidth', 2, 'Color', [0.85 0.33 0.10])];
  labels = {'signal', 'fitted levels'};
  limits = ylim(axesHandle);
  if ~isempty(breakpoints)
    % One vertical line per breakpoint, between its sample and the one before.
    edge = [breakpoints - 0.5, breakpoints - 0.5, nan(size(breakpoints))]';
    level = repmat([limits, NaN]', 1, numel(breakpoints));
    shown = [shown, plot(axesHandle, edge(:), level(:), '--', 'Color', [0.00 0.45 0.74])];
    labels{3} = 'breakpoints';
  end
  ylim(axesHandle, limits);
  xlim(axesHandle, [0.5, count + 0.5]);
  if ~wasHeld
    hold(axesHandle, 'off');
  end
  xlabel(axesHandle, 'sample');
  ylabel(axesHandle, 'signal');
  legend(shown, labels, 'Location', 'northoutside', 'Orientation', 'horizontal');
  title(axesHandle, sprintf('%d steps', numel(breakpoints)));
end

% ---------------------------------------------------------------- arguments

function x = signalColumn(signal)
  if ~(isnumeric(signal) || islogical(signal)) || ~isreal(signal) || issparse(signal)
    error('findsteps:signal', 'signal (input 1) must be a real, non-sparse numeric vector.');
  end
  if isempty(signal) || ~isvector(signal)
    error('findsteps:signal', 'signal (input 1) must be a vector with at least one element.');
  end
  if numel(signal) > 2147483647
    error('findsteps:tooLarge', 'signal (input 1) has more than 2147483647 elements.');
  end
  x = double(signal(:));
  if ~all(isfinite(x))
    error('findsteps:signal', 'signal (input 1) must hold finite values only.');
  end
end

function opts = parseOptions(args, count)
  opts = struct('windows', [], 'threshold', [], 'tolerance', [], 'weights', [], ...
                'maxSteps', Inf, 'minSegment', 1, 'noise', []);
  if mod(numel(args), 2) ~= 0
    error('findsteps:option', 'options must come in name-value pairs.');
  end
  for k = 1:2:numel(args)
    name = args{k};
    if isstring(name) && isscalar(name)
      name = char(name);
    end
    if ~ischar(name) || ~isrow(name)
      error('findsteps:option', 'input %d must be an option name.', k + 1);
    end
    value = args{k + 1};
    switch lower(name)
      case 'windows'
        opts.windows = wholeNumbers(value, 'Windows', 1, count, false);
      case 'threshold'
        opts.threshold = positiveValues(value, 'Threshold', false);
      case 'tolerance'
        opts.tolerance = wholeNumbers(value, 'Tolerance', 0, count, false);
      case 'weights'
        if ~isnumeric(value) || ~isreal(value) || issparse(value) || ~isvector(value) ...
            || numel(value) ~= count
          error('findsteps:weights', ...
                ['''Weights'' must be a real numeric vector with one weight per ' ...
                 'sample (%d).'], count);
        end
        value = double(value(:));
        if ~all(isfinite(value) & value > 0)
          error('findsteps:weights', '''Weights'' must be finite and positive.');
        end
        % Weighted means ignore the scale of the weights; mean 1 makes the
        % noise level that of a sample of average weight.
        opts.weights = value / mean(value);
      case 'maxsteps'
        opts.maxSteps = wholeNumbers(value, 'MaxSteps', 0, Inf, true);
      case 'minsegment'
        opts.minSegment = wholeNumbers(value, 'MinSegment', 1, Inf, true);
      case 'noise'
        opts.noise = positiveValues(value, 'Noise', true);
      otherwise
        error('findsteps:option', 'unknown option ''%s''.', name);
    end
  end
  if ~isempty(opts.weights) && any(opts.windows < 2)
    error('findsteps:windows', 'with ''Weights'', every window must be at least 2.');
  end
end

% Whole numbers from `low` to `high`; Inf passes as a scalar when `high` is Inf.
function value = wholeNumbers(value, name, low, high, scalar)
  id = ['findsteps:' lower(name(1)) name(2:end)];
  valid = isnumeric(value) && isreal(value) && ~issparse(value) && ~isempty(value) ...
          && isvector(value) && (~scalar || isscalar(value));
  if valid
    value = double(value(:));
    valid = all(value >= low & value <= high & (value == round(value) | value == Inf));
  end
  if ~valid
    if scalar
      shape = 'a whole number';
    else
      shape = 'a vector of whole numbers';
    end
    error(id, '''%s'' must be %s from %d to %s.', name, shape, low, num2str(high));
  end
end

function value = positiveValues(value, name, scalar)
  id = ['findsteps:' lower(name(1)) name(2:end)];
  valid = isnumeric(value) && isreal(value) && ~issparse(value) && ~isempty(value) ...
          && isvector(value) && (~scalar || isscalar(value));
  if valid
    value = double(value(:));
    valid = all(isfinite(value) & value > 0);
  end
  if ~valid
    if scalar
      shape = 'a positive finite scalar';
    else
      shape = 'positive and finite (a scalar or one value per window)';
    end
    error(id, '''%s'' must be %s.', name, shape);
  end
end

% ---------------------------------------------------------------- demo and checks
% Run by demo findsteps, test findsteps and pkg test breakpoint. They use
% only the documented interface, so they hold for any implementation of it.

%!demo
%! % A seeded noisy staircase: five levels, noise of standard deviation 1.
%! randn ('state', 7);
%! truth = repelem ([0; 6; 2; 9; 4], [120; 80; 150; 60; 90]);
%! signal = truth + randn (size (truth));
%! findsteps (signal);                  % the plot: signal, fitted levels, steps
%! [breakpoints, levels, info] = findsteps (signal);
%! breakpoints'                         % 121 201 351 411, give or take a sample

%!test
%! % A seeded noisy staircase: every step found, each within 2 samples.
%! randn ('state', 42);
%! starts = [1; 151; 251; 401; 481];
%! truth = repelem ([0; 8; 3; 11; 5], diff ([starts; 601]));
%! signal = truth + randn (600, 1);
%! [breakpoints, levels, info] = findsteps (signal);
%! assert (size (breakpoints), [4 1]);
%! assert (all (abs (breakpoints - starts(2:end)) <= 2));
%! % The levels are shaped like the signal and change exactly at the breakpoints.
%! assert (size (levels), size (signal));
%! assert (find (diff (levels) ~= 0) + 1, breakpoints);
%! assert (abs (info.noise - 1) < 0.2);

%!test
%! % A row signal gives row levels and a column of breakpoints.
%! randn ('state', 3);
%! signal = [zeros(1, 40), 5 * ones(1, 40)] + 0.1 * randn (1, 80);
%! [breakpoints, levels] = findsteps (signal);
%! assert (breakpoints, 41);
%! assert (size (levels), [1 80]);

%!error findsteps ()
