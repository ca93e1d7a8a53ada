% Collections: a cell array of traces of any lengths or a matrix of columns
% in one call give, trace by trace, bit for bit the results of the call on
% that trace alone, whatever the number of threads; an error in one trace
% names it and leaves nothing behind.

%!function traces = mixedCollection()
%!  % 2-by-5: empty traces (a column and a row), 1, 2 and 3 samples, rows
%!  % and columns, a spike, a NaN, and some long enough for many steps
%!  randn('state', 41);
%!  spiked = [zeros(60, 1); 5 * ones(60, 1)] + randn(120, 1);
%!  spiked(30) = 1e4;
%!  gap = steptrace(700, 'StepSize', [3 6], 'Dwell', [20 80], 'Seed', 42)';
%!  gap(100) = NaN;
%!  traces = {zeros(0, 1), 7, [1 2], [3; -1; 3], spiked, ...
%!            steptrace(2000, 'Dwell', [30 300], 'Seed', 43), zeros(1, 0), gap, ...
%!            steptrace(64, 'Seed', 44), [zeros(1, 5), 9 * ones(1, 4)]};
%!  traces = reshape(traces, 2, 5);
%!endfunction

%!function check(traces, b, levels, info, varargin)
%!  % every trace's results as those of the single call with the same options
%!  assert(size(b), size(traces));
%!  assert(size(levels), size(traces));
%!  assert(size(info), size(traces));
%!  for k = 1:numel(traces)
%!    if isempty(traces{k})
%!      % no single call takes an empty trace: no steps, levels of its shape
%!      assert(identical(b{k}, zeros(0, 1)), 'trace %d', k);
%!      assert(identical(levels{k}, zeros(size(traces{k}))), 'trace %d', k);
%!      assert(isempty(info(k).segments.first) && isempty(info(k).steps.position));
%!      continue;
%!    end
%!    [b1, levels1, info1] = findsteps(traces{k}, varargin{:});
%!    assert(identical(b{k}, b1), 'trace %d: breakpoints', k);
%!    assert(identical(levels{k}, levels1), 'trace %d: levels', k);
%!    assert(identical(info(k), info1), 'trace %d: info', k);
%!  end
%!endfunction

%!test
%! % a cell array of mixed lengths, on 1, 3 and every thread
%! traces = mixedCollection();
%! for threads = [1 3 0]
%!   [b, levels, info] = findsteps(traces, 'Threads', threads);
%!   check(traces, b, levels, info);
%! end
%! assert(numel(b{6}) > 5 && numel(info(5).outliers) == 1);   % the fixture has work in it

%!test
%! % options reach every trace of a collection
%! traces = mixedCollection();
%! options = {'MinSegment', 3, 'Penalty', 12, 'Outliers', 'segment', 'Threads', 2};
%! [b, levels, info] = findsteps(traces, options{:});
%! check(traces, b, levels, info, options{1:end - 2});

%!test
%! % a matrix whose columns are the traces: a row of cells of breakpoints,
%! % levels as a matrix, a row of reports
%! randn('state', 45);
%! signal = [zeros(150, 3); 6 * ones(50, 3)] + randn(200, 3);
%! signal(1:80, 2) = signal(1:80, 2) + 4;
%! for threads = [1 2]
%!   [b, levels, info] = findsteps(signal, 'Threads', threads);
%!   assert(size(b), [1 3]);
%!   assert(size(levels), [200 3]);
%!   assert(size(info), [1 3]);
%!   for k = 1:3
%!     [b1, levels1, info1] = findsteps(signal(:, k));
%!     assert(identical(b{k}, b1) && identical(levels(:, k), levels1) ...
%!            && identical(info(k), info1), 'column %d', k);
%!   end
%! end
%! assert(numel(b{2}) == 2);

%!test
%! % traces of other classes, beside double rows and columns: each as the
%! % single call on it (the samples as doubles)
%! base = steptrace(300, 'StepSize', [20 40], 'Dwell', [40 90], 'Seed', 47);
%! traces = {int16(round(base)), single(base)', base, base > base(150), ...
%!           uint8(abs(round(base(1:50))))'};
%! [b, levels, info] = findsteps(traces, 'Threads', 2);
%! check(traces, b, levels, info);
%! assert(class(levels{1}), 'double');

%!test
%! % an empty collection
%! [b, levels, info] = findsteps({});
%! assert(iscell(b) && isempty(b) && iscell(levels) && isempty(levels));
%! assert(isstruct(info) && isempty(info) && isfield(info, 'segments'));

%!function [memory, threads] = process()
%!  % the resident memory (bytes) and the threads of this process (Linux)
%!  status = fileread('/proc/self/status');
%!  memory = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1}) * 1024;
%!  threads = str2double(regexp(status, 'Threads:\s*(\d+)', 'tokens', 'once'){1});
%!endfunction

%!test
%! % a NaN with 'Missing', 'error' in trace 23 of 40: the error names it;
%! % no thread stays behind, no memory is left over, the next call is right
%! rand('state', 46);
%! traces = arrayfun(@(k) steptrace(1e4, 'Seed', k), 1:40, 'UniformOutput', false);
%! [b0, levels0, info0] = findsteps(traces, 'Threads', 4);
%! traces{23}(500) = NaN;
%! bad = @() findsteps(traces, 'Missing', 'error', 'Threads', 4);
%! try
%!   bad();
%!   error('test:noError', 'no error');
%! catch err
%!   assert(err.identifier, 'findsteps:missingSample');
%!   assert(~isempty(regexp(err.message, '\<trace 23\>', 'once')), err.message);
%! end
%! if exist('/proc/self/status', 'file')
%!   [before, threads] = process();
%!   for k = 1:100
%!     try
%!       bad();
%!     catch
%!     end
%!   end
%!   [after, threadsAfter] = process();
%!   assert(threadsAfter, threads);
%!   % a leak of one trace's arrays (80 KB) a call would add 8 MB
%!   assert(after - before < 4e6, 'memory grew by %d bytes', after - before);
%! end
%! traces{23}(500) = steptrace(1e4, 'Seed', 23)(500);
%! [b, levels, info] = findsteps(traces, 'Threads', 4);
%! assert(identical({b, levels, info}, {b0, levels0, info0}));
