function [refined, statistic, extrema, merged] = peer_analysis(signal, s)
% PEER_ANALYSIS  The same analysis with the vectorised peers.
[statistic, extrema] = peer_velmora(signal, s.window);
merged = peer_tessard(statistic, extrema, zeros(0, 1), s.threshold, double(s.tolerance));
refined = peer_quorrin(signal, merged);
end
