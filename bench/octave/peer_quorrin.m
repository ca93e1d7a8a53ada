function refined = peer_quorrin(signal, breakpoints)
% PEER_QUORRIN  The refinement in Octave: a loop over the breakpoints, each
% trying the splits one sample left, in place and one sample right, with
% vectorised sums over the two segments. Positions are 0-based.
x = signal(:);
count = numel(x);
refined = breakpoints(:);
for j = 1:numel(refined)
  b = refined(j);
  if j == 1
    first = 0;
  else
    first = refined(j - 1);
  end
  if j == numel(refined)
    last = count;
  else
    last = refined(j + 1);
  end
  best = 2147483647;
  shift = 0;
  for k = -1:1
    if (k == -1 && b - first == 1) || (k == 1 && last - b == 1)
      continue;
    end
    left = x(first + 1:b + k);
    right = x(b + k + 1:last);
    cost = sum((left - mean(left)) .^ 2) + sum((right - mean(right)) .^ 2);
    if cost < best
      best = cost;
      shift = k;
    end
  end
  refined(j) = b + shift;
end
end
