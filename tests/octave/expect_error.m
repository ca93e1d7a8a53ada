function expect_error(module, args, nout, mnemonic, text)
% EXPECT_ERROR  Calls MODULE(ARGS{:}) asking for NOUT results and requires it
% to fail with identifier MODULE:MNEMONIC and message TEXT. Octave puts the
% module's name in front of the message of an error raised by a MEX file.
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
assert(err.message, [module ': ' text], call);
end
