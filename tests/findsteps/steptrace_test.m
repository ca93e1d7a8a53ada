% steptrace: the truth it returns is the trace it makes, every option does
% what its help says, a seed reproduces a trace and leaves the caller's
% random sequence alone, and bad calls raise their identifiers.

%!test
%! % the staircase: steps ascending, segment lengths within the dwell range
%! % (the last at least the shortest), step sizes within their range, the
%! % levels changing exactly there, the noise about them of sigma 1
%! for dwell = {[30 60], 25}
%!   [x, steps, levels] = steptrace(2e4, 'Dwell', dwell{1}, 'StepSize', [2 5], 'Seed', 4);
%!   range = dwell{1}([1 end]) .* [1, 1 + isscalar(dwell{1})];
%!   lengths = diff([1; steps; 2e4 + 1]);
%!   assert(iscolumn(steps) && all(diff(steps) > 0));
%!   assert(all(lengths(1:end - 1) >= range(1) & lengths(1:end - 1) <= range(2)));
%!   assert(lengths(end) >= range(1));
%!   assert(find(diff(levels) ~= 0) + 1, steps);
%!   jumps = abs(diff(levels));
%!   jumps = jumps(jumps > 0);
%!   assert(all(jumps >= 2 - 1e-12 & jumps <= 5 + 1e-12));
%!   assert(any(diff(levels) > 0) && any(diff(levels) < 0));
%!   assert(abs(std(x - levels) - 1) < 0.02);
%! end

%!test
%! % a seed gives the same trace every time and restores the caller's states;
%! % another seed gives another trace
%! rand('state', 11);
%! randn('state', 12);
%! [x, steps] = steptrace(500, 'Seed', 7);
%! after = [rand(), randn()];
%! rand('state', 11);
%! randn('state', 12);
%! assert(steptrace(500, 'Seed', 7), x);
%! assert([rand(), randn()], after);
%! [y, other] = steptrace(500, 'Seed', 8);
%! assert(~isequal(y, x) && ~isequal(other, steps));

%!test
%! % the step-free version (StepSize 0 or Dwell Inf) has no steps and the
%! % very same noise and troubles
%! troubles = {'Drift', 2, 'Swing', [1 300], 'Outliers', [0.02 8], 'Gaps', [0.05 4], ...
%!             'NoiseType', 'ar1', 'Rho', 0.3};
%! [x, steps, levels] = steptrace(3000, troubles{:}, 'Seed', 5);
%! assert(numel(steps) > 10);
%! for free = {{'StepSize', 0}, {'Dwell', Inf}}
%!   [x0, steps0, levels0] = steptrace(3000, troubles{:}, free{1}{:}, 'Seed', 5);
%!   assert(isempty(steps0) && iscolumn(steps0));
%!   assert(x0 - levels0, x - levels, 1e-12);
%! end

%!test
%! % pulses: baseline 0, each pulse WIDTH wide after SPACING samples, one
%! % more stretch of baseline at the end
%! [~, steps, levels] = steptrace(40, 'Pulses', [3 7], 'StepSize', 6, 'Seed', 1);
%! assert(steps, [8; 11; 18; 21; 28; 31]);
%! assert(levels(steps(1:2:end)), 6 * ones(3, 1));
%! assert(sum(levels ~= 0), 9);

%!test
%! % noise models keep the standard deviation sigma: AR(1) with its lag-1
%! % correlation, Student-t with its heavy tails; sigma scales them
%! n = 2e5;
%! x = steptrace(n, 'StepSize', 0, 'NoiseType', 'ar1', 'Rho', 0.6, 'Seed', 2);
%! r = corrcoef(x(1:end - 1), x(2:end));
%! assert(abs(std(x) - 1) < 0.02 && abs(r(1, 2) - 0.6) < 0.01);
%! for df = [3 5]
%!   x = steptrace(n, 'StepSize', 0, 'NoiseType', 'studentt', 'Df', df, 'Seed', 3);
%!   assert(abs(std(x) - 1) < 0.05);
%!   assert(mean(abs(x) > 4) > 10 * 6.3e-5);   % far more than Gaussian tails
%! end
%! assert(steptrace(100, 'Noise', 2, 'Seed', 9), 2 * steptrace(100, 'Seed', 9));

%!test
%! % drift and swing are part of the levels; Offset and Scale apply to all
%! [~, ~, levels] = steptrace(1001, 'StepSize', 0, 'Drift', 3, 'Seed', 1);
%! assert(levels, 3 * (0:1000)' / 1000, 1e-12);
%! [~, ~, levels] = steptrace(4000, 'StepSize', 0, 'Swing', [2 400], 'Seed', 1);
%! assert(max(abs(levels)) <= 2 && max(levels) > 1.99 && min(levels) < -1.99);
%! assert(levels(1:3600), levels(401:4000), 1e-12);
%! [x, ~, levels] = steptrace(300, 'Seed', 6);
%! [y, ~, scaledLevels] = steptrace(300, 'Offset', 1e4, 'Scale', 1e-3, 'Seed', 6);
%! assert(y, 1e4 + 1e-3 * x);
%! assert(scaledLevels, 1e4 + 1e-3 * levels);

%!test
%! % outliers: that many isolated samples moved by exactly the amplitude
%! % (the same noise: the steps are drawn after the outliers)
%! [x, ~, levels] = steptrace(1000, 'Seed', 3);
%! [y, ~, levelsWithOutliers] = steptrace(1000, 'Outliers', [0.2 7], 'Seed', 3);
%! moved = (y - levelsWithOutliers) - (x - levels);
%! at = find(abs(moved) > 1e-9);
%! assert(numel(at), 200);
%! assert(all(diff(at) >= 2));
%! assert(abs(moved(at)), 7 * ones(200, 1), 1e-12);
%! assert(any(moved(at) > 0) && any(moved(at) < 0));
%! half = steptrace(9, 'Outliers', [0.5 1], 'StepSize', 0, 'Seed', 1) ...
%!        - steptrace(9, 'StepSize', 0, 'Seed', 1);
%! assert(find(half ~= 0)', 1:2:9);   % as many as fit, alternating

%!test
%! % quantised values are multiples of Q (before Offset and Scale); gaps are
%! % NaN runs of the given total, apart from each other, the rest untouched
%! x = steptrace(5000, 'Quantise', 1.5, 'Seed', 8);
%! assert(all(x / 1.5 == round(x / 1.5)));
%! assert(mean(diff(x) == 0) > 0.3);
%! y = steptrace(5000, 'Quantise', 1.5, 'Offset', 2, 'Scale', 3, 'Seed', 8);
%! assert(y, 2 + 3 * x);
%! [x, ~, levels] = steptrace(5000, 'Seed', 8);
%! [y, ~, levelsWithGaps] = steptrace(5000, 'Gaps', [0.1 6], 'Seed', 8);
%! missing = isnan(y);
%! assert(sum(missing), 500);
%! assert(y(~missing) - levelsWithGaps(~missing), x(~missing) - levels(~missing), 1e-12);
%! assert(all(isfinite(levelsWithGaps)));
%! runs = sum(diff([0; missing]) == 1);
%! assert(runs > 50 && runs < 150);   % runs of mean length 6
%! % more runs than places between observed samples: the excess is merged
%! missing = isnan(steptrace(4, 'Gaps', [0.75 1], 'Seed', 1));
%! assert(sum(missing) == 3 && sum(diff([0; missing]) == 1) == 2);

%!test
%! % short and empty traces
%! [x, steps, levels] = steptrace(0);
%! assert(size(x), [0 1]);
%! assert(size(steps), [0 1]);
%! assert(size(levels), [0 1]);
%! [x, steps] = steptrace(5, 'Dwell', 10, 'Seed', 1);
%! assert(size(x), [5 1]);
%! assert(isempty(steps));

%!error <N \(input 1\)> steptrace()
%!test
%! bad = {
%!   'steptrace:count',     {-1}
%!   'steptrace:count',     {2.5}
%!   'steptrace:count',     {[3 4]}
%!   'steptrace:option',    {10, 'Dwell'}
%!   'steptrace:option',    {10, 'Colour', 1}
%!   'steptrace:option',    {10, 3, 1}
%!   'steptrace:option',    {10, 'Dwell', 5, 'Pulses', [2 5]}
%!   'steptrace:dwell',     {10, 'Dwell', 0}
%!   'steptrace:dwell',     {10, 'Dwell', [20 10]}
%!   'steptrace:dwell',     {10, 'Dwell', 2.5}
%!   'steptrace:stepSize',  {10, 'StepSize', -1}
%!   'steptrace:stepSize',  {10, 'StepSize', [3 2]}
%!   'steptrace:stepSize',  {10, 'StepSize', NaN}
%!   'steptrace:pulses',    {10, 'Pulses', [0 5]}
%!   'steptrace:pulses',    {10, 'Pulses', 3}
%!   'steptrace:noise',     {10, 'Noise', 0}
%!   'steptrace:noiseType', {10, 'NoiseType', 'pink'}
%!   'steptrace:rho',       {10, 'NoiseType', 'ar1', 'Rho', 1}
%!   'steptrace:rho',       {10, 'Rho', 0.5}
%!   'steptrace:df',        {10, 'NoiseType', 'studentt', 'Df', 2}
%!   'steptrace:df',        {10, 'NoiseType', 'studentt', 'Df', 3.5}
%!   'steptrace:df',        {10, 'Df', 5}
%!   'steptrace:drift',     {10, 'Drift', Inf}
%!   'steptrace:swing',     {10, 'Swing', [1 0]}
%!   'steptrace:outliers',  {10, 'Outliers', [0.6 5]}
%!   'steptrace:quantise',  {10, 'Quantise', 0}
%!   'steptrace:gaps',      {10, 'Gaps', [1 5]}
%!   'steptrace:gaps',      {10, 'Gaps', [0.1 0.5]}
%!   'steptrace:offset',    {10, 'Offset', NaN}
%!   'steptrace:scale',     {10, 'Scale', -2}
%!   'steptrace:seed',      {10, 'Seed', -1}
%!   'steptrace:seed',      {10, 'Seed', 2 ^ 32}
%! };
%! for k = 1:size(bad, 1)
%!   try
%!     steptrace(bad{k, 2}{:});
%!     error('test:noError', 'case %d raised no error', k);
%!   catch err
%!     assert(strcmp(err.identifier, bad{k, 1}), 'case %d: %s (%s)', k, err.message, err.identifier);
%!   end
%! end
