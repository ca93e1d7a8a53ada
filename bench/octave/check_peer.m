function check_peer(sizes)
% CHECK_PEER  Fails unless the vectorised peer finds the very breakpoints of
% the modules on the benchmark signals of every size in SIZES. Its statistic
% is formed differently (a cumulative sum), so it differs by rounding; the
% stages before the refinement are compared and reported too.
s = bench_settings();
for count = sizes
  signal = bench_signal(count, s.seed);
  [refined, statistic, extrema, merged] = module_analysis(signal, s);
  [peerRefined, peerStatistic, peerExtrema, peerMerged] = peer_analysis(signal, s);
  gap = max(abs(statistic - peerStatistic));
  sameExtrema = isequal(list_entries(extrema), peerExtrema);
  sameMerged = isequal(list_entries(merged), peerMerged);
  sameRefined = isequal(list_entries(refined), peerRefined);
  printf('%9d samples: %d breakpoints; statistic within %.1e; extrema %s, merged %s, refined %s\n', ...
         count, numel(peerRefined), gap, same(sameExtrema), same(sameMerged), same(sameRefined));
  if ~sameRefined || isempty(peerRefined) && count >= 10000
    error('check_peer:differs', 'the peer and the modules disagree at %d samples', count);
  end
end
end

function word = same(equal)
if equal
  word = 'same';
else
  word = 'DIFFERENT';
end
end
