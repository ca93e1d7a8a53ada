function [x, steps] = findsteps_trace(count, s, seed)
% FINDSTEPS_TRACE  The benchmark trace of COUNT samples (FINDSTEPS_SETTINGS
% S; SEED defaults to S.seed) and its true steps.
if nargin < 3
  seed = s.seed;
end
[x, steps] = steptrace(count, 'Dwell', [s.dwell s.dwell], 'StepSize', s.stepSize, ...
                       'Noise', s.sigma, 'Seed', seed);
end
