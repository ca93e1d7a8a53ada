function [refined, statistic, extrema, merged] = module_analysis(signal, s)
% MODULE_ANALYSIS  The three modules in a row, as settings S describe.
[statistic, extrema] = velmora(signal, s.window);
merged = tessard(statistic, extrema, int32(-1), s.threshold, s.tolerance);
refined = quorrin(signal, merged);
end
