function failed = run_test_folder(folder)
%RUN_TEST_FOLDER  Runs every *_test.m in FOLDER and counts what failed.
%   FAILED = RUN_TEST_FOLDER(FOLDER) runs each file's %!test blocks, prints
%   one line per file and returns the number of failed blocks, a file with
%   no block counting as one.
  files = dir(fullfile(folder, '*_test.m'));
  failed = 0;
  for k = 1:numel(files)
    [~, name] = fileparts(files(k).name);
    [passed, total] = test(name, 'quiet', stdout);
    printf('%-20s %d of %d passed\n', name, passed, total);
    failed = failed + (total - passed) + (total == 0);
  end
end
