function list = random_list(low, high, k)
% RANDOM_LIST  A terminated list of K distinct ascending entries from LOW to
% HIGH, with zeros after the -1 and as a row or a column at random.
k = min(k, high - low + 1);
entries = sort(randperm(high - low + 1, k)) + low - 1;
list = int32([entries, -1, zeros(1, randi([0 3]))]);
if rand < 0.5
  list = list.';
end
end
