function list = insert_entry(list, value, k)
% INSERT_ENTRY  The list with VALUE put in before its K-th element, by
% default before a random one of its entries or its terminator.
if nargin < 3
  k = randi(find(list == -1, 1));
end
list = list(:);
list = [list(1:k - 1); value; list(k:end)];
end
