function [x, steps, levels] = steptrace(seed, count, noise, stepSize, dwell)
%STEPTRACE  Seeded synthetic trace: a random staircase plus white noise.
%   [X, STEPS, LEVELS] = STEPTRACE(SEED, COUNT, NOISE, STEPSIZE, DWELL) makes
%   COUNT samples whose level changes by a random sign times a size drawn
%   uniformly from STEPSIZE = [low high] after dwell times drawn uniformly
%   from the whole numbers DWELL = [low high]; then adds Gaussian noise of
%   standard deviation NOISE. STEPS holds the 1-based first sample of every
%   new level, LEVELS the noise-free trace.
  rand('state', seed);
  randn('state', seed);
  dwells = dwell(1) + floor(rand(ceil(count / dwell(1)) + 1, 1) * (dwell(2) - dwell(1) + 1));
  steps = 1 + cumsum(dwells);
  steps = steps(steps <= count - dwell(1) + 1);
  jumps = (stepSize(1) + rand(size(steps)) * (stepSize(2) - stepSize(1))) ...
          .* sign(rand(size(steps)) - 0.5);
  rise = zeros(count, 1);
  rise(steps) = jumps;
  levels = cumsum(rise);
  x = levels + noise * randn(count, 1);
end
