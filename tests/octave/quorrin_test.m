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
%! % next good call works: {inputs, outputs asked for, mnemonic, message}.
%! list = int32([2 -1]);
%! notDouble = 'signal (input 1) must be a real, non-sparse double array.';
%! cases = {
%!   {steps}, 1, 'nargin', '2 inputs required.'
%!   {steps, list, list}, 1, 'nargin', '2 inputs required.'
%!   {steps, list, list}, 2, 'nargin', '2 inputs required.'
%!   {steps, list}, 2, 'nargout', 'Too many output arguments'
%!   {int32(steps), list}, 1, 'notDouble', notDouble
%!   {single(steps), list}, 0, 'notDouble', notDouble
%!   {complex(steps, 1), list}, 1, 'notDouble', notDouble
%!   {sparse(steps), list}, 1, 'notDouble', notDouble
%!   {steps, [2 -1]}, 1, 'notInt32', 'breakpoints (input 2) must be a real int32 array.'
%!   {steps, uint32(2)}, 1, 'notInt32', 'breakpoints (input 2) must be a real int32 array.'
%!   {[], list}, 1, 'empty', 'signal (input 1) must have at least one element.'
%!   {steps, int32([2 3])}, 1, 'noTerminator', 'breakpoints (input 2) holds no terminator -1.'
%!   {steps, int32([0 -1])}, 1, 'badEntry', 'breakpoints (input 2) element 1 is 0; entries must lie from 1 to 5.'
%!   {steps, int32([2 6 -1])}, 1, 'badEntry', 'breakpoints (input 2) element 2 is 6; entries must lie from 1 to 5.'
%!   {steps, int32([3 2 -1])}, 1, 'badEntry', 'breakpoints (input 2) element 2 is 2; entries must be strictly ascending, from 1 to 5.'
%!   {steps, int32([3 3 -1])}, 1, 'badEntry', 'breakpoints (input 2) element 2 is 3; entries must be strictly ascending, from 1 to 5.'
%!   {7, int32([1 -1])}, 1, 'badEntry', 'breakpoints (input 2) element 1 is 1; entries must lie from 1 to 0.'
%! };
%! for k = 1:rows(cases)
%!   expect_error('quorrin', cases{k, :});
%!   assert(quorrin(steps, list), refined);
%! end
