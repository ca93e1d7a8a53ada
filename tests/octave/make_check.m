% Builds the modules with matlab/make.m into a temporary folder and checks
% the result: every module (modules/NAME/), without debug information, with
% its help file, and findsteps, is there; the pipeline tests pass with them;
% and, given the folder of another build of the modules, both builds give
% the same bits:
%   octave-cli -q -H tests/octave/make_check.m [REFERENCE_MODULE_FOLDER]
% (make_errors_test.m checks what make.m refuses.)
commandLine = argv();
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
modules = module_names(root);
confirm_recursive_rmdir(false);

built = tempname();
removeBuilt = onCleanup(@() rmdir(built, 's'));
addpath(fullfile(root, 'matlab'));
make(built);
rmpath(fullfile(root, 'matlab'));
addpath(built);

for k = 1:numel(modules)
  plugIn = fullfile(built, [modules{k} '.mex']);
  assert(which(modules{k}), plugIn);
  % An ELF file names its sections in its string table: no .debug_info.
  assert(isempty(strfind(fileread(plugIn), '.debug_info')), '%s holds debug information', plugIn);
  printf('%s: %d bytes\n', plugIn, dir(plugIn).bytes);
  text = help(modules{k});
  assert(~isempty(strfind(text, [modules{k} ':nargin'])), 'help %s lacks its errors', modules{k});
end
assert(which('findsteps'), fullfile(built, 'findsteps.m'));
[passed, total] = test(fullfile(here, 'pipeline_test.m'), 'quiet', stdout);
assert(total > 0 && passed == total, 'pipeline tests with the modules of make.m failed');
expect_error('tessard', {1, int32(-1), int32(-1), 2}, 1, 'nargin');

if numel(commandLine) == 1
  % The other build's modules under other file names, so both can be loaded.
  reference = tempname();
  mkdir(reference);
  removeReference = onCleanup(@() rmdir(reference, 's'));
  for k = 1:numel(modules)
    copyfile(fullfile(commandLine{1}, [modules{k} '.mex']), ...
             fullfile(reference, [modules{k} '_reference.mex']));
  end
  addpath(reference);
  bits = @(x) typecast(x(:), 'uint64');
  [signal, truth] = staircase();
  weights = 1 + 0.5 * sin((1:numel(signal))' / 7);
  for window = [1 2 5 16 63]
    [s, e] = velmora(signal, window);
    [sr, er] = velmora_reference(signal, window);
    assert(bits(s), bits(sr));
    assert(e, er);
    [s, e] = velmora(signal, window, weights);
    [sr, er] = velmora_reference(signal, window, weights);
    assert(bits(s), bits(sr));
    assert(e, er);
    merged = tessard(s, e, int32([truth -1]), 0.1, int32(2));
    assert(merged, tessard_reference(s, e, int32([truth -1]), 0.1, int32(2)));
    assert(quorrin(signal, merged), quorrin_reference(signal, merged));
  end
  % stepfit: the staircase and its reverse as a collection, with and
  % without weights.
  for w = {[], [weights; weights]}
    inputs = {[signal; flipud(signal)], [numel(signal) numel(signal)], w{1}, [], [3 NaN NaN 2]};
    [tables{1:6}] = stepfit(inputs{:});
    [other{1:6}] = stepfit_reference(inputs{:});
    assert(cellfun(bits, tables, 'UniformOutput', false), cellfun(bits, other, 'UniformOutput', false));
  end
  printf('modules of make.m and of %s agree\n', commandLine{1});
end
printf('make.m check passed\n');
