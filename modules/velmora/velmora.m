%VELMORA  Step statistic of a sampled signal and the list of its extrema.
%   [STATISTIC, EXTREMA] = VELMORA(SIGNAL, WINDOW) compares, at every sample
%   position i, the mean of the WINDOW samples from i on with the mean of the
%   WINDOW samples before i, the signal mirrored at both ends, and scales the
%   difference by sqrt(WINDOW/2). A large positive value marks a step up whose
%   first sample is i, a large negative value a step down, a value near zero
%   a flat stretch. With noise of standard deviation sigma, the statistic of
%   a flat stretch has standard deviation sigma whatever the window.
%
%   [STATISTIC, EXTREMA] = VELMORA(SIGNAL, WINDOW, WEIGHTS) uses weighted
%   means, one weight per sample, and scales by sqrt(floor(WINDOW/2)).
%
%   Positions are 0-based: position p is SIGNAL(p+1).
%
%   Inputs
%     SIGNAL     real double array of any shape, read as one run of
%                N = numel(SIGNAL) samples in column order. An empty
%                SIGNAL gives two empty 0-by-1 results.
%     WINDOW     real double; its first element, truncated toward zero
%                (3.7 acts as 3), is the window length. A window longer
%                than N is no error: STATISTIC is then all zero and EXTREMA
%                holds only -1. A window of 0 gives NaN after element 1.
%     WEIGHTS    real double array with at least N elements; weight k
%                belongs to sample k.
%
%   Outputs
%     STATISTIC  N-by-1 double, whatever the shape of SIGNAL; STATISTIC(1)
%                is always 0.
%     EXTREMA    N-by-1 int32: the ascending 0-based positions of the
%                positive local maxima and the negative local minima of
%                STATISTIC (a flat top or bottom counts once, at its first
%                position), then -1, then zeros. It is the second input of
%                TESSARD.
%
%   Errors (identifier: when)
%     velmora:nargin     not 2 or 3 inputs ("2 or 3 inputs required.")
%     velmora:nargout    more than 2 outputs ("Too many output arguments")
%     velmora:notDouble  SIGNAL, WINDOW or WEIGHTS is not a real, non-sparse
%                        double array
%     velmora:empty      WINDOW has no element
%     velmora:window     WINDOW is NaN or infinite, or truncates to a value
%                        outside 0..2147483647
%     velmora:weights    WEIGHTS has fewer elements than SIGNAL
%     velmora:tooLarge   SIGNAL has more than 2147483647 elements
%
%   Example
%     x = [zeros(50, 1); ones(50, 1)] + 0.1 * randn(100, 1);
%     [statistic, extrema] = velmora(x, 10);
%     breakpoints = tessard(statistic, extrema, int32(-1), 2, int32(3));
%     breakpoints = quorrin(x, breakpoints);
%     breakpoints(1:find(breakpoints == -1))    % 50 and -1: x(51) starts the step
%
%   See also TESSARD, QUORRIN.

% Checks of the built plug-in (test velmora, pkg test breakpoint).
%!test
%! % A unit step: the statistic peaks at the first sample of the new level.
%! [statistic, extrema] = velmora ([0 0 0 1 1 1]', 2);
%! assert (statistic', [0 0 0.5 1 0.5 0]);
%! assert (extrema', int32 ([3 -1 0 0 0 0]));
%! % With weights: window 2 scales by sqrt(floor(2/2)) = 1 as well.
%! assert (velmora ([0 0 0 1 1 1]', 2, ones (6, 1)), statistic);
%!error id=velmora:nargin velmora (1)
%!error id=velmora:notDouble velmora (int8 ([1 2 3]), 2)
%!error id=velmora:weights velmora ([1 2 3], 2, [1 1])
