function names = module_names(root)
% MODULE_NAMES  The modules of the toolbox below the folder ROOT: the names
% of the folders ROOT/modules/NAME, each holding its gateway NAME.cpp and its
% help file NAME.m, as a sorted cell row. A folder without either is an
% error that names it.
listing = dir(fullfile(root, 'modules'));
listing = listing([listing.isdir] & ~ismember({listing.name}, {'.', '..'}));
names = sort({listing.name});
for k = 1:numel(names)
  folder = fullfile(root, 'modules', names{k});
  if ~exist(fullfile(folder, [names{k} '.cpp']), 'file') || ~exist(fullfile(folder, [names{k} '.m']), 'file')
    error('tests:module', 'modules/%s/ lacks %s.cpp or %s.m', names{k}, names{k}, names{k});
  end
end
if isempty(names)
  error('tests:module', 'no module folder under %s', fullfile(root, 'modules'));
end
end
