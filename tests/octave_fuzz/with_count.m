function args = with_count(args, counts)
% WITH_COUNT  ARGS cut down or padded with random columns to one of COUNTS
% inputs.
k = pick(counts);
extra = cell(1, max(0, k - numel(args)));
for j = 1:numel(extra)
  extra{j} = randn(randi(5), 1);
end
args = [args, extra];
args = args(1:k);
end
