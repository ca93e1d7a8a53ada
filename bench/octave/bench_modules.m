function bench_modules(sizes, csvFile)
% BENCH_MODULES  Times the modules against the vectorised peer in this one
% Octave process, stage by stage and end to end, for every size in SIZES,
% then the per-call cost of 10-sample calls against a module that does
% nothing. Prints a table and writes the figures to CSVFILE.
s = bench_settings();
out = fopen(csvFile, 'w');
fprintf(out, 'stage,samples,module_s,peer_s\n');
printf('%-8s %10s %14s %14s %8s\n', 'stage', 'samples', 'module (ms)', 'peer (ms)', 'speed-up');
for count = sizes
  signal = bench_signal(count, s.seed);
  [refined, statistic, extrema, merged] = module_analysis(signal, s);
  [~, peerStatistic, peerExtrema, peerMerged] = peer_analysis(signal, s);
  budget = 1;
  stages = {
    'velmora', @() velmora(signal, s.window), @() peer_velmora(signal, s.window);
    'tessard', @() tessard(statistic, extrema, int32(-1), s.threshold, s.tolerance), ...
               @() peer_tessard(peerStatistic, peerExtrema, zeros(0, 1), s.threshold, double(s.tolerance));
    'quorrin', @() quorrin(signal, merged), @() peer_quorrin(signal, peerMerged);
    'whole', @() module_analysis(signal, s), @() peer_analysis(signal, s)};
  for k = 1:rows(stages)
    moduleTime = median_time(stages{k, 2}, budget);
    peerTime = median_time(stages{k, 3}, budget);
    printf('%-8s %10d %14.3f %14.3f %7.1fx\n', stages{k, 1}, count, 1e3 * moduleTime, ...
           1e3 * peerTime, peerTime / moduleTime);
    fprintf(out, '%s,%d,%.9g,%.9g\n', stages{k, 1}, count, moduleTime, peerTime);
  end
end

% Per-call cost: the modules on 10 samples against the empty module given
% the same inputs, each called directly in a loop (the loop's own cost, a
% few percent, is in both figures).
x = [zeros(5, 1); ones(5, 1)] + 0.01 * (1:10)';
[st, ex] = velmora(x, 2);
mg = tessard(st, ex, int32(-1), 0.5, int32(1));
calls = 50000;
printf('\n%-8s %14s %14s %8s\n', 'call', 'module (us)', 'empty (us)', 'ratio');
fprintf(out, 'call,samples,module_s,empty_s\n');
names = {'velmora', 'tessard', 'quorrin'};
emptyTimes = zeros(size(names));
for k = 1:numel(names)
  moduleTime = call_time(names{k}, 'module', calls, x, st, ex, mg);
  emptyTime = call_time(names{k}, 'empty', calls, x, st, ex, mg);
  emptyTimes(k) = emptyTime;
  printf('%-8s %14.2f %14.2f %7.2fx\n', names{k}, 1e6 * moduleTime, 1e6 * emptyTime, moduleTime / emptyTime);
  fprintf(out, '%s,10,%.9g,%.9g\n', names{k}, moduleTime, emptyTime);
end
resultsTime = call_time('velmora', 'results', calls, x, st, ex, mg);
printf('(a module that only creates velmora''s two results: %.2f us)\n', 1e6 * resultsTime);
fprintf(out, 'results-only,10,%.9g,%.9g\n', resultsTime, emptyTimes(1));
fclose(out);
end
