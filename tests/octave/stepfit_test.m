% stepfit called from Octave: its tables for one trace and for a collection,
% output counts, untouched inputs and errors. findsteps' suites cover what
% the analysis finds.

%!shared x, y
%! x = [zeros(50, 1); 4 * ones(50, 1)] + 0.25 * cos((1:100)' * 2.1);
%! y = [3 * ones(40, 1); -ones(30, 1)] + 0.25 * cos((1:70)' * 1.7);

%!test
%! % one trace: the columns of each table
%! [steps, levels, traces, segments, outliers, windows] = stepfit(x, [], [], [], []);
%! assert(size(steps), [1 5]);
%! assert(steps(1, [1 2]), [1 51]);                 % trace, 1-based position
%! assert(size(levels), [100 1]);
%! assert(levels(51) - levels(50), steps(1, 3), 1e-12);
%! assert(size(traces), [1 5]);
%! assert(traces(1, 4:5), [1 0]);                   % steps and outliers of the trace
%! assert(segments(:, 1:4), [1 1 50 50; 1 51 100 50]);
%! assert(size(outliers), [0 2]);
%! assert(windows(:, 1), ones(rows(windows), 1));
%! assert(any(windows(:, 2) == steps(1, 5)));

%!test
%! % a collection through LENGTHS: each trace's rows, numbered, are those of
%! % the trace alone; threads change nothing
%! [s1, l1, t1, g1] = stepfit(x, [], [], [], []);
%! [s2, l2, t2, g2] = stepfit(y, [], [], [], []);
%! for threads = [1 2]
%!   [s, l, t, g] = stepfit([x; y], [100; 70], [], [], [NaN(1, 6), threads]);
%!   assert(isequal(s, [s1; s2(:, 1) + 1, s2(:, 2:end)]));
%!   assert(isequal(l, [l1; l2]));
%!   assert(isequal(t, [t1; t2]));
%!   assert(isequal(g, [g1; g2(:, 1) + 1, g2(:, 2:end)]));
%! end

%!test
%! % no output asked for: the steps become ans; the inputs are only read
%! copy = x;
%! stepfit(x, [], [], [], []);
%! assert(ans, stepfit(copy, [], [], [], []));
%! assert(isequal(x, copy));

%!test
%! % every kind of bad call fails with its identifier, and the next good
%! % call works: {inputs, outputs asked for, mnemonic}
%! good = stepfit(x, [], [], [], []);
%! settings = @(k, v) [NaN(1, k - 1), v];
%! cases = {
%!   {x}, 1, 'nargin'
%!   {x, [], [], [], [], 1}, 1, 'nargin'
%!   {x, [], [], [], []}, 7, 'nargout'
%!   {int32(x), [], [], [], []}, 1, 'notDouble'
%!   {complex(x), [], [], [], []}, 1, 'notDouble'
%!   {x, [], single(ones(100, 1)), [], []}, 1, 'notDouble'
%!   {x, [50 49], [], [], []}, 1, 'lengths'
%!   {x, [50.5 49.5], [], [], []}, 1, 'lengths'
%!   {x, [], ones(99, 1), [], []}, 1, 'weights'
%!   {x, [], -ones(100, 1), [], []}, 1, 'weights'
%!   {x, [], [], [], NaN(1, 8)}, 1, 'settings'
%!   {x, [], [], 0, []}, 1, 'windows'
%!   {x, [], ones(100, 1), 1, []}, 1, 'windows'
%!   {x, [], [], [], settings(1, -1)}, 1, 'penalty'
%!   {x, [], [], [], settings(2, Inf)}, 1, 'noise'
%!   {x, [], [], [], settings(3, -2)}, 1, 'maxSteps'
%!   {x, [], [], [], settings(4, 0)}, 1, 'minSegment'
%!   {x, [], [], [], settings(5, 2)}, 1, 'outliers'
%!   {x, [], [], [], settings(6, 2)}, 1, 'missing'
%!   {x, [], [], [], settings(7, -1)}, 1, 'threads'
%!   {[x; NaN], [50 51], [], [], settings(6, 1)}, 1, 'missingSample'
%! };
%! for k = 1:rows(cases)
%!   expect_error('stepfit', cases{k, :});
%!   assert(stepfit(x, [], [], [], []), good);
%! end
%! try
%!   stepfit([x; NaN], [50 51], [], [], settings(6, 1));
%! catch err
%!   assert(~isempty(strfind(err.message, 'trace 2')), err.message);
%! end
