% velmora called from Octave: results, shapes, output counts and errors.

%!shared steps
%! steps = [0 0 0 1 1 1]';

%!test
%! % Known statistics and extrema: {signal, window, weights, statistic, extrema}.
%! % Weighted sums are compared up to rounding, unweighted ones exactly.
%! cases = {
%!   [1 2 3 4]', 4, [], [0 6 8 6]' / sqrt(8), int32([2 -1 0 0]')
%!   [1 2 3 4]', 2, [], [0 1.5 2 1.5]', int32([2 -1 0 0]')
%!   steps, 2, [], [0 0 0.5 1 0.5 0]', int32([3 -1 0 0 0 0]')
%!   steps, 3, [], [0 1 2 3 2 1]' / sqrt(6), int32([3 -1 0 0 0 0]')
%!   steps, 2, ones(6, 1), [0 0 0.5 1 0.5 0]', int32([3 -1 0 0 0 0]')
%!   steps, 3, ones(6, 1), [0 1 2 3 2 1]' / 3, int32([3 -1 0 0 0 0]')
%!   -steps, 2, [], -[0 0 0.5 1 0.5 0]', int32([3 -1 0 0 0 0]')
%!   steps, 7, [], zeros(6, 1), int32([-1 0 0 0 0 0]')
%!   steps, 2147483647.5, [], zeros(6, 1), int32([-1 0 0 0 0 0]')
%!   steps, 0.5, [], [0 NaN NaN NaN NaN NaN]', int32([-1 0 0 0 0 0]')
%!   steps, -0.5, [], [0 NaN NaN NaN NaN NaN]', int32([-1 0 0 0 0 0]')
%!   [0 0 0 0 NaN 0 0 0 0 0]', 2, [], [0 0 0 NaN(1, 7)]', int32([-1 zeros(1, 9)]')
%!   5, 1, [], 0, int32(-1)
%!   [2 5]', 1, [], [0; 3 / sqrt(2)], int32([-1 0]')
%! };
%! for k = 1:rows(cases)
%!   [signal, window, weights, statistic, extrema] = cases{k, :};
%!   if isempty(weights)
%!     [s, e] = velmora(signal, window);
%!     assert(s, statistic);
%!   else
%!     [s, e] = velmora(signal, window, weights);
%!     assert(s, statistic, 4 * eps);
%!   end
%!   assert(e, extrema);
%! end

%!test
%! % The window is truncated toward zero.
%! x = [0 1 1 3 3 3 0 0 2 2]';
%! [s3, e3] = velmora(x, 3);
%! [s37, e37] = velmora(x, 3.7);
%! assert(s37, s3);
%! assert(e37, e3);

%!test
%! % Row, column and matrix signals are one run of samples; results are columns.
%! x = [0 0 1 1 1 4 4 4 2 2 2 2]';
%! w = (1:12)';
%! [s, e] = velmora(x, 2, w);
%! assert(size(s), [12 1]);
%! for shaped = {x', reshape(x, 3, 4), reshape(x, 4, 3)}
%!   [s2, e2] = velmora(shaped{1}, 2, reshape(w, 2, 6));
%!   assert(s2, s);
%!   assert(e2, e);
%! end

%!test
%! % An empty signal gives empty columns of both classes.
%! for signal = {[], zeros(0, 1), zeros(1, 0)}
%!   [s, e] = velmora(signal{1}, 2);
%!   assert(s, zeros(0, 1));
%!   assert(e, zeros(0, 1, 'int32'));
%! end

%!test
%! % Output counts 0, 1 and 2, and an ignored second output.
%! [s, e] = velmora(steps, 2);
%! velmora(steps, 2);
%! assert(ans, s);
%! only = velmora(steps, 2, ones(6, 1));
%! assert(only, s);
%! [first, ~] = velmora(steps, 2);
%! assert(first, s);

%!test
%! % The inputs are only read.
%! signal = [3 1 4 1 5 9 2 6]';
%! weights = [1 2 1 2 1 2 1 2]';
%! window = 3;
%! [s, e] = velmora(signal, window, weights);
%! assert(signal, [3 1 4 1 5 9 2 6]');
%! assert(weights, [1 2 1 2 1 2 1 2]');
%! assert(window, 3);

%!test
%! % Every kind of bad call fails with its identifier and message, and the
%! % next good call works: {inputs, outputs asked for, mnemonic}. The exact
%! % texts are the gateway tests' own.
%! cases = {
%!   {steps}, 1, 'nargin'
%!   {steps, 2, ones(6, 1), 1}, 2, 'nargin'
%!   {steps}, 3, 'nargin'
%!   {steps, 2}, 3, 'nargout'
%!   {steps, 2, ones(6, 1)}, 3, 'nargout'
%!   {int32(steps), 2}, 2, 'notDouble'
%!   {single(steps), 2}, 0, 'notDouble'
%!   {complex(steps, 1), 2}, 2, 'notDouble'
%!   {sparse(steps), 2}, 2, 'notDouble'
%!   {steps, '2'}, 2, 'notDouble'
%!   {steps, int32(2)}, 2, 'notDouble'
%!   {steps, []}, 2, 'empty'
%!   {steps, NaN}, 2, 'window'
%!   {steps, Inf}, 1, 'window'
%!   {steps, -Inf}, 2, 'window'
%!   {steps, -1}, 2, 'window'
%!   {steps, 2^31}, 2, 'window'
%!   {steps, 2, single(ones(6, 1))}, 2, 'notDouble'
%!   {steps, 2, ones(5, 1)}, 2, 'weights'
%!   {steps, 2, []}, 0, 'weights'
%! };
%! for k = 1:rows(cases)
%!   expect_error('velmora', cases{k, :});
%!   [s, e] = velmora(steps, 2);
%!   assert(s, [0 0 0.5 1 0.5 0]');
%!   assert(e, int32([3 -1 0 0 0 0]'));
%! end
