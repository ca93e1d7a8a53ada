% quorrin called from Octave: refinement, shapes, output counts and errors.

%!shared steps, refined
%! steps = [0 0 0 1 1 1]';
%! refined = int32([3 -1 0 0 0 0]');

%!test
%! % {signal, breakpoints, refined}
%! cases = {
%!   steps, int32([2 -1]), refined
%!   steps, int32(-1), int32([-1 0 0 0 0 0]')
%!   steps, int32([2 -1 99 -5 0]), refined
%!   [0 1 2 3 4]', int32([3 -1]), int32([2 -1 0 0 0]')
%!   zeros(5, 1), int32([2 3 -1]), int32([1 2 -1 0 0]')
%!   [0 0 10000 30000]', int32([2 -1]), int32([3 -1 0 0]')
%!   [0 0 100000 300000]', int32([2 -1]), int32([2 -1 0 0]')
%!   [0 NaN 0 1 1 1]', int32([2 -1]), int32([2 -1 0 0 0 0]')
%!   7, int32(-1), int32(-1)
%! };
%! for k = 1:rows(cases)
%!   assert(quorrin(cases{k, 1:2}), cases{k, 3});
%! end

%!test
%! % Row and matrix signals are one run of samples; the result is a column.
%! for shaped = {steps', reshape(steps, 2, 3), reshape(steps, 3, 2)}
%!   assert(quorrin(shaped{1}, int32([2 -1])), refined);
%! end

%!test
%! % No output asked for: the result becomes ans.
%! quorrin(steps, int32([2 -1]));
%! assert(ans, refined);

%!test
%! % The inputs are only read.
%! signal = [0 0 0 1 1 1 5 5]';
%! list = int32([2 5 -1 0 0]');
%! quorrin(signal, list);
%! assert(signal, [0 0 0 1 1 1 5 5]');
%! assert(list, int32([2 5 -1 0 0]'));

%!test
%! % Every kind of bad call fails with its identifier and message, and the
%! % next good call works: {inputs, outputs asked for, mnemonic}. The exact
%! % texts are the gateway tests' own.
%! list = int32([2 -1]);
%! cases = {
%!   {steps}, 1, 'nargin'
%!   {steps, list, list}, 1, 'nargin'
%!   {steps, list, list}, 2, 'nargin'
%!   {steps, list}, 2, 'nargout'
%!   {int32(steps), list}, 1, 'notDouble'
%!   {single(steps), list}, 0, 'notDouble'
%!   {complex(steps, 1), list}, 1, 'notDouble'
%!   {sparse(steps), list}, 1, 'notDouble'
%!   {steps, [2 -1]}, 1, 'notInt32'
%!   {steps, uint32(2)}, 1, 'notInt32'
%!   {[], list}, 1, 'empty'
%!   {steps, int32([2 3])}, 1, 'noTerminator'
%!   {steps, int32([0 -1])}, 1, 'badEntry'
%!   {steps, int32([2 6 -1])}, 1, 'badEntry'
%!   {steps, int32([3 2 -1])}, 1, 'badEntry'
%!   {steps, int32([3 3 -1])}, 1, 'badEntry'
%!   {7, int32([1 -1])}, 1, 'badEntry'
%! };
%! for k = 1:rows(cases)
%!   expect_error('quorrin', cases{k, :});
%!   assert(quorrin(steps, list), refined);
%! end
