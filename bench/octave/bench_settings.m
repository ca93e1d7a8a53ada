function s = bench_settings()
% BENCH_SETTINGS  The analysis the benchmarks run: one window, one threshold
% (in noise standard deviations of the statistic), one tolerance, from an
% empty breakpoint list.
s.window = 20;
s.threshold = 5;
s.tolerance = int32(10);
s.seed = 42;
end
