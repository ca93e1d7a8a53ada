% stepnoise: the noise and correlation of findsteps' analysis, for one trace
% and for collections, with findsteps' options; robust where the plain
% standard deviation is not; errors under its own name.

%!test
%! % one trace, with and without options: info.noise and info.correlation,
%! % bit for bit
%! [x, steps] = steptrace(3000, 'StepSize', [4 8], 'Dwell', [40 200], 'Noise', 0.5, ...
%!                        'NoiseType', 'ar1', 'Rho', 0.3, 'Seed', 51);
%! rand('state', 52);
%! w = 0.5 + rand(size(x));
%! for options = {{}, {'Weights', w, 'Penalty', 30}, {'MinSegment', 50, 'Windows', [4 16]}}
%!   [~, ~, info] = findsteps(x, options{1}{:});
%!   [sigma, correlation] = stepnoise(x, options{1}{:});
%!   assert(identical([sigma, correlation], [info.noise, info.correlation]));
%! end
%! assert(numel(steps) > 10 && std(x) > 5 * sigma);

%!test
%! % what it estimates: the noise about the levels, not the spread of the
%! % signal; the long-run factor of correlated noise
%! % noise type, its parameter, sigma, expected correlation factor
%! cases = {
%!   'white',    0,   0.5, 1
%!   'ar1',      0.5, 2,   3
%!   'studentt', 4,   1,   1
%! };
%! for k = 1:rows(cases)
%!   [type, parameter, noise, factor] = cases{k, :};
%!   options = {'NoiseType', type};
%!   if strcmp(type, 'ar1'), options(end + (1:2)) = {'Rho', parameter}; end
%!   if strcmp(type, 'studentt'), options(end + (1:2)) = {'Df', parameter}; end
%!   x = steptrace(2e4, 'StepSize', [4 8], 'Dwell', [100 400], 'Noise', noise, ...
%!                 options{:}, 'Seed', 53);
%!   [sigma, correlation] = stepnoise(x);
%!   assert(abs(sigma / noise - 1) < 0.1, '%s: sigma %g', type, sigma);
%!   assert(abs(correlation / factor - 1) < 0.25, '%s: correlation %g', type, correlation);
%! end

%!test
%! % a collection: one value per trace in the collection's shape, each that
%! % of the trace alone; an empty trace gives 0 and 1
%! randn('state', 54);
%! traces = {randn(300, 1), zeros(0, 1); 3 * randn(1, 500) + (1:500 > 250), [4; 5]};
%! [sigma, correlation] = stepnoise(traces, 'Threads', 2);
%! assert(size(sigma), [2 2]);
%! assert(size(correlation), [2 2]);
%! assert([sigma(1, 2), correlation(1, 2)], [0, 1]);
%! for k = [1 2 4]
%!   [s, c] = stepnoise(traces{k});
%!   assert(identical([sigma(k), correlation(k)], [s, c]), 'trace %d', k);
%! end
%! % the columns of a matrix; doubling a trace doubles its sigma exactly
%! assert(identical(stepnoise([traces{1}, traces{1} * 2]), [1 2] * sigma(1)));
%! assert(size(stepnoise({})), [0 0]);

%!test
%! % arguments, identifier: findsteps' errors under stepnoise's name
%! cases = {
%!   {},                               'stepnoise:nargin'
%!   {'abc'},                          'stepnoise:signal'
%!   {1:10, 'Bogus', 1},               'stepnoise:option'
%!   {1:10, 'Penalty', -1},            'stepnoise:penalty'
%!   {1:10, 'Weights', 1:9},           'stepnoise:weights'
%!   {[1 NaN 3], 'Missing', 'error'},  'stepnoise:missingSample'
%! };
%! expect_identifiers(@stepnoise, cases, 'findsteps');
