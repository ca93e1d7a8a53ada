% Every argument a user can pass is checked, with a findsteps: identifier,
% and the table below raises every identifier that the help of findsteps
% lists (the help is the one list of them).

%!function ids = helpIdentifiers()
%!  % the identifiers of the help's "Errors" paragraph
%!  text = help('findsteps');
%!  part = regexp(text, 'Errors \(identifier: when\)([\s\S]*?)\n\s*\n', 'tokens', 'once');
%!  ids = unique(regexp(part{1}, 'findsteps:\w+', 'match'));
%!endfunction

%!test
%! x = [zeros(20, 1); ones(20, 1)];
%! w = ones(40, 1);
%! % arguments, identifier
%! cases = {
%!   {},                                        'findsteps:nargin'
%!   {'abc'},                                   'findsteps:signal'
%!   {[]},                                      'findsteps:signal'
%!   {zeros(1, 0)},                             'findsteps:signal'
%!   {ones(2, 2, 2)},                           'findsteps:signal'
%!   {[1 2i 3]},                                'findsteps:signal'
%!   {sparse(x)},                               'findsteps:signal'
%!   {{x, 'a'}},                                'findsteps:signal'
%!   {{x, ones(2)}},                            'findsteps:signal'
%!   {{x, {x}}},                                'findsteps:signal'
%!   {{x, [1 2i 3]}},                           'findsteps:signal'
%!   {{sparse(x), x}},                          'findsteps:signal'
%!   {{x, sparse(x > 0)}},                      'findsteps:signal'
%!   {repmat({zeros(1e6, 1)}, 1, 2148)},        'findsteps:tooLarge'   % one array, 2148 times
%!   {x, 'Windows'},                            'findsteps:option'
%!   {x, 3, 4},                                 'findsteps:option'
%!   {x, {'Windows'}, 4},                       'findsteps:option'
%!   {x, 'Bogus', 1},                           'findsteps:option'
%!   {x, 'Tolerance', 2},                       'findsteps:option'
%!   {x, 'Windows', 0},                         'findsteps:windows'
%!   {x, 'Windows', 2.5},                       'findsteps:windows'
%!   {x, 'Windows', Inf},                       'findsteps:windows'
%!   {x, 'Windows', NaN},                       'findsteps:windows'
%!   {x, 'Windows', []},                        'findsteps:windows'
%!   {x, 'Windows', 'a'},                       'findsteps:windows'
%!   {x, 'Windows', 1, 'Weights', w},           'findsteps:windows'
%!   {x, 'Penalty', -1},                        'findsteps:penalty'
%!   {x, 'Penalty', Inf},                       'findsteps:penalty'
%!   {x, 'Penalty', NaN},                       'findsteps:penalty'
%!   {x, 'Penalty', [1 2]},                     'findsteps:penalty'
%!   {x, 'Threshold', Inf},                     'findsteps:penalty'
%!   {x, 'Threshold', 'a'},                     'findsteps:penalty'
%!   {x, 'Weights', w(1:end - 1)},              'findsteps:weights'
%!   {x, 'Weights', -w},                        'findsteps:weights'
%!   {x, 'Weights', [Inf; w(2:end)]},           'findsteps:weights'
%!   {x, 'Weights', [NaN; w(2:end)]},           'findsteps:weights'
%!   {x, 'Weights', num2cell(w)},               'findsteps:weights'
%!   {{x, x}, 'Weights', [w; w]},               'findsteps:weights'
%!   {x, 'MaxSteps', -1},                       'findsteps:maxSteps'
%!   {x, 'MaxSteps', 1.5},                      'findsteps:maxSteps'
%!   {x, 'MaxSteps', [1 2]},                    'findsteps:maxSteps'
%!   {x, 'MinSegment', 0},                      'findsteps:minSegment'
%!   {x, 'MinSegment', 2.5},                    'findsteps:minSegment'
%!   {x, 'MinSegment', Inf},                    'findsteps:minSegment'
%!   {x, 'Noise', 0},                           'findsteps:noise'
%!   {x, 'Noise', -1},                          'findsteps:noise'
%!   {x, 'Noise', Inf},                         'findsteps:noise'
%!   {x, 'Noise', [1 2]},                       'findsteps:noise'
%!   {x, 'Outliers', 'drop'},                   'findsteps:outliers'
%!   {x, 'Outliers', 1},                        'findsteps:outliers'
%!   {x, 'Missing', 'skip'},                    'findsteps:missing'
%!   {x, 'Threads', -1},                        'findsteps:threads'
%!   {x, 'Threads', 1.5},                       'findsteps:threads'
%!   {x, 'Threads', Inf},                       'findsteps:threads'
%!   {[x; NaN], 'Missing', 'error'},            'findsteps:missingSample'
%!   {{x, [1 Inf 2]}, 'Missing', 'error'},      'findsteps:missingSample'
%!   {x, 'SampleRate', 0},                      'findsteps:sampleRate'
%!   {x, 'SampleRate', 'a'},                    'findsteps:sampleRate'
%!   {{x, x}, 'SampleRate', [1 2 3]},           'findsteps:sampleRate'
%!   {x, 'Time', 1:39},                         'findsteps:time'
%!   {x, 'Time', 40:-1:1},                      'findsteps:time'
%!   {{x, x(1:30)}, 'Time', 1:40},              'findsteps:time'
%!   {x, 'SampleRate', 1, 'Time', 1:40},        'findsteps:timeUnits'
%! };
%! expect_identifiers(@findsteps, cases);
%! listed = helpIdentifiers();
%! assert(numel(listed) >= 10);
%! missing = setdiff(listed, cases(:, 2));
%! assert(isempty(missing), 'no case raises %s', strjoin(missing, ', '));
%! unlisted = setdiff(cases(:, 2), listed);
%! assert(isempty(unlisted), 'the help does not list %s', strjoin(unlisted, ', '));

%!test
%! % the messages say what is wrong and where
%! x = [zeros(20, 1); ones(20, 1)];
%! cases = {
%!   {x, 'Windows'},                               'name-value pairs'
%!   {x, 'Tolerance', 2},                          'Tolerance'
%!   {{x, 'a'}},                                   'trace 2'
%!   {{x, x, [1 NaN]}, 'Missing', 'error'},       'trace 3'
%!   {x, 'Penalty', -1},                           'penalty'
%! };
%! for k = 1:rows(cases)
%!   try
%!     findsteps(cases{k, 1}{:});
%!     error('test:noError', 'case %d raised no error', k);
%!   catch err
%!     assert(~isempty(strfind(err.message, cases{k, 2})), 'case %d: %s', k, err.message);
%!     assert(isempty(strfind(err.message, 'stepfit')), 'case %d: %s', k, err.message);
%!   end
%! end
