function entries = list_entries(list)
% LIST_ENTRIES  The entries of a terminated int32 list, as a double column.
entries = double(list(1:find(list == -1, 1) - 1));
entries = entries(:);
end
