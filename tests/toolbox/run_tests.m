% Runs every *_test.m beside this file and exits with 1 if any test fails.
% The toolbox functions and the modules must be on the path.
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(fullfile(fileparts(here), 'support'));   % helpers shared by the suites
files = dir(fullfile(here, '*_test.m'));
failed = 0;
for k = 1:numel(files)
  [~, name] = fileparts(files(k).name);
  [passed, total] = test(name, 'quiet', stdout);
  printf('%-20s %d of %d passed\n', name, passed, total);
  failed = failed + (total - passed) + (total == 0);
end
exit(failed > 0);
