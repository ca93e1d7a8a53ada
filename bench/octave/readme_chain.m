function refined = readme_chain(x, sigma, s)
% README_CHAIN  The module chain of the README's ten-line analysis: velmora
% and tessard at each of S.chainWindows (threshold S.chainThreshold * SIGMA,
% tolerance the window), each merging into the list of the last, then
% quorrin.
breakpoints = int32(-1);
for window = s.chainWindows
  [statistic, extrema] = velmora(x, window);
  breakpoints = tessard(statistic, extrema, breakpoints, s.chainThreshold * sigma, int32(window));
end
refined = quorrin(x, breakpoints);
end
