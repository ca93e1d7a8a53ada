%QUORRIN  Refine every breakpoint of a list by at most one sample.
%   REFINED = QUORRIN(SIGNAL, BREAKPOINTS) moves each breakpoint b by -1, 0
%   or +1 to the position at which the two segments on either side of it
%   (from the previous breakpoint, already refined, to the next one, not
%   yet refined) deviate least, in summed squares, from their own means.
%   A move must make the cost strictly smaller: on a tie the earlier of the
%   moves -1, 0, +1 wins. A breakpoint stays where it is when every cost is
%   NaN (a NaN or infinite sample between its neighbours) or at least
%   2147483647, so scale very large signals down first.
%
%   A breakpoint b is the 0-based position of the first sample of a new
%   segment: SIGNAL(b+1) starts it, SIGNAL(b) ends the segment before.
%
%   Inputs
%     SIGNAL       real double array of any shape, read as one run of
%                  N = numel(SIGNAL) samples in column order.
%     BREAKPOINTS  int32 list ended by -1, strictly ascending, each entry
%                  from 1 to N-1 (the result of TESSARD); elements after the
%                  -1 are not read.
%
%   Output
%     REFINED      N-by-1 int32: the refined list (as many entries as
%                  BREAKPOINTS, still strictly ascending), then -1, then
%                  zeros.
%
%   Errors (identifier: when)
%     quorrin:nargin        not exactly 2 inputs ("2 inputs required.")
%     quorrin:nargout       more than 1 output ("Too many output arguments")
%     quorrin:notDouble     SIGNAL is not a real, non-sparse double array
%     quorrin:notInt32      BREAKPOINTS is not a real int32 array
%     quorrin:empty         SIGNAL has no element
%     quorrin:tooLarge      SIGNAL has more than 2147483647 elements
%     quorrin:noTerminator  BREAKPOINTS holds no -1
%     quorrin:badEntry      an entry outside 1..N-1, or not above the entry
%                           before it
%
%   Example
%     quorrin([0 0 0 1 1 1], int32([2 -1]))'    % 3 -1 0 0 0 0
%
%   See also VELMORA, TESSARD.

% Checks of the built plug-in (test quorrin, pkg test breakpoint).
%!test
%! % The example above: the step's first sample is 0-based position 3.
%! assert (quorrin ([0 0 0 1 1 1], int32 ([2 -1]))', int32 ([3 -1 0 0 0 0]));
%!error id=quorrin:nargin quorrin ([0 1])
%!error id=quorrin:badEntry quorrin ([0 0 1 1], int32 ([0 -1]))
