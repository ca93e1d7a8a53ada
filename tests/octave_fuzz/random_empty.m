function e = random_empty()
% RANDOM_EMPTY  An empty double array of a random shape.
e = zeros(pick([0 1 3]), 0);
if rand < 0.5
  e = e.';
end
end
