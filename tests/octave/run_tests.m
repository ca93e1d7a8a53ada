% Runs every *_test.m file of this folder against the modules in the folder
% named on the command line, and exits with status 1 if any test fails:
%   octave-cli -q -H tests/octave/run_tests.m build/release/mex
% Every module (modules/NAME/) must be built in that folder and have its
% test file NAME_test.m here.
commandLine = argv();
if numel(commandLine) ~= 1
  fprintf(2, 'usage: octave-cli -q -H run_tests.m MODULE_FOLDER\n');
  exit(2);
end
moduleFolder = make_absolute_filename(commandLine{1});
here = fileparts(mfilename('fullpath'));
addpath(moduleFolder);
addpath(here);
failures = 0;
for module = module_names(fileparts(fileparts(here)))
  where = which(module{1});
  if ~strncmp(where, moduleFolder, numel(moduleFolder))
    fprintf(2, '%s is not built in %s (found: "%s")\n', module{1}, moduleFolder, where);
    failures += 1;
  end
  if ~exist(fullfile(here, [module{1} '_test.m']), 'file')
    fprintf(2, 'module %s has no Octave test: tests/octave/%s_test.m is missing\n', module{1}, module{1});
    failures += 1;
  end
end
if failures > 0
  exit(1);
end

files = dir(fullfile(here, '*_test.m'));
for k = 1:numel(files)
  [passed, total] = test(fullfile(here, files(k).name), 'quiet', stdout);
  printf('%-20s %d of %d passed\n', files(k).name, passed, total);
  failures += total - passed;
  if total == 0
    failures += 1;   % a file whose tests cannot even be read
  end
end
exit(failures > 0);
