function expect_identifiers(fn, cases, unwanted)
%EXPECT_IDENTIFIERS  Every case of a table must raise its error identifier.
%   EXPECT_IDENTIFIERS(FN, CASES) calls FN(CASES{k, 1}{:}) for every row k
%   and requires that it raises an error whose identifier is CASES{k, 2}.
%   EXPECT_IDENTIFIERS(FN, CASES, UNWANTED) also requires that no message
%   contains the text UNWANTED.
  for k = 1:rows(cases)
    try
      fn(cases{k, 1}{:});
      error('test:noError', 'case %d raised no error', k);
    catch err
      assert(strcmp(err.identifier, cases{k, 2}), 'case %d: %s (%s)', k, err.identifier, ...
             err.message);
      if nargin > 2
        assert(isempty(strfind(err.message, unwanted)), 'case %d: %s', k, err.message);
      end
    end
  end
end
