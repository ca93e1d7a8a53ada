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
%! % two-level traces: the staircase's step positions, the level switching
%! % between 0 and one height H within the StepSize range at each step (the
%! % levels less those of the step-free version, which hold drift and
%! % swing), the noise and troubles those of the staircase; a seed
%! % reproduces the trace, and the first level is open on some seeds and
%! % closed on others
%! cases = {
%!   % count  dwell     step size  other options
%!   2000,    10,       3,         {}
%!   3000,    [5 40],   [1 5],     {'Drift', 2, 'Swing', [1 300], 'Offset', -4, 'Scale', 2.5}
%!   3000,    24,       2,         {'NoiseType', 'ar1', 'Rho', 0.3, 'Outliers', [0.01 6], 'Gaps', [0.05 4]}
%!   3000,    100,      [2 2.5],   {'NoiseType', 'studentt', 'Df', 4, 'Noise', 0.5}
%! };
%! firstOpen = [];
%! for row = 1:size(cases, 1)
%!   [count, dwell, stepSize, other] = cases{row, :};
%!   options = [{'Dwell', dwell, 'StepSize', stepSize}, other];
%!   unit = prod([1, other{find(strcmp(other, 'Scale') | strcmp(other, 'Noise')) + 1}]);
%!   for seed = 1:4
%!     [x, steps, levels] = steptrace(count, options{:}, 'TwoLevel', true, 'Seed', seed);
%!     [xs, stairSteps, stairLevels] = steptrace(count, options{:}, 'Seed', seed);
%!     [~, ~, freeLevels] = steptrace(count, options{:}, 'StepSize', 0, 'Seed', seed);
%!     assert(steps, stairSteps);
%!     range = dwell([1 end]) .* [1, 1 + isscalar(dwell)];
%!     lengths = diff([1; steps; count + 1]);
%!     assert(numel(steps) > 10 && lengths(end) >= range(1));
%!     assert(all(lengths(1:end - 1) >= range(1) & lengths(1:end - 1) <= range(2)));
%!     assert(isequaln(steptrace(count, options{:}, 'TwoLevel', true, 'Seed', seed), x));
%!     assert(isequaln(isnan(x), isnan(xs)));
%!     assert(x - levels, xs - stairLevels, 1e-12);
%!     open = (levels - freeLevels) / unit;
%!     height = max(open);
%!     assert(height >= stepSize(1) - 1e-12 && height <= stepSize(end) + 1e-12);
%!     assert(all(abs(open) < 1e-12 | abs(open - height) < 1e-12));
%!     segmentLevel = open([1; steps]) > height / 2;
%!     assert(all(diff(segmentLevel) ~= 0));   % open and closed alternate
%!     assert(find(abs(diff(open)) > height / 2) + 1, steps);
%!     firstOpen(end + 1) = segmentLevel(1); %#ok<AGROW>
%!   end
%! end
%! assert(any(firstOpen) && ~all(firstOpen));
%! % without steps: the step-free trace, level 0
%! for free = {{'StepSize', 0}, {'Dwell', Inf}}
%!   [x, steps, levels] = steptrace(500, 'TwoLevel', true, free{1}{:}, 'Seed', 3);
%!   assert(isempty(steps) && iscolumn(steps) && all(levels == 0));
%!   assert(x, steptrace(500, free{1}{:}, 'Seed', 3));
%! end
%! % quantised: multiples of Q; TwoLevel false is the staircase
%! x = steptrace(2000, 'TwoLevel', true, 'Dwell', 10, 'StepSize', 3, 'Quantise', 0.5, 'Seed', 2);
%! assert(all(x / 0.5 == round(x / 0.5)));
%! assert(steptrace(400, 'TwoLevel', false, 'Seed', 2), steptrace(400, 'Seed', 2));

%!test
%! % the draws of the traces without TwoLevel are those of the generator
%! % before it had the option: fixed values taken from that version (a
%! % different draw moves them by whole steps or noise deviations)
%! cases = {
%!   % options; steps: count, sum; signal at 1, 777 and the end; sum of the
%!   % observed signal; sum of the levels
%!   {2000, 'Seed', 3}, ...
%!     [12 10996], [-2.9811859790299833 3.5032227596462566 -6.7436836302204881], ...
%!     -4916.982842577323, -4920
%!   {3000, 'StepSize', [1 5], 'Dwell', [10 40], 'Seed', 17}, ...
%!     [116 178237], [-0.14264410572192193 3.2139731103895675 30.826976217757462], ...
%!     22154.754647777547, 22153.885721845334
%!   {3000, 'NoiseType', 'ar1', 'Rho', 0.4, 'Drift', 2, 'Swing', [1 500], 'Seed', 9}, ...
%!     [20 29880], [1.1880882712573033 -3.6027048684138725 18.429970354390122], ...
%!     28979.741231367549, 29031.999999999967
%!   {3000, 'NoiseType', 'studentt', 'Df', 4, 'Outliers', [0.02 6], 'Gaps', [0.05 5], 'Seed', 21}, ...
%!     [18 26616], [-0.022196908955137064 -4.4007257793787256 7.9939697719720728], ...
%!     9357.5579686204728, 9744
%!   {3000, 'Pulses', [4 50], 'StepSize', [3 6], 'Quantise', 0.5, 'Offset', 7, 'Scale', 2, ...
%!    'Seed', 4}, [108 160272], [4 12 8], 22769, 22929.063933325408
%! };
%! for row = 1:size(cases, 1)
%!   [options, stepDigest, samples, signalSum, levelSum] = cases{row, :};
%!   [x, steps, levels] = steptrace(options{:});
%!   observed = ~isnan(x);
%!   assert([numel(steps), sum(steps)], stepDigest);
%!   assert(x([1 777 end])', samples, -1e-15);
%!   assert(sum(x(observed)), signalSum, -1e-15);
%!   assert(sum(levels), levelSum, -1e-15);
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
%!   'steptrace:option',    {10, 'TwoLevel', true, 'Pulses', [2 5]}
%!   'steptrace:twoLevel',  {10, 'TwoLevel', 'yes'}
%!   'steptrace:twoLevel',  {10, 'TwoLevel', 2}
%!   'steptrace:twoLevel',  {10, 'TwoLevel', [true false]}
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
