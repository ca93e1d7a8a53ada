% Runs every *_test.m file of this folder against the modules in the folder
% named on the command line, and exits with status 1 if any test fails:
%   octave-cli -q -H tests/octave/run_tests.m build/release/mex
commandLine = argv();
if numel(commandLine) ~= 1
  fprintf(2, 'usage: octave-cli -q -H run_tests.m MODULE_FOLDER\n');
  exit(2);
end
moduleFolder = make_absolute_filename(commandLine{1});
here = fileparts(mfilename('fullpath'));
addpath(moduleFolder);
addpath(here);
for module = {'velmora', 'tessard', 'quorrin'}
  where = which(module{1});
  if ~strncmp(where, moduleFolder, numel(moduleFolder))
    fprintf(2, '%s is not built in %s (found: "%s")\n', module{1}, moduleFolder, where);
    exit(1);
  end
end

files = dir(fullfile(here, '*_test.m'));
failures = 0;
for k = 1:numel(files)
  [passed, total] = test(fullfile(here, files(k).name), 'quiet', stdout);
  printf('%-20s %d of %d passed\n', files(k).name, passed, total);
  failures += total - passed;
  if total == 0
    failures += 1;   % a file whose tests cannot even be read
  end
end
exit(failures > 0);
