% Every option overrides its default and reaches the stage it controls.

%!function [x, steps, b0, info0] = fixture()
%!  [x, steps] = steptrace(4000, 'StepSize', [4 12], 'Dwell', [30 200], 'Seed', 31);
%!  [b0, ~, info0] = findsteps(x);
%!endfunction

%!test
%! % Windows run in the order given; Threshold and Tolerance per window
%! x = fixture();
%! [~, ~, info] = findsteps(x, 'windows', [10 20], 'THRESHOLD', [7 9], 'Tolerance', 3);
%! assert(info.windows, [10; 20]);
%! assert(info.thresholds, [7; 9]);
%! assert(info.tolerances, [3; 3]);
%! assert(all(ismember(info.steps.window, [10 20])));

%!test
%! % a threshold above every statistic value leaves nothing to find
%! assert(isempty(findsteps(fixture(), 'Threshold', 1e6)));

%!test
%! % a tolerance as long as the signal lets no later window add a breakpoint
%! [x, ~, ~, info0] = fixture();
%! [~, ~, info] = findsteps(x, 'Tolerance', numel(x));
%! assert(all(info.steps.window == 64));
%! assert(any(info0.steps.window ~= 64));

%!test
%! % Noise replaces the estimate: the estimate itself reproduces the default,
%! % a larger one lets fewer steps through
%! [x, ~, b0, info0] = fixture();
%! assert(findsteps(x, 'Noise', info0.noise), b0);
%! [b, ~, info] = findsteps(x, 'Noise', 10);
%! assert(info.noise, 10);
%! assert(numel(b) < numel(b0));

%!test
%! % MaxSteps keeps that many, MinSegment makes every segment that long
%! [x, ~, b0] = fixture();
%! for limit = [0 5]
%!   assert(numel(findsteps(x, 'MaxSteps', limit)), limit);
%! end
%! assert(findsteps(x, 'MaxSteps', numel(b0)), b0);
%! b = findsteps(x, 'MinSegment', 100);
%! assert(min(diff([1; b; numel(x) + 1])) >= 100);
%! assert(numel(b) < numel(b0) && numel(b) > 0);

%!test
%! % Weights: equal ones change nothing; tiny ones silence a burst of noise
%! [x, ~, b0] = fixture();
%! assert(findsteps(x, 'Weights', 3 * ones(size(x))), b0);
%! [~, steps, levels] = steptrace(4000, 'StepSize', [4 12], 'Dwell', [30 200], 'Seed', 31);
%! levels(1001:1300) = levels(1000);             % flat under the burst
%! steps = [steps(steps <= 1000); 1301; steps(steps > 1301)];
%! sd = ones(size(levels));
%! sd(1001:1300) = 20;
%! randn('state', 32);
%! noisy = levels + sd .* randn(size(levels));
%! inBurst = @(b) sum(b > 1001 & b < 1301);
%! assert(inBurst(findsteps(noisy)) > 5);
%! [b, ~, info] = findsteps(noisy, 'Weights', 1 ./ sd .^ 2);
%! assert(inBurst(b), 0);
%! score = scoresteps(b, steps, 2);
%! assert(score.precision >= 0.95 && score.recall >= 0.95);
%! assert(abs(info.noise - 1 / sqrt(mean(1 ./ sd .^ 2))) < 0.1);
