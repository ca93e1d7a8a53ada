function s = findsteps_settings()
% FINDSTEPS_SETTINGS  The workloads of scripts/bench-findsteps: one trace
% with a step every DWELL samples (steps of STEPSIZE noise standard
% deviations, up or down at random, white noise of s.d. SIGMA, seeded), the
% README's module chain on it, and a collection of such traces.
s.sizes = [1e6 1e7];
s.dwell = 100;
s.stepSize = 4;
s.sigma = 1;
s.seed = 1;
% The chain of the README's ten-line analysis, with sigma known.
s.chainWindows = [6 24];
s.chainThreshold = 5;      % times sigma
% findsteps' constrained modes.
s.maxStepsShare = 0.5;     % MaxSteps: this share of the true count
s.minSegment = 50;
% Collections: TRACES traces of SAMPLES samples, seeds 1..TRACES.
s.traces = 1000;
s.samples = 1e4;
s.threads = [1 2 4 8];     % and the default (every core)
end
