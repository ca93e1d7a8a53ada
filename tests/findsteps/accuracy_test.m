% Seeded synthetic traces with known steps: the steps that are at least four
% noise standard deviations high, between segments of 24 samples or more,
% are found with precision and recall of at least 0.95 within +-2 samples,
% well under a tenth of a sample off on average; pure noise gives no step.
% (The full scenario table is the accuracy suite's, tests/accuracy.)

%!test
%! % count, noise, step size [low high], dwell [low high], seeds
%! scenarios = {
%!   5000,  1,    [4 6],    [24 60],    1:3   % many short segments
%!   5000,  0.2,  [0.8 1.6], [24 200],  4:6   % small amplitudes
%!   5000,  3,    [12 60],  [30 100],   7:9   % loud noise, mixed sizes
%!   20000, 1,    [4 4],    [200 1000], 10:11 % weak steps, long dwell
%!   20000, 1,    [4 4],    [24 30],    12:13 % weak steps, shortest dwell
%!   300,   2,    [8 16],   [24 100],   14:18 % short traces
%! };
%! errorSum = 0; matchedSum = 0;
%! for row = 1:size(scenarios, 1)
%!   [count, noise, stepSize, dwell, seeds] = scenarios{row, :};
%!   [found, truth] = deal(cell(size(seeds)));
%!   for k = 1:numel(seeds)
%!     [x, truth{k}] = steptrace(count, 'Noise', noise, 'StepSize', stepSize / noise, ...
%!                               'Dwell', dwell, 'Seed', seeds(k));
%!     found{k} = findsteps(x);
%!   end
%!   score = scoresteps(found, truth);
%!   assert(score.precision >= 0.95, 'scenario %d: precision %.3f', row, score.precision);
%!   assert(score.recall >= 0.95, 'scenario %d: recall %.3f', row, score.recall);
%!   errorSum = errorSum + score.truePositives * score.meanError;
%!   matchedSum = matchedSum + score.truePositives;
%! end
%! assert(errorSum / matchedSum < 0.07, 'mean position error %.3f', errorSum / matchedSum);

%!test
%! % pure white noise, several lengths and levels: no step at all
%! for seed = 1:6
%!   count = [1e5 1e5 1e5 1e4 1e3 200](seed);
%!   randn('state', 100 + seed);
%!   x = 5 + seed * randn(count, 1);
%!   b = findsteps(x);
%!   assert(isempty(b), 'noise trace %d (%d samples): %d steps', seed, count, numel(b));
%! end
