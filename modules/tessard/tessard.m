%TESSARD  Merge the strong extrema of a step statistic into a breakpoint list.
%   MERGED = TESSARD(STATISTIC, EXTREMA, BREAKPOINTS, THRESHOLD, TOLERANCE)
%   keeps each entry p of EXTREMA at which STATISTIC(p+1) >= THRESHOLD or
%   STATISTIC(p+1) <= -THRESHOLD, and merges the kept candidates into
%   BREAKPOINTS. Every breakpoint stays; a candidate that lies within
%   TOLERANCE samples of the breakpoint it is judged against (both ends of
%   that window included) is dropped, so an existing breakpoint wins over a
%   new candidate near it. For ascending lists and TOLERANCE >= 0, MERGED is
%   the ascending list of all breakpoints and of every kept candidate that
%   lies farther than TOLERANCE from every breakpoint.
%
%   Call it once per window: STATISTIC and EXTREMA come from VELMORA, and
%   MERGED is the BREAKPOINTS input of the next call and the second input
%   of QUORRIN.
%
%   Lists hold 0-based positions (position p is STATISTIC(p+1)) and end at
%   the first -1; elements after it are not read.
%
%   Inputs
%     STATISTIC    real double array of N elements, any shape (the first
%                  output of VELMORA).
%     EXTREMA      int32 list of positions of STATISTIC, each from 0 to N-1,
%                  ended by -1 (the second output of VELMORA).
%     BREAKPOINTS  int32 list ended by -1: int32(-1) at the start of an
%                  analysis, later the result of the previous call.
%     THRESHOLD    real double; its first element is used. A NaN threshold
%                  keeps no candidate; 0 or below keeps every candidate
%                  whose statistic is not NaN.
%     TOLERANCE    int32; its first element is used. A negative tolerance
%                  drops nothing.
%
%   Output
%     MERGED       int32 array with the rows of STATISTIC and as many columns
%                  as its other dimensions hold together (the size of a
%                  matrix STATISTIC): the merged list, then -1, then zeros.
%
%   Errors (identifier: when)
%     tessard:nargin        not exactly 5 inputs ("5 inputs required.")
%     tessard:nargout       more than 1 output ("Too many output arguments")
%     tessard:notDouble     STATISTIC or THRESHOLD is not a real, non-sparse
%                           double array
%     tessard:notInt32      EXTREMA, BREAKPOINTS or TOLERANCE is not a real
%                           int32 array
%     tessard:empty         STATISTIC, THRESHOLD or TOLERANCE has no element
%     tessard:tooLarge      STATISTIC has more than 2147483647 elements
%     tessard:noTerminator  EXTREMA or BREAKPOINTS holds no -1
%     tessard:badEntry      an entry of EXTREMA is outside 0..N-1
%     tessard:noRoom        the merged list and its -1 need more than N
%                           elements
%
%   Example
%     statistic = [0 3 -0.5 -4 0.2 5 0.1 -2 0 1.5]';
%     extrema = int32([1 3 5 7 9 -1]');
%     tessard(statistic, extrema, int32([4 8 -1]), 2, int32(1))'
%     % 1 4 8 -1 0 0 0 0 0 0: 9 is too weak, 3 and 5 lie within 1 of 4
%     % and 7 within 1 of 8
%
%   See also VELMORA, QUORRIN.

% Checks of the built plug-in (test tessard, pkg test breakpoint).
%!test
%! % The example above: 9 is too weak, 3 and 5 lie within 1 of 4, 7 within 1 of 8.
%! statistic = [0 3 -0.5 -4 0.2 5 0.1 -2 0 1.5]';
%! merged = tessard (statistic, int32 ([1 3 5 7 9 -1]'), int32 ([4 8 -1]), 2, int32 (1));
%! assert (merged', int32 ([1 4 8 -1 0 0 0 0 0 0]));
%!error id=tessard:nargin tessard (1, int32 (-1), int32 (-1), 2)
%!error id=tessard:noTerminator tessard ([0 1]', int32 (1), int32 (-1), 2, int32 (1))
