function table = steptable(breakpoints, levels, info, varargin)
%STEPTABLE  The segments and steps found by FINDSTEPS, as columns.
%   TABLE = STEPTABLE(BREAKPOINTS, LEVELS, INFO) takes the three outputs of
%   FINDSTEPS for one trace or for a collection and returns the segment
%   table as a struct of columns (every column a double column vector, one
%   row per segment or per step):
%     TABLE.segments  first, last   1-based first and last sample
%                     length        samples in the segment
%                     level         the fitted level
%                     error         the standard error of that level
%     TABLE.steps     position      1-based first sample of the new level
%                     size          level after minus level before
%                     significance  |size| over its standard error
%                     window        the window whose statistic proposed it
%   The values are those of INFO.segments and INFO.steps, which FINDSTEPS
%   fills from its analysis; STEPTABLE adds what follows.
%
%   TABLE = STEPTABLE(..., 'SampleRate', RATE) or (..., 'Time', TIME) adds
%   times in seconds:
%     TABLE.segments  start, stop   when the first sample starts and when
%                                   the last sample ends
%                     dwell         stop - start, the dwell time
%     TABLE.steps     time          when the first sample of the new level
%                                   starts (the start of its segment)
%   RATE is in samples per second: sample j starts at (j - 1) / RATE, and a
%   segment of n samples dwells n / RATE. TIME gives the time of every
%   sample instead; each sample lasts until the next one starts (see
%   SAMPLETIMES for the last sample, and for RATE or TIME per trace).
%   FINDSTEPS, given the same option, calls STEPTABLE to add these columns
%   to its INFO.
%
%   A collection: BREAKPOINTS and LEVELS are cell arrays with one entry per
%   trace and INFO is a struct array, as FINDSTEPS returns them for a
%   collection. The rows of all traces are then stacked in trace order, and
%   TABLE.segments and TABLE.steps begin with a column 'trace', the trace's
%   index in the collection. A trace without samples has no rows.
%
%   WRITESTEPS writes TABLE to a CSV file.
%
%   Errors (identifier: when)
%     steptable:nargin       fewer than three inputs
%     steptable:breakpoints  BREAKPOINTS not a real numeric vector (or a
%                            cell array of them, one per trace)
%     steptable:levels       LEVELS not a real numeric array (or a cell
%                            array of them, one per trace)
%     steptable:info         INFO without the segments and steps that
%                            FINDSTEPS returns, or not one per trace
%     steptable:mismatch     BREAKPOINTS, LEVELS and INFO of different
%                            traces: the positions differ from
%                            INFO.steps.position, or the segments do not
%                            cover the samples of LEVELS
%     steptable:option       an unknown option name, or a name without value
%     steptable:timeUnits, steptable:sampleRate, steptable:time
%                            see SAMPLETIMES
%
%   Example
%     [b, levels, info] = findsteps(x);
%     table = steptable(b, levels, info, 'SampleRate', 1000);
%     histogram(table.segments.dwell)       % dwell times in seconds
%
%   See also FINDSTEPS, WRITESTEPS, PLOTSTEPS, SAMPLETIMES.

  if nargin < 3
    error('steptable:nargin', 'breakpoints, levels and info (inputs 1 to 3) are required.');
  end
  collection = iscell(breakpoints);
  [breakpoints, levels, info] = traceResults(breakpoints, levels, info, collection);
  [rate, time] = timeOptions(varargin);
  traces = numel(breakpoints);
  counts = cellfun(@numel, levels);
  times = sampletimes(counts, rate, time, 'steptable');

  segments = cell(traces, 1);
  steps = cell(traces, 1);
  for k = 1:traces
    [segments{k}, steps{k}] = traceTable(breakpoints{k}, counts(k), info(k), times{k}, ...
                                         collection * k);
  end
  table = struct('segments', stack(segments, collection), 'steps', stack(steps, collection));
end

% The table of one trace: the columns of info in a fixed order, with times
% when given. `trace` is the trace's index in a collection, 0 for one trace.
function [segments, steps] = traceTable(breakpoints, count, info, times, trace)
  where = '';
  if trace > 0
    where = sprintf(' of trace %d', trace);
  end
  s = info.segments;
  p = info.steps;
  segments = struct('first', column(s.first), 'last', column(s.last), ...
                    'length', column(s.length), 'level', column(s.level), ...
                    'error', column(s.error));
  steps = struct('position', column(p.position), 'size', column(p.size), ...
                 'significance', column(p.significance), 'window', column(p.window));
  if ~isequal(steps.position, breakpoints)
    error('steptable:mismatch', 'the breakpoints%s differ from info.steps.position.', where);
  end
  % The segments tile the samples, each starting at a breakpoint.
  if count > 0
    tiles = isequal(segments.first, [1; breakpoints]) ...
            && isequal(segments.last, [breakpoints - 1; count]);
  else
    tiles = isempty(segments.first);
  end
  if ~tiles
    error('steptable:mismatch', ['the segments%s in info do not run from sample 1 to ' ...
          'the last of its levels (%d), from breakpoint to breakpoint.'], where, count);
  end
  if ~isempty(times)
    segments.start = times(segments.first);
    segments.stop = times(segments.last + 1);
    segments.dwell = segments.stop - segments.start;
    steps.time = times(steps.position);
  end
end

% Stacks the tables of the traces; a collection's rows gain a trace column.
function stacked = stack(parts, collection)
  if ~collection
    stacked = parts{1};
    return;
  end
  names = fieldnames(parts{1});
  rows = cellfun(@(part) numel(part.(names{1})), parts);
  traces = arrayfun(@(k) repmat(k, rows(k), 1), (1:numel(parts))', 'UniformOutput', false);
  stacked = struct('trace', vertcat(zeros(0, 1), traces{:}));
  for name = names'
    values = cellfun(@(part) part.(name{1}), parts, 'UniformOutput', false);
    stacked.(name{1}) = vertcat(zeros(0, 1), values{:});
  end
end

% One trace or a collection, as cells with one entry per trace and a struct
% array, each checked for what the table reads.
function [breakpoints, levels, info] = traceResults(breakpoints, levels, info, collection)
  if collection
    if ~iscell(levels) || numel(levels) ~= numel(breakpoints)
      error('steptable:levels', ['levels (input 2) must be a cell array with one entry ' ...
            'per trace (%d), as breakpoints (input 1).'], numel(breakpoints));
    end
  else
    breakpoints = {breakpoints};
    levels = {levels};
  end
  breakpoints = breakpoints(:);
  levels = levels(:);
  for k = 1:numel(breakpoints)
    b = breakpoints{k};
    if ~isnumeric(b) || ~isreal(b) || issparse(b) || ~(isvector(b) || isempty(b))
      error('steptable:breakpoints', ['breakpoints (input 1) must be a real numeric ' ...
            'vector, or a cell array of them for a collection.']);
    end
    breakpoints{k} = double(b(:));
    if ~(isnumeric(levels{k}) || islogical(levels{k})) || ~isreal(levels{k})
      error('steptable:levels', ['levels (input 2) must be a real numeric array, or a ' ...
            'cell array of them for a collection.']);
    end
  end
  if ~isstruct(info) || numel(info) ~= numel(breakpoints) ...
      || ~all(isfield(info, {'segments', 'steps'}))
    error('steptable:info', ['info (input 3) must be the info of findsteps: a struct ' ...
          'with fields segments and steps, one per trace (%d).'], numel(breakpoints));
  end
  info = info(:);
  segmentColumns = {'first', 'last', 'length', 'level', 'error'};
  stepColumns = {'position', 'size', 'significance', 'window'};
  for k = 1:numel(info)
    if ~columns(info(k).segments, segmentColumns) || ~columns(info(k).steps, stepColumns)
      error('steptable:info', ['info.segments must hold the columns %s and info.steps ' ...
            'the columns %s, each of one length.'], strjoin(segmentColumns, ', '), ...
            strjoin(stepColumns, ', '));
    end
  end
end

% True when `part` is a struct holding the named real numeric columns, all
% of one length.
function ok = columns(part, names)
  ok = isstruct(part) && isscalar(part) && all(isfield(part, names));
  if ok
    values = cellfun(@(name) part.(name), names, 'UniformOutput', false);
    ok = all(cellfun(@(v) isnumeric(v) && isreal(v) && (isvector(v) || isempty(v)), values)) ...
         && numel(unique(cellfun(@numel, values))) == 1;
  end
end

function [rate, time] = timeOptions(args)
  rate = [];
  time = [];
  if mod(numel(args), 2) ~= 0
    error('steptable:option', 'options must come in name-value pairs.');
  end
  for k = 1:2:numel(args)
    name = args{k};
    if ~(ischar(name) && isrow(name)) && ~(isstring(name) && isscalar(name))
      error('steptable:option', 'input %d must be an option name.', k + 3);
    end
    switch lower(char(name))
      case 'samplerate'
        rate = args{k + 1};
      case 'time'
        time = args{k + 1};
      otherwise
        error('steptable:option', 'unknown option ''%s''.', char(name));
    end
  end
end

function c = column(values)
  c = double(values(:));
end
