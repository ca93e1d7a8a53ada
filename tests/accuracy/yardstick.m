function [breakpoints, cost] = yardstick(signal, sigma)
%YARDSTICK  The exact optimal penalised segmentation that findsteps is measured against.
%   BREAKPOINTS = YARDSTICK(SIGNAL, SIGMA) minimises, over every possible
%   set of steps, the sum of squared deviations of SIGNAL from its segment
%   means plus 2 * SIGMA^2 * log(N) per step (N samples, SIGMA the true noise
%   standard deviation): optimal partitioning with the L2 cost, exact, with
%   functional pruning (optimal_partition). BREAKPOINTS are 1-based first
%   samples of new levels, as findsteps returns them. NaN and infinite
%   samples are left out; N counts the others, and a step that starts on a
%   left-out sample is placed on the first sample after it.
%
%   [BREAKPOINTS, COST] = YARDSTICK(...) also returns the minimum (squared
%   deviations plus penalties, in the units of SIGNAL squared).
  x = double(signal(:));
  observed = find(isfinite(x));
  count = numel(observed);
  if count < 2
    breakpoints = zeros(0, 1);
    cost = 0;
    return;
  end
  % In units of the noise about the mean, the prefix sums stay small.
  y = (x(observed) - mean(x(observed))) / sigma;
  [starts, cost] = optimal_partition(y, 2 * log(count));
  breakpoints = observed(starts);
  breakpoints = breakpoints(:);
  cost = cost * sigma ^ 2;
end
