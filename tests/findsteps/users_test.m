% Signals users sent in, each with what a careful reader sees in it: a small
% step in a long trace, a wild spike, short pulses, any scale and offset,
% huge weights, a missing sample, quantised values and a slow drift.

%!function first = bestSplit(x)
%!  % the first sample of the second part of the least-squares best split of x
%!  n = numel(x);
%!  c = cumsum(x);
%!  k = (1:n - 1)';
%!  [~, split] = max(c(k) .^ 2 ./ k + (c(end) - c(k)) .^ 2 ./ (n - k));
%!  first = split + 1;
%!endfunction

%!test
%! % a step of half a noise standard deviation in the middle of 10^5
%! % samples (about 79 standard errors): exactly one step, at the best
%! % single split of the squares; that lies within a few (sigma / step)^2 = 4
%! % samples of the truth
%! n = 1e5;
%! for seed = 1:3
%!   randn('state', seed);
%!   x = randn(n, 1) + 0.5 * ((1:n)' > 5e4);
%!   b = findsteps(x);
%!   assert(isequal(b, bestSplit(x)), 'seed %d: %s, not %d', seed, mat2str(b'), bestSplit(x));
%!   assert(abs(b - 50001) <= 40, 'seed %d: %d', seed, b);
%! end

%!test
%! % a spike of 10^6 in a two-level trace: one step near 101, the spike
%! % reported as an outlier and no level anywhere near it
%! for seed = 1:5
%!   randn('state', seed);
%!   x = [zeros(100, 1); 4 * ones(100, 1)] + randn(200, 1);
%!   x(150) = 1e6;
%!   [b, levels, info] = findsteps(x);
%!   assert(numel(b) == 1 && abs(b - 101) <= 2, 'seed %d: %s', seed, mat2str(b'));
%!   assert(info.outliers, 150);
%!   assert(max(abs(levels)) < 10, 'seed %d', seed);
%! end

%!test
%! % short pulses of 10 sigma: both edges exactly, on every noise draw
%! % width, first sample after the pulse
%! pulses = {2, 303; 4, 305};
%! for row = 1:rows(pulses)
%!   width = pulses{row, 1};
%!   for seed = 1:20
%!     randn('state', seed);
%!     x = [zeros(300, 1); 10 * ones(width, 1); zeros(300, 1)] + randn(600 + width, 1);
%!     b = findsteps(x);
%!     assert(isequal(b, [301; pulses{row, 2}]), 'width %d, seed %d: %s', width, seed, ...
%!            mat2str(b'));
%!   end
%! end
%! % noise-free, its noise given
%! assert(findsteps([zeros(4, 1); 10 * ones(4, 1); zeros(4, 1)], 'Noise', 0.1), [5; 9]);

%!test
%! % any amplitude from 1e-300 to 1e300, with offsets: the same breakpoints,
%! % levels and noise that scale along
%! randn('state', 3);
%! x = [zeros(100, 1); 3 * ones(80, 1); -2 * ones(120, 1)] + randn(300, 1);
%! [b0, levels0, info0] = findsteps(x);
%! assert(b0, [101; 181]);
%! for scale = [1e-300 1e-150 1e-8 1e8 1e150 1e300]
%!   for offset = [0 -7 1e6]
%!     [b, levels, info] = findsteps(scale * (x + offset));
%!     assert(isequal(b, b0), 'scale %g, offset %g: %s', scale, offset, mat2str(b'));
%!     assert(levels / scale - offset, levels0, 1e-6 * (1 + abs(offset)));
%!     assert(info.noise / scale, info0.noise, 1e-9);
%!   end
%! end
%! % a large offset on its own: raw ADC counts, say
%! assert(findsteps(x + 1e9), b0);
%! assert(findsteps(int32(round(100 * x) + 30000)), b0);

%!test
%! % weights of 1e308, and unequal weights scaled up to 1e308 or down to
%! % 1e-300: only their ratios matter, nothing overflows
%! randn('state', 3);
%! x = [zeros(100, 1); 3 * ones(80, 1); -2 * ones(120, 1)] + randn(300, 1);
%! [b0, ~, info0] = findsteps(x);
%! [b, ~, info] = findsteps(x, 'Weights', 1e308 * ones(300, 1));
%! assert(b, b0);
%! assert(info.noise, info0.noise, 1e-12);
%! rand('state', 4);
%! w = 0.5 + rand(300, 1);
%! [b1, levels1, info1] = findsteps(x, 'Weights', w);
%! for scale = [1e-300 1e307 1e308 / 1.5]
%!   [b, levels, info] = findsteps(x, 'Weights', scale * w);
%!   assert(isequal(b, b1), 'scale %g: %s', scale, mat2str(b'));
%!   assert(levels, levels1, 1e-12);
%!   assert(info.noise, info1.noise, 1e-12);
%! end

%!test
%! % one NaN sample is no error: positions in the original indexing, the
%! % level NaN there; also next to a step, at either end and as Inf
%! randn('state', 5);
%! x = [zeros(100, 1); 4 * ones(100, 1)] + randn(200, 1);
%! for at = [1 50 100 150 200]
%!   y = x;
%!   y(at) = NaN;
%!   [b, levels] = findsteps(y);
%!   assert(numel(b) == 1 && abs(b - 101) <= 2, 'NaN at %d: %s', at, mat2str(b'));
%!   assert(find(isnan(levels)), at);
%! end
%! y = x;
%! y(120) = -Inf;
%! [b, levels] = findsteps(y);
%! assert(numel(b) == 1 && abs(b - 101) <= 2);
%! assert(find(isnan(levels)), 120);

%!test
%! % quantised values (many equal neighbours): pure noise has no step and a
%! % sigma near that of the rounded noise; small steps of a unit are found
%! % where they are and no others
%! n = 5000;
%! steps = [1251; 2501; 3751];
%! for seed = 1:3
%!   randn('state', seed);
%!   noise = round(0.6 * randn(n, 1));
%!   assert(mean(diff(noise) == 0) > 0.35);
%!   [b, ~, info] = findsteps(noise);
%!   assert(isempty(b), 'seed %d: %d steps', seed, numel(b));
%!   assert(abs(info.noise / std(noise) - 1) < 0.25, 'seed %d: sigma %g', seed, info.noise);
%!   randn('state', seed);
%!   x = round(0.6 * randn(n, 1) + mod(sum((1:n)' >= steps', 2), 2));
%!   b = findsteps(x);
%!   assert(numel(b) == 3 && all(abs(b - steps) <= 20), 'seed %d: %s', seed, mat2str(b'));
%!   edges = [1; b; n + 1];
%!   for k = 1:3   % each at the best split between its neighbours (ties make it vary)
%!     assert(b(k), bestSplit(x(edges(k):edges(k + 2) - 1)) + edges(k) - 1);
%!   end
%! end

%!test
%! % a smooth trend, a linear drift of 3 sigma over 10^4 samples: no step
%! n = 1e4;
%! for seed = 1:3
%!   randn('state', seed);
%!   b = findsteps(randn(n, 1) + 3 * (1:n)' / n);
%!   assert(isempty(b), 'seed %d: %d steps', seed, numel(b));
%! end
