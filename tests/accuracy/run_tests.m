% Runs every *_test.m beside this file and exits with 1 if any test fails.
% The yardstick plug-in (build/<preset>/accuracy) must be on the path.
here = fileparts(mfilename('fullpath'));
addpath(here);
addpath(fullfile(fileparts(here), 'support'));   % helpers shared by the suites
exit(run_test_folder(here) > 0);
