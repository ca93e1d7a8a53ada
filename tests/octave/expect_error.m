function expect_error(module, args, nout, mnemonic)
% EXPECT_ERROR  Calls MODULE(ARGS{:}) asking for NOUT results and requires it
% to fail with identifier MODULE:MNEMONIC and a message, which Octave shows
% after the module's name ("MODULE: ..."). The exact texts of the messages
% are the gateway tests' own (tests/gateway).
fn = str2func(module);
failed = false;
try
  if nout == 0
    fn(args{:});
  else
    results = cell(1, nout);
    [results{:}] = fn(args{:});
  end
catch err
  failed = true;
end
call = sprintf('%s with %d inputs and %d outputs', module, numel(args), nout);
assert(failed, '%s raised no error; expected %s:%s', call, module, mnemonic);
assert(err.identifier, [module ':' mnemonic], call);
prefix = [module ': '];
assert(strncmp(err.message, prefix, numel(prefix)) && numel(err.message) > numel(prefix), ...
       '%s: the message "%s" is not "%s" and a text', call, err.message, prefix);
end
