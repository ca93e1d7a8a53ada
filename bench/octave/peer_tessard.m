function merged = peer_tessard(statistic, extrema, breakpoints, threshold, tolerance)
% PEER_TESSARD  The threshold filter and the tolerance merge in vectorised
% Octave: candidates whose statistic reaches THRESHOLD in magnitude, kept
% when farther than TOLERANCE from every breakpoint, merged in order. All
% lists are ascending vectors of 0-based positions.
value = statistic(extrema + 1);
passed = extrema(value >= threshold | value <= -threshold);
if isempty(breakpoints)
  merged = passed;
  return;
end
% The breakpoints just below and just above each candidate.
b = breakpoints(:);
below = lookup(b, passed);
farBelow = below == 0;
farBelow(~farBelow) = passed(~farBelow) - b(below(~farBelow)) > tolerance;
farAbove = below == numel(b);
farAbove(~farAbove) = b(below(~farAbove) + 1) - passed(~farAbove) > tolerance;
merged = sort([b; passed(farBelow & farAbove)]);
end
