function check_uninstalled()
% CHECK_UNINSTALLED: pkg uninstall of breakpoint, in a session that has the
% package loaded, leaves none of its folders on the path or on disk and none
% of its functions callable, and no package in the list.
  pkg load breakpoint
  installed = pkg('list', 'breakpoint');
  packageFolder = installed{1}.dir;
  description = pkg('describe', '-verbose', 'breakpoint');
  functions = cellfun(@(category) category.functions, description{1}.provides, ...
                      'UniformOutput', false);
  functions = [functions{:}];
  assert(~isempty(functions));

  % -local as pkg install -local: as root, pkg would look in the global list.
  pkg uninstall -local breakpoint

  assert(isempty(pkg('list', 'breakpoint')), 'breakpoint is still in the package list');
  entries = strsplit(path(), pathsep());
  left = entries(strncmp(entries, packageFolder, numel(packageFolder)));
  assert(isempty(left), 'still on the path: %s', strjoin(left, ' '));
  for name = functions
    assert(isempty(which(name{1})) && exist(name{1}) == 0, '%s is still found: %s', ...
           name{1}, which(name{1}));
  end
  assert(~exist(packageFolder, 'dir'), '%s is still there', packageFolder);
  assert(isempty(dir(fullfile(fileparts(packageFolder), 'breakpoint-*'))), 'a package folder is left');
  printf('pkg uninstall breakpoint: %d functions gone from the path, no folder left\n', ...
         numel(functions));
end
