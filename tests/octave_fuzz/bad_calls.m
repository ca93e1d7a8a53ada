% Makes thousands of random bad calls of every kind to every module in one
% Octave session, then checks that
%   - each call raised an error with exactly the identifier its fault calls
%     for, and a message;
%   - the session still computes an analysis bit for bit as before;
%   - the process did not grow (VmRSS) beyond a small allowance, although
%     some of the failing calls allocate large results before they fail.
% The kinds of bad call to module NAME are in NAME_bad_calls.m of this
% folder, which every module (modules/NAME/) must have. Exits with status 1
% on any failure:
%   octave-cli -q -H tests/octave_fuzz/bad_calls.m MODULE_FOLDER [CALLS [SEED]]
1;

% ---- running them ------------------------------------------------------

% How the call ended: '' when it returned, else the error's identifier.
function [id, message] = try_call(f, nout, args)
  id = ''; message = '';
  try
    if nout == 0
      f(args{:});
    else
      results = cell(1, nout);
      [results{:}] = f(args{:});
    end
    id = '(returned)';
  catch err
    id = err.identifier;
    message = err.message;
  end
end

function kb = resident_kb()
  status = fileread('/proc/self/status');
  kb = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end

function results = analysis(signal)
  [statistic, extrema] = velmora(signal, 8);
  merged = tessard(statistic, extrema, int32(-1), 0.5, int32(4));
  refined = quorrin(signal, merged);
  results = {statistic, extrema, merged, refined};
end

% ---- main --------------------------------------------------------------

commandLine = argv();
if numel(commandLine) < 1 || numel(commandLine) > 3
  fprintf(2, 'usage: octave-cli -q -H bad_calls.m MODULE_FOLDER [CALLS [SEED]]\n');
  exit(2);
end
addpath(make_absolute_filename(commandLine{1}));
here = fileparts(mfilename('fullpath'));
root = fileparts(fileparts(here));
addpath(here);
addpath(fullfile(root, 'tests', 'octave'));
calls = 6000;
seed = 1;
if numel(commandLine) >= 2, calls = str2double(commandLine{2}); end
if numel(commandLine) >= 3, seed = str2double(commandLine{3}); end
rand('twister', seed);
randn('state', seed);

failures = 0;
kinds = {};
modules = module_names(root);
for module = modules
  if ~exist(fullfile(here, [module{1} '_bad_calls.m']), 'file')
    fprintf(2, 'module %s has no kinds of bad call: tests/octave_fuzz/%s_bad_calls.m is missing\n', ...
            module{1}, module{1});
    failures += 1;
    continue;
  end
  own = feval([module{1} '_bad_calls']);
  if isempty(own)
    fprintf(2, 'module %s has no kinds of bad call in %s_bad_calls.m\n', module{1}, module{1});
    failures += 1;
  end
  kinds = [kinds, own];
end
if failures > 0
  exit(1);
end

staircase = cumsum([zeros(1, 300), 2 * ones(1, 1), zeros(1, 299), -3, zeros(1, 399)]).' + 0.2 * randn(1000, 1);
before = analysis(staircase);

% Warm-up: one call of each kind, so that what Octave allocates once is
% not counted as growth.
for k = 1:numel(kinds)
  [f, nout, args] = kinds{k}(10);
  try_call(f, nout, args);
end
residentBefore = resident_kb();

seen = zeros(1, numel(kinds));
for c = 1:calls
  k = randi(numel(kinds));
  % Mostly a few thousand samples at most; now and then a large one, so
  % that a result left behind by a failed call would show in memory.
  if rand < 0.05
    n = randi([50000 200000]);
  else
    n = randi([2 3000]);
  end
  [f, nout, args, expected] = kinds{k}(n);
  [id, message] = try_call(f, nout, args);
  seen(k) += 1;
  if ~strcmp(id, expected) || isempty(message)
    failures += 1;
    if failures <= 10
      fprintf(2, 'call %d (%s, %d samples, nargout %d): expected %s, got "%s": %s\n', ...
              c, func2str(kinds{k}), n, nout, expected, id, message);
    end
  end
end
residentAfter = resident_kb();

after = analysis(staircase);
if ~isequal(before, after)
  fprintf(2, 'the analysis gives other results after the bad calls\n');
  failures += 1;
end
[statistic, extrema] = velmora([0 0 0 1 1 1]', 2);
if ~isequal(statistic', [0 0 0.5 1 0.5 0]) || ~isequal(extrema', int32([3 -1 0 0 0 0])) ...
   || ~isequal(quorrin([0 0 0 1 1 1]', int32([2 -1]))', int32([3 -1 0 0 0 0]))
  fprintf(2, 'a known small analysis gives other results\n');
  failures += 1;
end

% Some growth is Octave's own (its caches, the last error); a leak of the
% large failed results would be hundreds of megabytes.
allowanceKb = 32 * 1024;
growthKb = residentAfter - residentBefore;
if growthKb > allowanceKb
  fprintf(2, 'resident memory grew by %d KiB (allowed %d KiB)\n', growthKb, allowanceKb);
  failures += 1;
end

printf('%d bad calls of %d kinds to %s (each %d to %d times), seed %d: %d failures\n', ...
       calls, numel(kinds), strjoin(modules, ', '), min(seen), max(seen), seed, failures);
printf('resident memory %d KiB before, %d KiB after (growth %d KiB)\n', ...
       residentBefore, residentAfter, growthKb);
exit(failures > 0);
