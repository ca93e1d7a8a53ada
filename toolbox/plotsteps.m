function handles = plotsteps(signal, breakpoints, levels, varargin)
%PLOTSTEPS  Plots a signal, its fitted levels and its steps.
%   PLOTSTEPS(SIGNAL, BREAKPOINTS, LEVELS) draws into the current axes the
%   signal (grey), the fitted levels (one horizontal line per segment) and a
%   dashed vertical line at every step, between the last sample of the old
%   level and the first of the new one. The title counts the steps
%   ("no steps", "1 step", "12 steps"); the axes leave a margin of 5 % of
%   the range of the finite values above and below them, and NaN or Inf
%   samples are left out (gaps in the signal line). It is the plot that
%   FINDSTEPS draws when called without outputs; BREAKPOINTS and LEVELS are
%   the outputs of FINDSTEPS.
%
%   HANDLES = PLOTSTEPS(...) also returns a struct of the graphics handles:
%     axes    the axes drawn into
%     signal  the signal's line
%     levels  the fitted levels' line
%     steps   the one line that draws every step marker ([] without steps)
%     legend, title
%
%   Options (names in any case)
%     'SampleRate'  samples per second: the horizontal axis is then the
%                   time in seconds, sample j drawn at (j - 1) / RATE and
%                   each step at the start of its new level's first sample
%                   (the step times of STEPTABLE).
%     'Time'        the time of every sample instead (see SAMPLETIMES).
%     'Trace'       for a collection, the number of the trace to plot
%                   (default 1).
%   A collection: SIGNAL is a cell array of vectors, or a matrix whose
%   columns are the traces, and BREAKPOINTS and LEVELS are cell arrays with
%   one entry per trace, as FINDSTEPS returns them. The title then names
%   the trace ("trace 3 of 40: 2 steps"). 'SampleRate' may give one rate
%   per trace and 'Time' one vector per trace, as a cell array.
%
%   Without a display: figure('visible', 'off'); plotsteps(...);
%   print -dpngcairo steps.png
%
%   Errors (identifier: when)
%     plotsteps:nargin       fewer than three inputs
%     plotsteps:signal       SIGNAL not a real numeric vector, a matrix of
%                            traces or a cell array of vectors
%     plotsteps:breakpoints  BREAKPOINTS not ascending whole numbers from
%                            2 to the length of the trace (a cell array of
%                            them for a collection)
%     plotsteps:levels       LEVELS not real, numeric and one per sample
%     plotsteps:trace        'Trace' not the number of a trace
%     plotsteps:option       an unknown option name, or a name without value
%     plotsteps:timeUnits, plotsteps:sampleRate, plotsteps:time
%                            see SAMPLETIMES
%
%   Example
%     [b, levels] = findsteps(x);
%     h = plotsteps(x, b, levels, 'SampleRate', 1000);
%     set(h.levels, 'Color', 'k')
%
%   See also FINDSTEPS, STEPTABLE, SAMPLETIMES.

  if nargin < 3
    error('plotsteps:nargin', 'signal, breakpoints and levels (inputs 1 to 3) are required.');
  end
  [traces, collection] = signalTraces(signal);
  opts = parseOptions(varargin, numel(traces));
  k = opts.trace;
  x = traces{k};
  count = numel(x);
  [b, fitted] = traceResults(breakpoints, levels, collection, k, count, numel(traces));
  times = sampletimes(cellfun(@numel, traces), opts.rate, opts.time, 'plotsteps', k);
  times = times{k};

  % Where samples, segments and steps lie on the horizontal axis.
  first = [1; b];
  last = [b - 1; count];
  if isempty(times)
    at = (1:count)';
    from = first - 0.5;
    to = last + 0.5;
    label = 'sample';
  else
    at = times(1:count);
    from = times(first);
    to = times(last + 1);
    label = 'time (s)';
  end
  if count == 0
    first = zeros(0, 1);
    [from, to] = deal(zeros(0, 1));
  end
  level = segmentLevels(fitted, first, count);

  axesHandle = newplot();
  wasHeld = ishold(axesHandle);
  shown = x;
  shown(~isfinite(shown)) = NaN;
  signalLine = plot(axesHandle, at, shown, '-', 'Color', [0.55 0.55 0.55]);
  hold(axesHandle, 'on');
  % One horizontal piece per segment, joined at the steps.
  levelLine = plot(axesHandle, reshape([from, to]', [], 1), ...
                   reshape([level, level]', [], 1), '-', 'LineWidth', 2, ...
                   'Color', [0.85 0.33 0.10]);
  limits = paddedRange([x(:); level]);
  lines = [signalLine, levelLine];
  labels = {'signal', 'fitted levels'};
  stepLine = [];
  if ~isempty(b)
    edge = repmat(from(2:end)', 3, 1);
    edge(3, :) = NaN;
    height = repmat([limits, NaN]', 1, numel(b));
    stepLine = plot(axesHandle, edge(:), height(:), '--', 'Color', [0.00 0.45 0.74]);
    lines(3) = stepLine;
    labels{3} = 'steps';
  end
  ylim(axesHandle, limits);
  span = [from; to];
  span = span(isfinite(span));
  if ~isempty(span) && max(span) > min(span)
    xlim(axesHandle, [min(span), max(span)]);
  end
  if ~wasHeld
    hold(axesHandle, 'off');
  end
  xlabel(axesHandle, label);
  ylabel(axesHandle, 'signal');
  legendHandle = legend(lines, labels, 'Location', 'northoutside', 'Orientation', 'horizontal');
  caption = stepCount(numel(b));
  if collection
    caption = sprintf('trace %d of %d: %s', k, numel(traces), caption);
  end
  titleHandle = title(axesHandle, caption);
  if nargout > 0
    handles = struct('axes', axesHandle, 'signal', signalLine, 'levels', levelLine, ...
                     'steps', stepLine, 'legend', legendHandle, 'title', titleHandle);
  end
end

function text = stepCount(steps)
  if steps == 0
    text = 'no steps';
  elseif steps == 1
    text = '1 step';
  else
    text = sprintf('%d steps', steps);
  end
end

% The limits of the finite values with a margin of 5 % of their range (or
% of their size, when they are all equal) on either side.
function limits = paddedRange(values)
  values = values(isfinite(values));
  if isempty(values)
    limits = [-1, 1];
    return;
  end
  low = min(values);
  high = max(values);
  margin = 0.05 * (high - low);
  if margin == 0
    margin = 0.05 * max(abs(low), 1);
  end
  limits = [low - margin, high + margin];
end

% The fitted level of each segment: its value at the segment's samples
% (NaN at NaN samples, and for a segment of NaN samples only).
function level = segmentLevels(fitted, first, count)
  if count == 0
    level = zeros(0, 1);
    return;
  end
  starts = zeros(count, 1);
  starts(first) = 1;
  segment = cumsum(starts);
  known = ~isnan(fitted);
  level = accumarray(segment(known), fitted(known), [numel(first), 1], @max, NaN);
end

% ---------------------------------------------------------------- arguments

% The traces as a cell array of double columns; a collection is a cell
% array or a matrix of columns.
function [traces, collection] = signalTraces(signal)
  collection = iscell(signal) || (ismatrix(signal) && ~isvector(signal) && ~isempty(signal));
  if iscell(signal)
    traces = signal(:);
  elseif collection && (isnumeric(signal) || islogical(signal))
    traces = num2cell(signal, 1)';
  else
    traces = {signal};
  end
  for k = 1:numel(traces)
    t = traces{k};
    if ~(isnumeric(t) || islogical(t)) || ~isreal(t) || issparse(t) ...
        || ~(isvector(t) || isempty(t))
      error('plotsteps:signal', ['signal (input 1) must be a real numeric vector, a ' ...
            'matrix whose columns are traces, or a cell array of vectors.']);
    end
    traces{k} = double(t(:));
  end
  if isempty(traces)
    error('plotsteps:signal', 'signal (input 1) holds no trace.');
  end
end

% The breakpoints and fitted levels of trace k, checked against its length.
function [b, fitted] = traceResults(breakpoints, levels, collection, k, count, traces)
  if collection
    if ~iscell(breakpoints) || numel(breakpoints) ~= traces
      error('plotsteps:breakpoints', ['breakpoints (input 2) must be a cell array with ' ...
            'one entry per trace (%d).'], traces);
    end
    if ~iscell(levels) || numel(levels) ~= traces
      error('plotsteps:levels', ['levels (input 3) must be a cell array with one entry ' ...
            'per trace (%d).'], traces);
    end
    breakpoints = breakpoints{k};
    levels = levels{k};
  end
  b = breakpoints;
  valid = isnumeric(b) && isreal(b) && ~issparse(b) && (isvector(b) || isempty(b));
  if valid
    b = double(b(:));
    valid = all(b == round(b) & b >= 2 & b <= count) && all(diff(b) > 0);
  end
  if ~valid
    error('plotsteps:breakpoints', ['breakpoints (input 2) must be ascending whole ' ...
           'numbers from 2 to the length of the trace (%d).'], count);
  end
  if ~(isnumeric(levels) || islogical(levels)) || ~isreal(levels) || numel(levels) ~= count
    error('plotsteps:levels', 'levels (input 3) must be real numbers, one per sample (%d).', ...
          count);
  end
  fitted = double(levels(:));
end

function opts = parseOptions(args, traces)
  opts = struct('rate', [], 'time', [], 'trace', 1);
  if mod(numel(args), 2) ~= 0
    error('plotsteps:option', 'options must come in name-value pairs.');
  end
  for k = 1:2:numel(args)
    name = args{k};
    if ~(ischar(name) && isrow(name)) && ~(isstring(name) && isscalar(name))
      error('plotsteps:option', 'input %d must be an option name.', k + 3);
    end
    value = args{k + 1};
    switch lower(char(name))
      case 'samplerate'
        opts.rate = value;
      case 'time'
        opts.time = value;
      case 'trace'
        if ~isnumeric(value) || ~isreal(value) || ~isscalar(value) || value ~= round(value) ...
            || value < 1 || value > traces
          error('plotsteps:trace', '''Trace'' must be the number of a trace, from 1 to %d.', ...
                traces);
        end
        opts.trace = double(value);
      otherwise
        error('plotsteps:option', 'unknown option ''%s''.', char(name));
    end
  end
end
