% tessard called from Octave: threshold and merge, shapes, output counts and
% errors.

%!shared statistic, extrema, breakpoints, merged
%! statistic = [0 3 -0.5 -4 0.2 5 0.1 -2 0 1.5]';
%! extrema = int32([1 3 5 7 9 -1]');
%! breakpoints = int32([4 8 -1]');
%! % Extrema 1, 3, 5 and 7 reach the threshold 2 (7 as -2 <= -2), 9 does
%! % not; 3 and 5 lie within 1 of the breakpoint 4, 7 within 1 of 8.
%! merged = int32([1 4 8 -1 0 0 0 0 0 0]');

%!test
%! % {statistic, extrema, breakpoints, threshold, tolerance, result}
%! withNaN = [statistic(1:9); NaN];
%! cases = {
%!   statistic, extrema, breakpoints, 2, int32(1), merged
%!   statistic, extrema, int32(-1), 2, int32(0), int32([1 3 5 7 -1 0 0 0 0 0]')
%!   statistic, extrema, breakpoints, 2, int32(0), int32([1 3 4 5 7 8 -1 0 0 0]')
%!   statistic, extrema, breakpoints, NaN, int32(1), int32([4 8 -1 0 0 0 0 0 0 0]')
%!   statistic, extrema, int32(-1), 0, int32(1), int32([1 3 5 7 9 -1 0 0 0 0]')
%!   statistic, extrema, int32(-1), -3, int32(1), int32([1 3 5 7 9 -1 0 0 0 0]')
%!   withNaN, extrema, int32(-1), 0, int32(1), int32([1 3 5 7 -1 0 0 0 0 0]')
%!   statistic, int32([1 3 5 7 9 -1 0 0 0 0]'), breakpoints, 2, int32(1), merged
%!   statistic, int32([1 3 5 7 9 -1 7 8]), int32([4 8 -1 2]), 2, int32(1), merged
%!   statistic, extrema, breakpoints, [2 100], int32([1 50]), merged
%!   statistic, int32(-1), int32(-1), 2, int32(1), int32([-1 zeros(1, 9)]')
%!   1, int32(-1), int32(-1), 2, int32(1), int32(-1)
%! };
%! for k = 1:rows(cases)
%!   assert(tessard(cases{k, 1:5}), cases{k, 6});
%! end

%!test
%! % The result has the shape of the statistic, in column order.
%! result = tessard(reshape(statistic, 2, 5), extrema, breakpoints, 2, int32(1));
%! assert(result, reshape(merged, 2, 5));
%! assert(tessard(statistic', extrema, breakpoints, 2, int32(1)), merged');

%!test
%! % No output asked for: the result becomes ans.
%! tessard(statistic, extrema, breakpoints, 2, int32(1));
%! assert(ans, merged);

%!test
%! % The inputs are only read, although the filter keeps few of the extrema.
%! s = [0 3 -0.5 -4 0.2 5 0.1 -2 0 1.5]';
%! e = int32([1 3 5 7 9 -1 0 0 0 0]');
%! b = int32([4 8 -1]');
%! threshold = 2;
%! tolerance = int32(1);
%! tessard(s, e, b, threshold, tolerance);
%! assert(s, [0 3 -0.5 -4 0.2 5 0.1 -2 0 1.5]');
%! assert(e, int32([1 3 5 7 9 -1 0 0 0 0]'));
%! assert(b, int32([4 8 -1]'));
%! assert(threshold, 2);
%! assert(tolerance, int32(1));

%!test
%! % Every kind of bad call fails with its identifier and message, and the
%! % next good call works: {inputs, outputs asked for, mnemonic}. The exact
%! % texts are the gateway tests' own.
%! good = {statistic, extrema, breakpoints, 2, int32(1)};
%! cases = {
%!   good(1:4), 1, 'nargin'
%!   [good, {1}], 1, 'nargin'
%!   good(1:4), 2, 'nargin'
%!   good, 2, 'nargout'
%!   {int32(statistic), extrema, breakpoints, 2, int32(1)}, 1, 'notDouble'
%!   {complex(statistic, 1), extrema, breakpoints, 2, int32(1)}, 1, 'notDouble'
%!   {sparse(statistic), extrema, breakpoints, 2, int32(1)}, 0, 'notDouble'
%!   {statistic, extrema, breakpoints, single(2), int32(1)}, 1, 'notDouble'
%!   {statistic, double(extrema), breakpoints, 2, int32(1)}, 1, 'notInt32'
%!   {statistic, extrema, int64(breakpoints), 2, int32(1)}, 1, 'notInt32'
%!   {statistic, extrema, breakpoints, 2, 1}, 1, 'notInt32'
%!   {statistic, extrema, breakpoints, 2, complex(int32(1), int32(1))}, 1, 'notInt32'
%!   {[], extrema, breakpoints, 2, int32(1)}, 1, 'empty'
%!   {statistic, extrema, breakpoints, [], int32(1)}, 1, 'empty'
%!   {statistic, extrema, breakpoints, 2, int32([])}, 1, 'empty'
%!   {statistic, int32([1 3 5]), breakpoints, 2, int32(1)}, 1, 'noTerminator'
%!   {statistic, extrema, int32([]), 2, int32(1)}, 1, 'noTerminator'
%!   {statistic, int32([1 10 -1]), breakpoints, 2, int32(1)}, 1, 'badEntry'
%!   {statistic, int32([-2 -1]), breakpoints, 2, int32(1)}, 1, 'badEntry'
%!   {[0 5 0], int32(-1), int32([0 1 2 -1]), 2, int32(0)}, 1, 'noRoom'
%!   {[0 5 0], int32([1 -1]), int32([0 2 -1]), 2, int32(0)}, 1, 'noRoom'
%! };
%! for k = 1:rows(cases)
%!   expect_error('tessard', cases{k, :});
%!   assert(tessard(good{:}), merged);
%! end
