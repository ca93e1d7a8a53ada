% Every option overrides its default and reaches the stage it controls.

%!function [x, steps, b0, info0] = fixture()
%!  [x, steps] = steptrace(4000, 'StepSize', [4 12], 'Dwell', [30 200], 'Seed', 31);
%!  [b0, ~, info0] = findsteps(x);
%!endfunction

%!function [cost, breakpoints] = bestSteps(x, count)
%!  % the exact least-squares segmentation of x with COUNT steps, over every
%!  % position (the segment neighbourhood recursion)
%!  n = numel(x);
%!  c = [0; cumsum(x)]';
%!  c2 = [0; cumsum(x .^ 2)]';
%!  squares = @(s, e) (c2(e + 1) - c2(s)) - (c(e + 1) - c(s)) .^ 2 ./ (e - s + 1);
%!  best = squares(ones(1, n), 1:n);
%!  from = zeros(count, n);
%!  for k = 1:count
%!    next = inf(1, n);
%!    for e = k + 1:n
%!      s = k + 1:e;
%!      [next(e), at] = min(best(s - 1) + squares(s, e * ones(size(s))));
%!      from(k, e) = s(at);
%!    end
%!    best = next;
%!  end
%!  cost = best(n);
%!  breakpoints = zeros(count, 1);
%!  e = n;
%!  for k = count:-1:1
%!    breakpoints(k) = from(k, e);
%!    e = breakpoints(k) - 1;
%!  end
%!endfunction

%!test
%! % the default: windows 2, 4, 8, ... up to a quarter of the trace; the
%! % penalty 2 ln N + 3 + 40 / sqrt(N) decides whether there are steps, and
%! % where there are many (here), 2 ln N places them; every step of the
%! % seeded staircase
%! [x, steps, b0, info0] = fixture();
%! assert(info0.windows, 2 .^ (1:9)');
%! assert(info0.penalty, 2 * log(4000), 1e-12);
%! assert(b0, steps);
%! [b, ~, info] = findsteps(steptrace(4000, 'StepSize', 0, 'Seed', 31));
%! assert(isempty(b) && abs(info.penalty - (2 * log(4000) + 3 + 40 / sqrt(4000))) < 1e-12);

%!test
%! % Windows: only those given propose steps; one longer than the trace is
%! % skipped; names in any case
%! x = fixture();
%! [~, ~, info] = findsteps(x, 'windows', [10 20]);
%! assert(info.windows, [10; 20]);
%! assert(all(ismember(info.steps.window, [10 20])));
%! [~, ~, info] = findsteps(x, 'WINDOWS', [3 5000]);
%! assert(info.windows, 3);

%!test
%! % Penalty: reported, fewer steps as it grows, none above every gain;
%! % Threshold t is Penalty t^2, bit for bit
%! [x, ~, b0] = fixture();
%! counts = zeros(1, 5);
%! penalties = [1 4 20 400 1e7];
%! for k = 1:5
%!   [b, ~, info] = findsteps(x, 'Penalty', penalties(k));
%!   assert(info.penalty, penalties(k));
%!   counts(k) = numel(b);
%! end
%! assert(all(diff(counts) <= 0) && counts(1) > numel(b0) && counts(end) == 0);
%! [b1, l1, i1] = findsteps(x, 'Penalty', 49);
%! [b2, l2, i2] = findsteps(x, 'Threshold', 7);
%! assert(identical({b1, l1, i1}, {b2, l2, i2}));

%!test
%! % Noise replaces the estimate: the estimate itself reproduces the default,
%! % a larger one lets fewer steps through
%! [x, ~, b0, info0] = fixture();
%! assert(findsteps(x, 'Noise', info0.noise), b0);
%! [b, ~, info] = findsteps(x, 'Noise', 10);
%! assert(info.noise, 10);
%! assert(numel(b) < numel(b0));

%!test
%! % MaxSteps: at most that many, the best ones (here the least-squares
%! % optimum with that many steps); more than the default finds changes nothing
%! randn('state', 8);
%! x = repelem([0; 8; 2; 12; 3; 6], 50) + randn(300, 1);
%! assert(isempty(findsteps(x, 'MaxSteps', 0)));
%! for count = 1:4
%!   [~, best] = bestSteps(x, count);
%!   b = findsteps(x, 'MaxSteps', count);
%!   assert(isequal(b, best), 'MaxSteps %d: %s, not %s', count, mat2str(b'), mat2str(best'));
%! end
%! [x, ~, b0] = fixture();
%! assert(findsteps(x, 'maxsteps', numel(b0)), b0);
%! assert(findsteps(x, 'MaxSteps', Inf), b0);

%!test
%! % MinSegment makes every segment that long
%! [x, ~, b0] = fixture();
%! b = findsteps(x, 'MinSegment', 100);
%! assert(min(diff([1; b; numel(x) + 1])) >= 100);
%! assert(numel(b) < numel(b0) && numel(b) > 10);
%! assert(findsteps(x, 'MinSegment', 1), b0);

%!test
%! % Weights: equal ones change nothing; a weight of 0 leaves a sample out
%! [x, ~, b0] = fixture();
%! assert(findsteps(x, 'Weights', 3 * ones(size(x))), b0);
%! w = ones(size(x));
%! w(1000) = 0;
%! spiked = x;
%! spiked(1000) = 1e9;
%! [b, levels, info] = findsteps(spiked, 'Weights', w);
%! assert(b, b0);
%! assert(abs(levels(1000) - levels(999)) < 1e-9 || abs(levels(1000) - levels(1001)) < 1e-9);
%! assert(sum(info.segments.length), numel(x) - 1);

%!test
%! % Weights: inverse variances silence a burst of noise of 20 sigma; the
%! % step at its end may fall anywhere in it (its samples weigh next to
%! % nothing), but no other step comes from it
%! [~, steps, levels] = steptrace(4000, 'StepSize', [4 12], 'Dwell', [30 200], 'Seed', 31);
%! levels(1001:1300) = levels(1000);             % flat under the burst
%! steps = [steps(steps <= 1000); steps(steps > 1301)];
%! sd = ones(size(levels));
%! sd(1001:1300) = 20;
%! randn('state', 32);
%! noisy = levels + sd .* randn(size(levels));
%! inBurst = @(b) sum(b > 1001 & b <= 1301);
%! assert(inBurst(findsteps(noisy)) > 5);
%! [b, ~, info] = findsteps(noisy, 'Weights', 1 ./ sd .^ 2);
%! assert(inBurst(b) <= 1);
%! score = scoresteps(b(b <= 1001 | b > 1301), steps, 2);
%! assert(score.precision >= 0.95 && score.recall >= 0.95);
%! assert(abs(info.noise - 1 / sqrt(mean(1 ./ sd .^ 2))) < 0.1);

%!test
%! % Outliers: a spike is left out of the fit and reported by default; with
%! % 'segment' it becomes a segment of its own
%! randn('state', 2);
%! x = [zeros(100, 1); 4 * ones(100, 1)] + randn(200, 1);
%! x(150) = 1e6;
%! [b, levels, info] = findsteps(x);
%! assert(info.outliers, 150);
%! assert(b, 101);
%! assert(levels(150), levels(151));
%! [b, levels] = findsteps(x, 'OUTLIERS', 'segment');
%! assert(b, [101; 150; 151]);
%! assert(levels(150), 1e6);

%!test
%! % Missing: NaN and Inf samples are left out by default, an error with 'error'
%! x = fixture();
%! x([7 300]) = [NaN -Inf];
%! assert(numel(findsteps(x, 'Missing', 'omit')) > 10);
%! try
%!   findsteps(x, 'Missing', 'error');
%!   error('test:noError', 'no error');
%! catch err
%!   assert(err.identifier, 'findsteps:missingSample');
%! end

%!test
%! % SampleRate and Time: the segments and steps of info gain the time
%! % columns of steptable, bit for bit; the rest stays as it was
%! [x, ~, b0] = fixture();
%! [~, levels0, info0] = findsteps(x);
%! time = 3 + cumsum(0.001 + 0.0001 * mod((1:4000)', 5));
%! for units = {{'SampleRate', 250}, {'Time', time}}
%!   [b, levels, info] = findsteps(x, units{1}{:});
%!   table = steptable(b0, levels0, info0, units{1}{:});
%!   assert(identical(b, b0) && identical(levels, levels0));
%!   assert(identical(info.segments, table.segments));
%!   assert(identical(info.steps, table.steps));
%!   assert(identical(rmfield(info, {'segments', 'steps'}), rmfield(info0, {'segments', 'steps'})));
%! end
%! assert(isfield(info.segments, 'dwell') && isfield(info.steps, 'time'));
%! % one rate per trace of a collection, one time vector per trace
%! [~, ~, info] = findsteps({x, x(1:999)}, 'SampleRate', [250 10]);
%! assert(info(2).segments.stop(end), 99.9, 1e-12);
%! [~, ~, info] = findsteps({x, x(1:999)}, 'Time', {time, (1:999)'});
%! assert(info(2).steps.time, info(2).steps.position);
