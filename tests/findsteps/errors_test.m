% Every argument a user can pass is checked, with a findsteps: identifier.

%!test
%! x = [zeros(20, 1); ones(20, 1)];
%! w = ones(40, 1);
%! % arguments, identifier
%! cases = {
%!   {},                                   'findsteps:nargin'
%!   {'abc'},                              'findsteps:signal'
%!   {{1, 2}},                             'findsteps:signal'
%!   {[1 2; 3 4]},                         'findsteps:signal'
%!   {[]},                                 'findsteps:signal'
%!   {[1 NaN 2]},                          'findsteps:signal'
%!   {[1 Inf 2]},                          'findsteps:signal'
%!   {[1 2i 3]},                           'findsteps:signal'
%!   {sparse(x)},                          'findsteps:signal'
%!   {x, 'Windows'},                       'findsteps:option'
%!   {x, 3, 4},                            'findsteps:option'
%!   {x, 'Bogus', 1},                      'findsteps:option'
%!   {x, 'Windows', 0},                    'findsteps:windows'
%!   {x, 'Windows', 2.5},                  'findsteps:windows'
%!   {x, 'Windows', 41},                   'findsteps:windows'
%!   {x, 'Windows', []},                   'findsteps:windows'
%!   {x, 'Windows', 'a'},                  'findsteps:windows'
%!   {x, 'Windows', 1, 'Weights', w},      'findsteps:windows'
%!   {x, 'Threshold', -1},                 'findsteps:threshold'
%!   {x, 'Threshold', NaN},                'findsteps:threshold'
%!   {x, 'Threshold', [1 2 3]},            'findsteps:threshold'
%!   {x, 'Tolerance', -1},                 'findsteps:tolerance'
%!   {x, 'Tolerance', 1.5},                'findsteps:tolerance'
%!   {x, 'Tolerance', [1 2 3]},            'findsteps:tolerance'
%!   {x, 'Weights', w(1:end - 1)},         'findsteps:weights'
%!   {x, 'Weights', [0; w(2:end)]},        'findsteps:weights'
%!   {x, 'Weights', [NaN; w(2:end)]},      'findsteps:weights'
%!   {x, 'Weights', num2cell(w)},          'findsteps:weights'
%!   {x, 'MaxSteps', -1},                  'findsteps:maxSteps'
%!   {x, 'MaxSteps', [1 2]},               'findsteps:maxSteps'
%!   {x, 'MinSegment', 0},                 'findsteps:minSegment'
%!   {x, 'MinSegment', NaN},               'findsteps:minSegment'
%!   {x, 'Noise', 0},                      'findsteps:noise'
%!   {x, 'Noise', [1 2]},                  'findsteps:noise'
%! };
%! for k = 1:size(cases, 1)
%!   try
%!     findsteps(cases{k, 1}{:});
%!     error('case %d did not fail', k);
%!   catch err
%!     assert(strcmp(err.identifier, cases{k, 2}), 'case %d: %s (%s)', k, ...
%!            err.identifier, err.message);
%!   end
%! end

%!error <name-value pairs> findsteps(1:10, 'Windows')
%!error <one weight per sample \(40\)> findsteps(1:40, 'Weights', 1:39)
%!error <'Windows' must be a vector of whole numbers from 1 to 40> findsteps(1:40, 'Windows', 50)
