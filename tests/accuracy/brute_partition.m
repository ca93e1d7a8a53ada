function [breakpoints, cost] = brute_partition(x, penalty)
%BRUTE_PARTITION  Optimal partitioning without pruning: O(N^2), for tests.
%   [BREAKPOINTS, COST] = BRUTE_PARTITION(X, PENALTY) evaluates, for every
%   end t, F(t) = min over tau < t of F(tau) + PENALTY + C(tau+1..t) with
%   F(0) = -PENALTY and C the sum of squared deviations from the segment
%   mean, from prefix sums, in the same order of operations as
%   optimal_partition, the first tau on ties. BREAKPOINTS are the 1-based
%   first samples of the segments after the first; COST is F(N).
  x = x(:);
  n = numel(x);
  s = [0; cumsum(x)];
  q = [0; cumsum(x .* x)];
  best = zeros(n + 1, 1);
  best(1) = -penalty;
  last = zeros(n + 1, 1);
  for t = 1:n
    tau = (0:t - 1)';
    d = s(t + 1) - s(tau + 1);
    v = (best(tau + 1) + penalty) + ((q(t + 1) - q(tau + 1)) - d .* d ./ (t - tau));
    [best(t + 1), at] = min(v);
    last(t + 1) = tau(at);
  end
  breakpoints = zeros(0, 1);
  t = last(n + 1);
  while t > 0
    breakpoints = [t + 1; breakpoints]; %#ok<AGROW>
    t = last(t + 1);
  end
  cost = best(n + 1);
end
