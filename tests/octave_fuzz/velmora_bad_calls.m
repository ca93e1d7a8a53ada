function kinds = velmora_bad_calls()
% VELMORA_BAD_CALLS  The kinds of bad call to velmora, for bad_calls.m: each
% kind takes a sample count N and returns the module, the requested output
% count, the arguments of one random call and the identifier it must raise.
kinds = {@velmora_nargin, @velmora_nargout, @velmora_not_double, @velmora_empty_window, ...
         @velmora_bad_window, @velmora_short_weights};
end

% A valid call, to be spoilt by the kinds.
function args = velmora_args(n)
  args = {random_signal(n), randi([1 max(1, floor(n / 2))]) + rand};
  if rand < 0.5
    args{3} = rand(n + randi([0 2]), 1);
  end
end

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
