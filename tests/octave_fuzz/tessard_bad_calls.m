function kinds = tessard_bad_calls()
% TESSARD_BAD_CALLS  The kinds of bad call to tessard, for bad_calls.m: each
% kind takes a sample count N and returns the module, the requested output
% count, the arguments of one random call and the identifier it must raise.
kinds = {@tessard_nargin, @tessard_nargout, @tessard_not_double, @tessard_not_int32, ...
         @tessard_empty, @tessard_no_terminator, @tessard_bad_entry, @tessard_no_room};
end

% A valid call, to be spoilt by the kinds.
function args = tessard_args(n)
  args = {random_signal(n), random_list(0, n - 1, randi([0 n])), ...
          random_list(0, n - 1, randi([0 floor(n / 3)])), abs(randn), int32(randi([0 5]))};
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
