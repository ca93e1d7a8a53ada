% The yardstick is the exact optimum: its pruned search gives the very
% breakpoints and cost of the plain O(N^2) recursion; yardstick.m leaves NaN
% out, keeps the original positions and scales with sigma.

%!test
%! % seeded small inputs of every kind, penalties from 0 to huge: the same
%! % breakpoints and the same cost, bit for bit
%! kinds = {
%!   @(n) randn(n, 1)                                   % white noise
%!   @(n) randn(n, 1) + 4 * (mod(floor((1:n)' / 17), 2))  % steps
%!   @(n) cumsum(randn(n, 1)) / 3                       % random walk
%!   @(n) round(randn(n, 1))                            % ties everywhere
%!   @(n) 1e3 + 1e-2 * randn(n, 1)                      % far from 0
%!   @(n) 2 * ones(n, 1)                                % constant
%!   @(n) [zeros(floor(n / 2), 1); ones(n - floor(n / 2), 1)]  % noise-free step
%! };
%! for seed = 1:140
%!   randn('state', seed);
%!   rand('state', seed);
%!   n = [1 2 3 1 + floor(rand() * 250)](1 + mod(seed, 4));
%!   x = kinds{1 + mod(seed, numel(kinds))}(n);
%!   penalty = [0, 0.5, 2 * log(n), 1e6](1 + mod(floor(seed / 7), 4));
%!   [b, cost] = optimal_partition(x, penalty);
%!   [b0, cost0] = brute_partition(x, penalty);
%!   assert(isequal(b, b0) && isequal(cost, cost0), 'seed %d: %s vs %s', seed, ...
%!          mat2str(b'), mat2str(b0'));
%! end

%!test
%! % the trivial cases: no penalty makes every sample its own segment, a
%! % huge one none; an empty signal has neither
%! x = [3; 1; 4; 1; 5];
%! assert(optimal_partition(x, 0), (2:5)');
%! assert(isempty(optimal_partition(x, 1e9)));
%! [b, cost] = optimal_partition(zeros(0, 1), 1);
%! assert(isempty(b) && cost == 0);

%!test
%! % yardstick: steps of 20 noise standard deviations found exactly; NaN
%! % samples left out, a step that starts in a gap placed on the first
%! % sample after it; the breakpoints do not change with the units
%! randn('state', 3);
%! x = [zeros(40, 1); 6 * ones(40, 1); zeros(40, 1)] + 0.3 * randn(120, 1);
%! assert(yardstick(x, 1), [41; 81]);
%! assert(yardstick(1e6 + 1e-3 * x, 1e-3), [41; 81]);
%! x(38:45) = NaN;
%! x(100) = Inf;
%! assert(yardstick(x, 1), [46; 81]);
%! assert(isempty(yardstick([NaN; 5; NaN], 1)));

%!test
%! % a white-noise trace of 10^5 samples with a step of 79 standard errors
%! % (0.5 sigma in the middle) gives exactly that one step, give or take
%! randn('state', 5);
%! x = randn(1e5, 1) + 0.5 * ((1:1e5)' > 5e4);
%! b = yardstick(x, 1);
%! assert(numel(b), 1);
%! assert(abs(b - 50001) < 200);

%!error <2 inputs> optimal_partition(1)
%!error id=optimal_partition:notFinite optimal_partition([1; NaN], 1)
%!error id=optimal_partition:penalty optimal_partition([1; 2], -1)
%!error id=optimal_partition:penalty optimal_partition([1; 2], Inf)
%!error id=optimal_partition:notDouble optimal_partition(single([1; 2]), 1)
