function kinds = quorrin_bad_calls()
% QUORRIN_BAD_CALLS  The kinds of bad call to quorrin, for bad_calls.m: each
% kind takes a sample count N and returns the module, the requested output
% count, the arguments of one random call and the identifier it must raise.
kinds = {@quorrin_nargin, @quorrin_nargout, @quorrin_not_double, @quorrin_empty, ...
         @quorrin_not_int32, @quorrin_no_terminator, @quorrin_bad_entry};
end

% A valid call, to be spoilt by the kinds.
function args = quorrin_args(n)
  args = {random_signal(n), random_list(1, n - 1, randi([0 n - 1]))};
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
