% Makes thousands of random bad calls of every kind to velmora, tessard and
% quorrin in one Octave session, then checks that
%   - each call raised an error with exactly the identifier its fault calls
%     for, and a message;
%   - the session still computes an analysis bit for bit as before;
%   - the process did not grow (VmRSS) beyond a small allowance, although
%     some of the failing calls allocate large results before they fail.
% Exits with status 1 on any failure:
%   octave-cli -q -H tests/octave_fuzz/bad_calls.m MODULE_FOLDER [CALLS [SEED]]
1;

% ---- random inputs ------------------------------------------------------

function n = pick(values)
  n = values(randi(numel(values)));
end

% A signal of n samples as a column, a row or a matrix.
function x = random_signal(n)
  x = cumsum(randn(n, 1) .* (rand(n, 1) < 0.05)) + 0.1 * randn(n, 1);
  switch randi(3)
    case 2
      x = x.';
    case 3
      d = divisors_of(n);
      x = reshape(x, d, n / d);
  end
end

function d = divisors_of(n)
  all = 1:n;
  all = all(mod(n, all) == 0);
  d = pick(all);
end

% A terminated list of k distinct ascending entries from low to high.
function list = random_list(low, high, k)
  k = min(k, high - low + 1);
  entries = sort(randperm(high - low + 1, k)) + low - 1;
  list = int32([entries, -1, zeros(1, randi([0 3]))]);
  if rand < 0.5
    list = list.';
  end
end

% The same values as any class but a real double array.
function y = not_double(x)
  switch randi(11)
    case 1, y = single(x);
    case 2, y = int32(x);
    case 3, y = int64(x);
    case 4, y = uint8(abs(x));
    case 5, y = logical(x ~= 0);
    case 6, y = char(65 + mod(round(abs(x)), 26));
    case 7, y = complex(x, ones(size(x)));
    case 8, y = sparse(double(x(:)));
    case 9, y = {x};
    case 10, y = struct('value', x);
    otherwise, y = int16(x);
  end
end

% The same values as any class but a real int32 array.
function y = not_int32(x)
  switch randi(10)
    case 1, y = double(x);
    case 2, y = single(x);
    case 3, y = int64(x);
    case 4, y = uint32(abs(x));
    case 5, y = int16(x);
    case 6, y = logical(x ~= 0);
    case 7, y = complex(double(x), ones(size(x)));
    case 8, y = sparse(double(x(:)));
    case 9, y = {x};
    otherwise, y = char(65 + mod(abs(double(x)), 26));
  end
end

% The list with `value` put in before its k-th element, by default before a
% random one of its entries or its terminator.
function list = insert_entry(list, value, k)
  if nargin < 3
    k = randi(find(list == -1, 1));
  end
  list = list(:);
  list = [list(1:k - 1); value; list(k:end)];
end

function e = random_empty()
  e = zeros(pick([0 1 3]), 0);
  if rand < 0.5
    e = e.';
  end
end

function args = with_count(args, counts)
  k = pick(counts);
  extra = cell(1, max(0, k - numel(args)));
  for j = 1:numel(extra)
    extra{j} = randn(randi(5), 1);
  end
  args = [args, extra];
  args = args(1:k);
end

% ---- valid calls, to be spoilt by the generators ------------------------

function args = velmora_args(n)
  args = {random_signal(n), randi([1 max(1, floor(n / 2))]) + rand};
  if rand < 0.5
    args{3} = rand(n + randi([0 2]), 1);
  end
end

function args = tessard_args(n)
  args = {random_signal(n), random_list(0, n - 1, randi([0 n])), ...
          random_list(0, n - 1, randi([0 floor(n / 3)])), abs(randn), int32(randi([0 5]))};
end

function args = quorrin_args(n)
  args = {random_signal(n), random_list(1, n - 1, randi([0 n - 1]))};
end

% ---- the kinds of bad call ----------------------------------------------
% Each returns the module, the requested output count, the arguments and
% the identifier the call must raise.

function [f, nout, args, id] = velmora_nargin(n)
  f = @velmora; nout = randi([0 3]); id = 'velmora:nargin';
  args = with_count(velmora_args(n), [0 1 4 5 6 7]);
end

function [f, nout, args, id] = velmora_nargout(n)
  f = @velmora; nout = 3; args = velmora_args(n); id = 'velmora:nargout';
end

function [f, nout, args, id] = velmora_not_double(n)
  f = @velmora; nout = randi([0 2]); id = 'velmora:notDouble';
  args = velmora_args(n);
  k = randi(numel(args));
  args{k} = not_double(args{k});
end

function [f, nout, args, id] = velmora_empty_window(n)
  f = @velmora; nout = randi([0 2]); id = 'velmora:empty';
  args = velmora_args(n);
  args{2} = random_empty();
end

function [f, nout, args, id] = velmora_bad_window(n)
  f = @velmora; nout = randi([0 2]); id = 'velmora:window';
  args = velmora_args(n);
  args{2} = [pick([NaN, Inf, -Inf, -1, -7.5, 2^31, 1e300, -2^40]), 1 + rand(1, randi([0 2]))];
end

function [f, nout, args, id] = velmora_short_weights(n)
  f = @velmora; nout = randi([0 2]); id = 'velmora:weights';
  args = velmora_args(n);
  args{3} = rand(randi([0 n - 1]), 1);
end

function [f, nout, args, id] = tessard_nargin(n)
  f = @tessard; nout = randi([0 3]); id = 'tessard:nargin';
  args = with_count(tessard_args(n), [0 1 2 3 4 6 7]);
end

function [f, nout, args, id] = tessard_nargout(n)
  f = @tessard; nout = randi([2 3]); args = tessard_args(n); id = 'tessard:nargout';
end

function [f, nout, args, id] = tessard_not_double(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:notDouble';
  args = tessard_args(n);
  k = pick([1 4]);
  args{k} = not_double(args{k});
end

function [f, nout, args, id] = tessard_not_int32(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:notInt32';
  args = tessard_args(n);
  k = pick([2 3 5]);
  args{k} = not_int32(args{k});
end

function [f, nout, args, id] = tessard_empty(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:empty';
  args = tessard_args(n);
  k = pick([1 4 5]);
  if k == 5
    args{k} = int32(random_empty());
  else
    args{k} = random_empty();
  end
end

function [f, nout, args, id] = tessard_no_terminator(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:noTerminator';
  args = tessard_args(n);
  k = pick([2 3]);
  list = args{k};
  list(list == -1) = randi([0 n - 1]);
  args{k} = list;
end

function [f, nout, args, id] = tessard_bad_entry(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:badEntry';
  args = tessard_args(n);
  bad = pick([n, n + randi(100), -2, -randi([2 1000]), intmax('int32'), intmin('int32')]);
  args{2} = insert_entry(args{2}, bad);
end

function [f, nout, args, id] = tessard_no_room(n)
  f = @tessard; nout = randi([0 1]); id = 'tessard:noRoom';
  % Breakpoints and kept extrema that cover every position need n + 1
  % slots; the result and the private copy of the extrema exist before the
  % call fails. Mostly large, so that either left behind would show.
  if rand < 0.8
    n = randi([100000 200000]);
  end
  args = tessard_args(n);
  cut = randi([floor(n / 2) n]);
  args{2} = int32([0:cut - 1, -1]);
  args{3} = int32([cut:n - 1, -1]);
  args{4} = -Inf;
  args{5} = int32(-1);
end

function [f, nout, args, id] = quorrin_nargin(n)
  f = @quorrin; nout = randi([0 3]); id = 'quorrin:nargin';
  args = with_count(quorrin_args(n), [0 1 3 4 5 6 7]);
end

function [f, nout, args, id] = quorrin_nargout(n)
  f = @quorrin; nout = randi([2 3]); args = quorrin_args(n); id = 'quorrin:nargout';
end

function [f, nout, args, id] = quorrin_not_double(n)
  f = @quorrin; nout = randi([0 1]); id = 'quorrin:notDouble';
  args = quorrin_args(n);
  args{1} = not_double(args{1});
end

function [f, nout, args, id] = quorrin_empty(n)
  f = @quorrin; nout = randi([0 1]); id = 'quorrin:empty';
  args = {random_empty(), int32(-1)};
end

function [f, nout, args, id] = quorrin_not_int32(n)
  f = @quorrin; nout = randi([0 1]); id = 'quorrin:notInt32';
  args = quorrin_args(n);
  args{2} = not_int32(args{2});
end

function [f, nout, args, id] = quorrin_no_terminator(n)
  f = @quorrin; nout = randi([0 1]); id = 'quorrin:noTerminator';
  args = quorrin_args(n);
  list = args{2};
  list(list == -1) = randi([1 n - 1]);
  args{2} = list;
end

function [f, nout, args, id] = quorrin_bad_entry(n)
  f = @quorrin; nout = randi([0 1]); id = 'quorrin:badEntry';
  args = quorrin_args(n);
  list = args{2};
  entries = find(list == -1, 1) - 1;
  if entries > 0 && rand < 0.5
    % repeated or descending: one more copy of an entry, or one less than it
    k = randi(entries);
    args{2} = insert_entry(list, list(k) - randi([0 1]), k + 1);
  else
    args{2} = insert_entry(list, pick([0, n, n + randi(100), -2, intmin('int32'), intmax('int32')]));
  end
end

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
calls = 6000;
seed = 1;
if numel(commandLine) >= 2, calls = str2double(commandLine{2}); end
if numel(commandLine) >= 3, seed = str2double(commandLine{3}); end
rand('twister', seed);
randn('state', seed);

kinds = {@velmora_nargin, @velmora_nargout, @velmora_not_double, @velmora_empty_window, ...
         @velmora_bad_window, @velmora_short_weights, ...
         @tessard_nargin, @tessard_nargout, @tessard_not_double, @tessard_not_int32, ...
         @tessard_empty, @tessard_no_terminator, @tessard_bad_entry, @tessard_no_room, ...
         @quorrin_nargin, @quorrin_nargout, @quorrin_not_double, @quorrin_empty, ...
         @quorrin_not_int32, @quorrin_no_terminator, @quorrin_bad_entry};

staircase = cumsum([zeros(1, 300), 2 * ones(1, 1), zeros(1, 299), -3, zeros(1, 399)]).' + 0.2 * randn(1000, 1);
before = analysis(staircase);

% Warm-up: one call of each kind, so that what Octave allocates once is
% not counted as growth.
for k = 1:numel(kinds)
  [f, nout, args] = kinds{k}(10);
  try_call(f, nout, args);
end
residentBefore = resident_kb();

failures = 0;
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

printf('%d bad calls of %d kinds (each %d to %d times), seed %d: %d failures\n', ...
       calls, numel(kinds), min(seen), max(seen), seed, failures);
printf('resident memory %d KiB before, %d KiB after (growth %d KiB)\n', ...
       residentBefore, residentAfter, growthKb);
exit(failures > 0);
