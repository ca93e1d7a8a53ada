% Runs the first code block of README.md as a new user pastes it: in a
% fresh octave-cli started in the project's root, after the release build,
% with nothing on the path. Then checks that it used the modules of
% build/release/mex (the modules and stepnoise) and found the two steps of
% its seeded signal.
%   octave-cli -q -H tests/toolbox/readme_block.m      (from the root)
readme_text = fileread('README.md');
readme_block = regexp(readme_text, '```\w*\n([\s\S]*?)\n```', 'tokens', 'once');
if isempty(readme_block)
  fprintf(2, 'README.md has no code block\n');
  exit(1);
end
readme_block = readme_block{1};
try
  evalc(readme_block);
catch readme_error
  fprintf(2, 'README block failed: %s\n%s\n', readme_error.message, readme_block);
  exit(1);
end
readme_modules = make_absolute_filename(fullfile('build', 'release', 'mex'));
readme_checks = {
  strncmp(which('velmora'), readme_modules, numel(readme_modules)), ...
      'velmora comes from build/release/mex'
  strncmp(which('stepnoise'), readme_modules, numel(readme_modules)), ...
      'stepnoise comes from build/release/mex'
  isscalar(sigma) && abs(sigma - 0.5) < 0.05, 'sigma is about the noise, 0.5'
  isa(steps, 'double') && iscolumn(steps), 'steps is a double column'
  numel(steps) == 2 && all(abs(steps - [401; 701]) <= 1), ...
      'steps are the true ones, 401 and 701, give or take one'
};
for k = 1:rows(readme_checks)
  if ~readme_checks{k, 1}
    fprintf(2, 'README block: not true that %s\n', readme_checks{k, 2});
    exit(1);
  end
end
printf('README block ran as written: steps %d and %d\n', steps);
