function signal = bench_signal(count, seed)
% BENCH_SIGNAL  COUNT samples of unit-variance noise on levels that change
% by 3 to 8 (either way) every 500 to 1500 samples, from a fixed SEED.
rand('state', seed);
randn('state', seed);
% More than enough steps; the positions past COUNT are dropped.
spacing = 500 + floor(1001 * rand(ceil(count / 500) + 1, 1));
steps = cumsum(spacing);
steps = steps(steps < count);
heights = (3 + 5 * rand(numel(steps), 1)) .* sign(rand(numel(steps), 1) - 0.5);
jumps = zeros(count, 1);
jumps(steps + 1) = heights;
signal = cumsum(jumps) + randn(count, 1);
end
