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
%   levels and the steps into the current axes (PLOTSTEPS).
%
%   The analysis (the native engine STEPFIT; every build gives the same
%   doubles)
%     1. Noise: sigma and the lag-1 correlation rho of the noise from the
%        differences of neighbouring samples at lags 1 and 2 (a trimmed,
%        variogram estimate that steps, outliers and ties barely move),
%        later again from the differences within the fitted segments (where
%        those show dense steps the fit missed, from all differences
%        extrapolated to lag 0; STEPNOISE tells how).
%     2. Candidates: the peaks of the two-window step statistic (VELMORA's)
%        at windows 2, 4, 8, ... up to a quarter of the trace, so that small
%        steps between long segments are found with the power their length
%        gives.
%     3. Segmentation: the exact optimum over the candidates of the summed
%        squared deviations from the segment means plus a penalty per step
%        (optimal partitioning with PELT pruning), each step then placed
%        exactly between its neighbours; MaxSteps and MinSegment are
%        constraints of that optimum. Steps 1-3 repeat with the noise of
%        the fit until it settles.
%     4. Drift and wander (not with MaxSteps): where the treads of that
%        staircase slope one way, levels plus one common slope are fitted
%        too; where they slope and bend, levels plus a smooth baseline (a
%        cubic spline with knots every N/4, N/6, N/8, N/12, ... samples, no closer
%        than 128), each fitted jointly with the steps. The slope pays one
%        penalty, each coefficient of the spline half of one; the cheapest
%        fit stands, a smooth one only where it leaves the treads flat
%        (dense small steps bend them too, and keep the staircase). A slow
%        swing then makes no steps. The baseline only moves the steps:
%        LEVELS, the sizes and the significances stay those of the signal's
%        own segment means, which include the baseline.
%     The penalty is PENALTY * sigma^2 * (1 + rho) / (1 - rho): correlated
%     noise, whose slow swings look like steps to a white-noise rule, pays
%     its long-run variance. Segments of a few samples pay W / length^2
%     penalties more, so that heavy-tailed noise does not make short pulses
%     out of pairs of large values; W grows with the lone outliers, which
%     measure how heavy the noise's tails are (once the trace has steps,
%     from the second on: Gaussian noise throws one now and then).
%
%   Outliers and missing samples
%     A lone outlier (one sample far from the level on both of its sides,
%     where its neighbours are not; with 'Weights', far in the standard
%     errors the weights give it and its neighbours) is left out of the
%     fit and reported in INFO.outliers; its fitted level is that of its
%     segment. The larger sample of a two-sample pulse is none where its
%     partner sides with it (unless the trace throws more lone outliers
%     than such pairs, as heavy-tailed noise does). With
%     'Outliers', 'segment' it stays in the fit, and a large one becomes a
%     segment of one sample. NaN and infinite samples are left out of the
%     fit (as weight 0); positions stay those of SIGNAL and LEVELS is NaN
%     there. 'Missing', 'error' makes them an error instead.
%
%   False steps and accuracy (docs/accuracy.md, seeded synthetic traces)
%     The default penalty, 2 ln N + 3 + 40 / sqrt(N) for N samples, decides
%     whether a trace has any step, and keeps the chance of one in a trace
%     of white noise under 1 %, from 100 to 10^6 samples. Where it finds
%     K steps, steps 1-3 run again at that penalty less 2 ln K, at least
%     the classic 2 ln N, which places and counts them. Where it finds at
%     most one step but the differences within that fit rise from lag 1 to
%     2 and again as much to lag 3, each beyond three standard errors of
%     chance (dense steps, which correlated noise and smooth swings do not
%     mimic: a two-level trace with a step every 10 to 20 samples, say),
%     the candidates come again from the noise of all differences
%     extrapolated to lag 0 and the steps are placed at 2 ln N. Where that lower
%     penalty gained many more steps than the noise alone would give
%     (dense steps near the noise; Gaussian tails, not with MaxSteps or a
%     penalty given), the penalty goes down further, 2 ln 2 at a time, as
%     long as each level adds at least four times as many steps as the
%     noise alone would add there (the default penalty's 1 % doubles with
%     each level): dense 1- and 2-sigma steps are then found far more
%     often than the exact optimum at 2 ln N with the true sigma finds
%     them (higher F1; for 1-sigma steps at a lower precision). Steps of 4 sigma between segments of 24 samples or
%     more are found with precision and recall above 0.99 within 2 samples.
%
%   Options (names in any case)
%     'Windows'     candidate windows: whole numbers from 1 (2 with
%                   weights); longer than the trace: skipped. Default: 2,
%                   4, 8, ... up to a quarter of the trace.
%     'Penalty'     the penalty per step in units of the long-run noise
%                   variance, a positive finite number. Default as above.
%     'Threshold'   as 'Penalty', THRESHOLD^2: a step must lower the summed
%                   squares by THRESHOLD^2 noise variances, as a single step
%                   between long segments does when its statistic reaches
%                   THRESHOLD (it replaces the velmora/tessard threshold of
%                   earlier versions).
%     'Weights'     one weight per sample, e.g. inverse noise variances,
%                   finite and not negative (0 leaves a sample out). Only
%                   their ratios matter; sigma is the noise of a sample of
%                   average weight, and LEVELS are weighted means. Weights
%                   that are off from the noise in shape (nominal errors
%                   on white noise, say) are allowed: sigma is then the
%                   noise the weighted means see, sigma^2 = sum(w.^2 .*
%                   s.^2) / sum(w) for true variances s.^2 and the weights
%                   scaled to mean 1.
%     'MaxSteps'    at most this many steps: the penalty is raised to the
%                   smallest value at which the optimum has no more. A
%                   whole number from 0, or Inf (default).
%     'MinSegment'  every segment at least this many samples long; a whole
%                   number from 1 (default).
%     'Noise'       sigma itself, a positive finite scalar, instead of the
%                   estimate. rho is still estimated: from the fitted
%                   segments where that is lower than from all differences
%                   (which count dense steps as correlation).
%     'Outliers'    'ignore' (default) or 'segment', see above.
%     'Missing'     'omit' (default) or 'error', see above.
%     'SampleRate'  samples per second, or 'Time', the time of every
%                   sample: INFO.segments and INFO.steps then also carry
%                   times and dwell times in seconds (STEPTABLE), and the
%                   plot's axis is time (see SAMPLETIMES).
%     'Threads'     worker threads for a collection: 0 (default) uses every
%                   core the process may run on (all of the machine's, or
%                   those taskset or a batch system allows); the results
%                   never depend on it.
%     'Trace'       for a collection plotted without outputs: which trace.
%   The 'Tolerance' of earlier versions has no counterpart (steps are
%   placed exactly) and is an error.
%
%   Outputs
%     BREAKPOINTS  column of 1-based positions (double), ascending.
%     LEVELS       double array of the size of SIGNAL: each segment's level
%                  (its mean of SIGNAL, also under a drift or a wander).
%     INFO         struct with fields
%                    noise        sigma
%                    correlation  (1 + rho) / (1 - rho), 1 for white noise
%                    penalty      the penalty factor per step of the
%                                 final segmentation (lower where the
%                                 default found several steps)
%                    windows      the candidate windows used
%                    steps        struct of columns, one row per step:
%                      position      as BREAKPOINTS
%                      size          level after minus level before
%                      significance  |size| over its standard error
%                      window        the window that proposed it
%                    segments     struct of columns, one row per segment:
%                      first, last   1-based first and last sample
%                      length        samples in the fit
%                      level, error  level and its standard error
%                    outliers     column of 1-based positions of lone outliers
%
%   Many traces in one call
%     SIGNAL may be a collection: a cell array of vectors of any lengths, or
%     a matrix whose columns are the traces. BREAKPOINTS is then a cell
%     array of the shape of the collection, LEVELS a cell array (a matrix
%     for a matrix) and INFO a struct array, each trace's result identical,
%     bit for bit, to the call with that trace alone. An empty trace in a
%     cell array has no steps.
%
%   Errors (identifier: when)
%     findsteps:nargin      no signal
%     findsteps:signal      SIGNAL not a real numeric vector (non-empty) or
%                           a collection of them
%     findsteps:tooLarge    more than 2147483647 samples
%     findsteps:option      an option name that is unknown or not text, or
%                           a name without a value
%     findsteps:windows, findsteps:penalty, findsteps:weights,
%     findsteps:maxSteps, findsteps:minSegment, findsteps:noise,
%     findsteps:outliers, findsteps:missing, findsteps:threads
%                           that option's value out of its range
%     findsteps:missingSample  a NaN or infinite sample with 'Missing', 'error'
%     findsteps:sampleRate, findsteps:time, findsteps:timeUnits  see SAMPLETIMES
%
%   Example
%     x = [zeros(100, 1); 5 * ones(80, 1); 2 * ones(120, 1)] + randn(300, 1);
%     [b, levels, info] = findsteps(x);   % b is [101; 181], give or take one
%     findsteps(x, 'MinSegment', 20)       % plot
%
%   See also STEPFIT, STEPNOISE, STEPTABLE, PLOTSTEPS, WRITESTEPS, VELMORA.

  if nargin < 1
    error('findsteps:nargin', 'a signal (input 1) is required.');
  end
  [pieces, lengths, shape, kind] = collectTraces(signal);
  opts = parseOptions(varargin);
  if sum(lengths) > 2147483647
    error('findsteps:tooLarge', 'signal (input 1) has more than 2147483647 samples.');
  end
  timed = ~isempty(opts.rate) || ~isempty(opts.time);
  if timed
    sampletimes(lengths, opts.rate, opts.time, 'findsteps');  % checked before the analysis
  end
  if strcmp(kind, 'cell')
    x = pieces;  % the engine reads every trace where it is: no copy
    engineLengths = [];
  else
    x = pieces{1};  % no copy: a long trace is not held twice during the call
    engineLengths = lengths(:);
  end
  weights = opts.weights;
  if ~isempty(weights)
    if ~strcmp(kind, 'vector') || numel(weights) ~= numel(x)
      error('findsteps:weights', ...
            '''Weights'' must be a real numeric vector with one weight per sample.');
    end
    weights = double(weights(:));
  end

  try
    [steps, fitted, perTrace, segments, outliers, windows] = ...
        stepfit(x, engineLengths, weights, opts.windows, opts.settings);
  catch err
    if strcmp(kind, 'cell') && strcmp(err.identifier, 'stepfit:notDouble')
      badTrace(pieces, true);  % a sparse trace, which the engine found first
    end
    if strncmp(err.identifier, 'stepfit:', 8)
      % The engine's own words, under this function's name.
      message = regexprep(err.message, '^(error: )?stepfit: ', '');
      error(['findsteps:' err.identifier(9:end)], '%s', message);
    end
    rethrow(err);
  end

  count = numel(lengths);
  [info, stepPositions] = traceReports(count, perTrace, steps, segments, outliers, windows);
  if strcmp(kind, 'cell')
    levelsOf = fitted;  % a cell array of every trace's levels, shaped as the trace
  elseif count == 1
    levelsOf = {fitted};  % no copy, as above
  else
    levelsOf = mat2cell(fitted, lengths(:), 1);  % pieces of fitted, not copies
  end
  if timed
    for k = 1:count
      args = timeArgs(opts, k, count);
      table = steptable(info(k).steps.position, levelsOf{k}, info(k), args{:});
      info(k).segments = table.segments;
      info(k).steps = table.steps;
    end
  end

  if strcmp(kind, 'vector')
    breakpoints = info.steps.position;
    levels = reshape(fitted, shape);
  else
    breakpoints = cell(shape);
    breakpoints(:) = stepPositions;
    info = reshape(info, shape);
    if strcmp(kind, 'matrix')
      levels = reshape(fitted, [numel(x) / count, count]);
    else
      % The engine shapes each trace's levels as the trace; an empty trace
      % (which the host may hand over as no array at all) takes its shape here.
      levels = reshape(levelsOf, shape);
      for k = find(lengths == 0)'
        levels{k} = reshape(levels{k}, size(signal{k}));
      end
    end
  end
  if nargout == 0
    plotArgs = {};
    if ~isempty(opts.rate)
      plotArgs = {'SampleRate', opts.rate};
    elseif ~isempty(opts.time)
      plotArgs = {'Time', opts.time};
    end
    if ~strcmp(kind, 'vector')
      plotArgs = [plotArgs, {'Trace', opts.trace}];
    end
    plotLevels = levels;
    if strcmp(kind, 'matrix')
      plotLevels = num2cell(levels, 1);  % plotsteps takes a collection's levels as a cell array
    end
    plotsteps(signal, breakpoints, plotLevels, plotArgs{:});
    clear breakpoints;
  end
end

% The traces of SIGNAL for the engine (PIECES): a cell array's traces as
% double vectors of their own shapes, or one double column for a vector or a
% matrix of columns (held without a copy); the length of each trace, the
% shape of the collection, and whether it is a 'vector', a 'matrix'
% (columns) or a 'cell' array. A collection is checked and measured without
% a loop over its traces.
function [pieces, lengths, shape, kind] = collectTraces(signal)
  if iscell(signal)
    kind = 'cell';
    shape = size(signal);
    pieces = signal(:);
    lengths = cellfun('prodofsize', pieces);
    badTrace(pieces, false);
    % Double traces go in as they are; only the others are converted.
    for k = find(~cellfun('isclass', pieces, 'double'))'
      pieces{k} = double(pieces{k});
    end
    return;
  end
  if ~isTrace(signal)
    error('findsteps:signal', 'signal (input 1) must be a real, non-sparse numeric vector.');
  end
  if isempty(signal)
    error('findsteps:signal', 'signal (input 1) must be a vector with at least one element.');
  end
  if isvector(signal)
    kind = 'vector';
    shape = size(signal);
    lengths = numel(signal);
  elseif ndims(signal) == 2
    kind = 'matrix';
    shape = [1, size(signal, 2)];
    lengths = repmat(size(signal, 1), size(signal, 2), 1);
  else
    error('findsteps:signal', 'signal (input 1) must be a vector or a matrix of columns.');
  end
  pieces = {double(signal(:))};
end

% The error for the first trace of the cell array PIECES that is not a
% real numeric vector (or empty), if any. SPARSE: whether to look for
% sparse traces too, which the engine rejects itself; a test of every trace
% for it costs a collection of 1000 traces a tenth of its report, so it is
% made only once the engine has found one.
function badTrace(pieces, sparse)
  isDouble = cellfun('isclass', pieces, 'double');
  numeric = isDouble;
  numeric(~isDouble) = cellfun(@isnumeric, pieces(~isDouble)) | cellfun('islogical', pieces(~isDouble));
  lengths = cellfun('prodofsize', pieces);
  rows = cellfun('size', pieces, 1);
  columns = cellfun('size', pieces, 2);
  vector = cellfun('ndims', pieces) == 2 & (rows == 1 | columns == 1);
  bad = ~numeric | ~cellfun('isreal', pieces) | ~(vector | lengths == 0);
  if sparse
    bad = bad | cellfun(@issparse, pieces);
  end
  bad = find(bad, 1);
  if ~isempty(bad)
    error('findsteps:signal', ...
          'trace %d of signal (input 1) must be a real, non-sparse numeric vector.', bad);
  end
end

function ok = isTrace(value)
  ok = (isnumeric(value) || islogical(value)) && isreal(value) && ~issparse(value);
end

% The reports of the COUNT traces, a COUNT-by-1 struct array, from the
% engine's tables (their rows list trace 1, then trace 2, ...): each table
% is cut into its traces' rows at once, and the structs are made from the
% cut columns, without a loop over the traces. POSITIONS: every trace's
% step positions, a COUNT-by-1 cell array.
function [r, positions] = traceReports(count, perTrace, s, g, outliers, windows)
  stepColumns = byTrace(s, 2:5, count);
  positions = stepColumns(:, 1);
  steps = cell2struct(stepColumns, {'position', 'size', 'significance', 'window'}, 2);
  segments = cell2struct(byTrace(g, 2:6, count), {'first', 'last', 'length', 'level', 'error'}, 2);
  r = cell2struct([num2cell(perTrace(1:count, 1:3)), byTrace(windows, 2, count), ...
                   num2cell(steps), num2cell(segments), byTrace(outliers, 2, count)], ...
                  {'noise', 'correlation', 'penalty', 'windows', 'steps', 'segments', 'outliers'}, 2);
end

% The given columns of an engine table cut by trace: cells(k, j) holds
% column columns(j) of trace k's rows (a 0-by-1 column when it has none).
function cells = byTrace(table, columns, count)
  if count == 1
    cells = num2cell(table(:, columns), 1);  % accumarray would cost a single trace more than the rest
  else
    cells = mat2cell(table(:, columns), accumarray(table(:, 1), 1, [count, 1]), ones(1, numel(columns)));
  end
end

function args = timeArgs(opts, k, count)
  if ~isempty(opts.rate)
    rate = opts.rate;
    if numel(rate) == count && count > 1
      rate = rate(k);
    end
    args = {'SampleRate', rate};
  else
    time = opts.time;
    if iscell(time)
      time = time{k};
    end
    args = {'Time', time};
  end
end

% Options into the engine's settings row (NaN keeps its default) and the rest.
function opts = parseOptions(args)
  settings = NaN(1, 7);  % penalty noise maxSteps minSegment outliers missing threads
  opts = struct('windows', [], 'weights', [], 'rate', [], 'time', [], 'trace', 1);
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
        opts.windows = numbers(value, 'Windows', false);
      case 'penalty'
        settings(1) = positive(numbers(value, 'Penalty', true), 'Penalty');
      case 'threshold'
        settings(1) = positive(numbers(value, 'Threshold', true), 'Threshold') ^ 2;
      case 'noise'
        noise = numbers(value, 'Noise', true);
        if ~(noise > 0)
          error('findsteps:noise', '''Noise'' must be a positive finite scalar.');
        end
        settings(2) = noise;
      case 'maxsteps'
        settings(3) = numbers(value, 'MaxSteps', true);
      case 'minsegment'
        settings(4) = numbers(value, 'MinSegment', true);
      case 'outliers'
        settings(5) = choice(value, 'Outliers', {'ignore', 'segment'});
      case 'missing'
        settings(6) = choice(value, 'Missing', {'omit', 'error'});
      case 'threads'
        settings(7) = numbers(value, 'Threads', true);
      case 'weights'
        if ~isnumeric(value) || ~isreal(value) || issparse(value) || ~isvector(value)
          error('findsteps:weights', ...
                '''Weights'' must be a real numeric vector with one weight per sample.');
        end
        opts.weights = value;
      case 'samplerate'
        opts.rate = value;
      case 'time'
        opts.time = value;
      case 'trace'
        opts.trace = value;
      case 'tolerance'
        error('findsteps:option', ['''Tolerance'' no longer applies: the optimal ' ...
              'segmentation places every step exactly.']);
      otherwise
        error('findsteps:option', 'unknown option ''%s''.', name);
    end
  end
  opts.settings = settings;
end

% A real numeric value for the engine, which checks its range.
function value = numbers(value, name, scalar)
  id = ['findsteps:' lower(name(1)) name(2:end)];
  if strcmp(name, 'Threshold')
    id = 'findsteps:penalty';
  end
  if ~isnumeric(value) || ~isreal(value) || issparse(value) || isempty(value) ...
      || ~isvector(value) || (scalar && ~isscalar(value)) || any(isnan(value))
    if scalar
      error(id, '''%s'' must be a real scalar.', name);
    end
    error(id, '''%s'' must be a real vector.', name);
  end
  value = double(value(:));
end

% The engine takes 0 for its default: a penalty given must be above it.
function value = positive(value, name)
  if ~(value > 0) || ~isfinite(value)
    error('findsteps:penalty', '''%s'' must be a positive finite number (it sets the penalty per step).', name);
  end
end

function index = choice(value, name, names)
  index = [];
  if ischar(value) || (isstring(value) && isscalar(value))
    index = find(strcmpi(char(value), names)) - 1;
  end
  if isempty(index)
    error(['findsteps:' lower(name)], '''%s'' must be ''%s'' or ''%s''.', name, names{:});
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
