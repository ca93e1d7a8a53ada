function [statistic, extrema] = peer_velmora(signal, window)
% PEER_VELMORA  The step statistic and its extrema in vectorised Octave, as
% a user without native code would write them: window sums as differences
% of one cumulative sum over the mirror-padded signal, extrema by logical
% indexing over runs of equal values. Positions are 0-based.
x = signal(:);
count = numel(x);
n = window;
padded = [flipud(x(1:n)); x; flipud(x(end - n + 1:end))];
c = [0; cumsum(padded)];
i = (0:count - 1)';
% Sample j of the signal is padded(j + n + 1); c(k + 1) sums padded(1:k).
rightSum = c(i + 2 * n + 1) - c(i + n + 1);
leftSum = c(i + n + 1) - c(i + 1);
statistic = (rightSum - leftSum) / sqrt(2 * n);
statistic(1) = 0;

% A run of equal values is one candidate at its first position; the first
% and the last run are never reported.
first = [true; diff(statistic) ~= 0];
values = statistic(first);
positions = find(first) - 1;
inner = 2:numel(values) - 1;
v = values(inner);
before = values(inner - 1);
after = values(inner + 1);
top = v > 0 & before < v & after < v;
bottom = v < 0 & before > v & after > v;
extrema = positions(inner(top | bottom));
end
