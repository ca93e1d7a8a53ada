function kinds = stepfit_bad_calls()
% STEPFIT_BAD_CALLS  The kinds of bad call to stepfit, for bad_calls.m: each
% kind takes a sample count N and returns the module, the requested output
% count, the arguments of one random call and the identifier it must raise.
% Every fault but a missing sample is found before the analysis starts; the
% missing sample lies in a trace whose analysis is the first to begin, so
% that no call analyses 200000 samples before it fails.
kinds = {@stepfit_nargin, @stepfit_nargout, @stepfit_not_double, @stepfit_lengths, ...
         @stepfit_weights, @stepfit_windows, @stepfit_settings, @stepfit_setting, ...
         @stepfit_missing_sample, @stepfit_cell};
end

% The N samples as a row cell array of 1 to 4 traces, each a column or a
% row at random (some may be empty).
function traces = random_cell(signal)
  n = numel(signal);
  traces = mat2cell(signal(:), diff([0, sort(randi([0 n], 1, randi([0 3]))), n]), 1)';
  for k = find(rand(size(traces)) < 0.5)
    traces{k} = traces{k}';
  end
end

% A valid call, to be spoilt by the kinds: 1 to 4 traces (some may be
% empty), weights or not, windows or not, a few valid settings.
function args = stepfit_args(n)
  lengths = [];
  if rand < 0.6
    cuts = sort(randi([0 n], 1, randi([0 3])));
    lengths = diff([0 cuts n]);
  end
  weights = [];
  if rand < 0.5
    weights = 0.1 + rand(n, 1);
  end
  windows = [];
  if rand < 0.5
    windows = randi([2 64], 1, randi(3));
  end
  settings = [];
  if rand < 0.5
    valid = {10 * rand, rand, pick([0 3 Inf]), randi(5), randi([0 1]), 0, randi([0 4])};
    settings = NaN(1, randi(7));
    for k = find(rand(size(settings)) < 0.5)
      settings(k) = valid{k};
    end
  end
  args = {random_signal(n), lengths, weights, windows, settings};
end

function [f, nout, args, id] = stepfit_nargin(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:nargin';
  args = with_count(stepfit_args(n), [0 1 2 3 4 6 7]);
end

function [f, nout, args, id] = stepfit_nargout(n)
  f = @stepfit; nout = randi([7 8]); args = stepfit_args(n); id = 'stepfit:nargout';
end

function [f, nout, args, id] = stepfit_not_double(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:notDouble';
  args = stepfit_args(n);
  k = randi(5);
  value = args{k};
  value(~isfinite(value)) = 0;  % not every class holds NaN and Inf
  args{k} = not_double(value);
  if k == 1 && iscell(args{1})
    args{1} = {args{1}};  % a cell array of doubles is a collection: one holding a cell is not
  end
end

% A cell array of traces, one of them not a real double vector, or with
% lengths or weights, which a cell array does not take.
function [f, nout, args, id] = stepfit_cell(n)
  f = @stepfit; nout = randi([0 6]);
  args = stepfit_args(n);
  traces = random_cell(args{1});
  args(2:3) = {[], []};
  full = find(cellfun('prodofsize', traces) > 0);
  k = full(randi(numel(full)));
  value = traces{k};
  switch randi(4)
    case 1
      value(~isfinite(value)) = 0;
      traces{k} = not_double(value);
      id = 'stepfit:notDouble';
    case 2
      if numel(value) == 1
        value = [value, value];
      end
      traces{k} = [value(:), value(:)];  % a matrix of two columns
      id = 'stepfit:notVector';
    case 3
      args{2} = cellfun('prodofsize', traces);
      id = 'stepfit:lengths';
    otherwise
      args{3} = 0.1 + rand(n, 1);
      id = 'stepfit:weights';
  end
  args{1} = traces;
end

function [f, nout, args, id] = stepfit_lengths(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:lengths';
  args = stepfit_args(n);
  lengths = [floor(n / 2), n - floor(n / 2)];
  if rand < 0.5
    % an element that is no whole number from 0
    lengths(randi(2)) = pick([-1, 0.5, NaN, Inf, -Inf, 2^31, n + 0.25]);
  else
    % whole numbers that do not add up to n
    lengths(randi(2)) += pick([-1, 1, randi(1000), -randi(floor(n / 2) + 1)]);
    lengths = abs(lengths);
    if sum(lengths) == n
      lengths(end + 1) = 1;
    end
  end
  args{2} = lengths;
end

function [f, nout, args, id] = stepfit_weights(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:weights';
  args = stepfit_args(n);
  if rand < 0.5
    % neither empty nor one per sample
    args{3} = rand(pick([1, n - 1, n + 1, 2 * n]), 1);
  else
    weights = 0.1 + rand(n, 1);
    weights(randi(n)) = pick([-1, -eps, NaN, Inf, -Inf]);
    args{3} = weights;
  end
end

function [f, nout, args, id] = stepfit_windows(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:windows';
  args = stepfit_args(n);
  windows = randi([2 64], 1, randi([1 3]));
  if rand < 0.2
    % a window of 1 with weights
    args{3} = 0.1 + rand(n, 1);
    windows(randi(numel(windows))) = 1;
  else
    windows(randi(numel(windows))) = pick([0, -1, 1.5, NaN, Inf, -Inf, 2^31]);
  end
  args{4} = windows;
end

function [f, nout, args, id] = stepfit_settings(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:settings';
  args = stepfit_args(n);
  args{5} = NaN(1, randi([8 12]));
end

% One setting out of its range, the others valid or NaN.
function [f, nout, args, id] = stepfit_setting(n)
  f = @stepfit; nout = randi([0 6]);
  names = {'penalty', 'noise', 'maxSteps', 'minSegment', 'outliers', 'missing', 'threads'};
  bad = {[-1, -Inf, Inf], [-0.5, -Inf, Inf], [-1, 2.5, -Inf, 2^31], [0, -3, 1.5, Inf, 2^31], ...
         [-1, 2, 0.5, Inf], [-1, 2, 0.5, Inf], [-1, 0.5, 1025, Inf]};
  k = randi(7);
  id = ['stepfit:' names{k}];
  args = stepfit_args(n);
  settings = NaN(1, max(k, randi(7)));
  settings(k) = pick(bad{k});
  args{5} = settings;
end

% A NaN or infinite sample with missing = 1, in the first trace.
function [f, nout, args, id] = stepfit_missing_sample(n)
  f = @stepfit; nout = randi([0 6]); id = 'stepfit:missingSample';
  args = stepfit_args(n);
  args{2} = [];
  if rand < 0.5
    first = randi(n);
    args{2} = [first, n - first];
  end
  first = n;
  if ~isempty(args{2})
    first = args{2}(1);
  end
  signal = args{1};
  signal(randi(first)) = pick([NaN, Inf, -Inf]);
  args{1} = signal;
  if rand < 0.3
    % the same traces as a cell array
    args{1} = mat2cell(signal(:), [first, n - first], 1);
    args(2:3) = {[], []};
  end
  settings = NaN(1, 6);
  settings(6) = 1;
  args{5} = settings;
end
