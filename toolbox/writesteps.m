function writesteps(filename, varargin)
%WRITESTEPS  Writes the segments and steps found by FINDSTEPS to a CSV file.
%   WRITESTEPS(FILENAME, TABLE) writes the table that STEPTABLE makes.
%   WRITESTEPS(FILENAME, BREAKPOINTS, LEVELS, INFO, NAME, VALUE, ...) makes
%   that table from the outputs of FINDSTEPS first (the options are those
%   of STEPTABLE: 'SampleRate' or 'Time').
%
%   The file has a header line and one line per segment, in trace order
%   and in the order of the segments; the values are separated by commas:
%     trace              the trace's index (a collection only)
%     first, last, length, level, error
%                        as in TABLE.segments
%     start, stop, dwell as in TABLE.segments, in seconds (with times only)
%     step_size, step_significance, step_window
%                        the step into the segment, as in TABLE.steps: its
%                        position is the segment's first sample and its time
%                        the segment's start; NaN on a trace's first segment
%   Every number is written with 17 significant digits (%.17g), so that
%   reading the file back gives the very same doubles; NaN and Inf are
%   written as NaN, Inf and -Inf. A trace without samples has no line.
%
%   Reading it back: M = dlmread('steps.csv', ',', 1, 0) gives the values
%   as one matrix (csvread('steps.csv', 1, 0) likewise), and the first line
%   names its columns. dlmread, csvread and str2double give back the very
%   doubles; Octave 7's textscan may be off in the last bits of a number.
%
%   Errors (identifier: when)
%     writesteps:nargin    no file name or nothing to write
%     writesteps:filename  FILENAME not text
%     writesteps:table     TABLE not a table of STEPTABLE
%     writesteps:open      the file cannot be opened for writing
%     writesteps:write     writing or closing the file failed
%   and, with BREAKPOINTS, LEVELS and INFO, those of STEPTABLE.
%
%   Example
%     [b, levels, info] = findsteps(x);
%     writesteps('steps.csv', b, levels, info, 'SampleRate', 1000);
%
%   See also STEPTABLE, FINDSTEPS.

  if nargin < 2
    error('writesteps:nargin', ['a file name and a table (or the outputs of findsteps) ' ...
          'are required.']);
  end
  if isstring(filename) && isscalar(filename)
    filename = char(filename);
  end
  if ~ischar(filename) || ~isrow(filename)
    error('writesteps:filename', 'the file name (input 1) must be text.');
  end
  if nargin == 2
    table = varargin{1};
  else
    table = steptable(varargin{:});
  end
  [names, values] = rows(table);

  [out, message] = fopen(filename, 'w');
  if out < 0
    error('writesteps:open', 'cannot open ''%s'' for writing: %s', filename, message);
  end
  fprintf(out, '%s\n', strjoin(names, ','));
  if ~isempty(values)
    format = [strjoin(repmat({'%.17g'}, 1, numel(names)), ',') '\n'];
    fprintf(out, format, values.');
  end
  [~, failed] = ferror(out);
  if fclose(out) ~= 0 || failed
    error('writesteps:write', 'writing ''%s'' failed.', filename);
  end
end

% The header names and the matrix of values, one row per segment.
function [names, values] = rows(table)
  if ~isstruct(table) || ~isscalar(table) || ~all(isfield(table, {'segments', 'steps'})) ...
      || ~isstruct(table.segments) || ~isstruct(table.steps)
    invalid('it is not a struct with fields segments and steps');
  end
  segments = table.segments;
  steps = table.steps;
  names = {'first', 'last', 'length', 'level', 'error'};
  if isfield(segments, 'trace')
    names = [{'trace'}, names];
  end
  if isfield(segments, 'dwell')
    names = [names, {'start', 'stop', 'dwell'}];
  end
  stepNames = {'position', 'size', 'significance', 'window'};
  segmentColumns = gather(segments, names);
  stepColumns = gather(steps, stepNames);
  if isfield(segments, 'trace')
    traces = gather(steps, {'trace'});
  else
    traces = zeros(0, 1);
  end

  % The steps belong, in order, to the segments that do not start a trace.
  first = segmentColumns(:, strcmp(names, 'first'));
  entered = find(first ~= 1);
  if numel(entered) ~= size(stepColumns, 1) ...
      || ~isequal(first(entered), stepColumns(:, 1)) ...
      || (~isempty(traces) && ~isequal(segmentColumns(entered, 1), traces))
    invalid('its steps do not start its segments');
  end
  stepValues = nan(size(segmentColumns, 1), 3);
  stepValues(entered, :) = stepColumns(:, 2:4);
  names = [names, {'step_size', 'step_significance', 'step_window'}];
  values = [segmentColumns, stepValues];
end

% The named fields of `part` side by side, each a real column of one length.
function matrix = gather(part, names)
  if ~all(isfield(part, names))
    invalid(sprintf('a column of %s is missing', strjoin(names, ', ')));
  end
  parts = cellfun(@(name) part.(name), names, 'UniformOutput', false);
  valid = all(cellfun(@(v) isnumeric(v) && isreal(v) && (iscolumn(v) || isempty(v)), parts));
  if ~valid || numel(unique(cellfun(@numel, parts))) ~= 1
    invalid('its columns are not real columns of one length');
  end
  matrix = cell2mat(cellfun(@(v) double(v(:)), parts, 'UniformOutput', false));
end

function invalid(reason)
  error('writesteps:table', 'the table (input 2) is not one of steptable: %s.', reason);
end
