% Finds the steps of a noisy staircase with findsteps, and those of a
% collection of traces in one call.
%
% Run it with the modules and the toolbox functions on the path, in Octave
% or MATLAB:
%   addpath('build/release/mex'); run('examples/demo.m')
% or from a shell: scripts/demo
%
% It prints the true and the found steps of the staircase with their sizes
% and significance, the noise estimate, how well the steps of the
% collection were found, and writes the figure docs/images/demo.png (the
% signal with its fitted levels, two close looks, the dwell times of the
% collection).

% The staircase: large and small steps up and down, a level only 40
% samples long, a step of one noise standard deviation between long levels
% and a pulse of three samples. Breakpoints are 1-based, as findsteps gives
% them: the first sample of each new level.
sigma = 0.1;
lengths = [250 350 40 360 400 400 300 3 97 300 250 250];
levels = [0 1.5 3.0 1.0 1.4 1.5 -0.5 0.5 -0.5 -0.1 2.5 1.2];
truth = cumsum(lengths(1:end - 1)) + 1;
count = sum(lengths);

% Uniform numbers from a fixed seed, with an own generator (Park and
% Miller's minimal standard generator) so that MATLAB and Octave draw the
% same numbers: the staircase's noise first, then each trace of the
% collection below its share. Gaussian noise from pairs of them (the
% Box-Muller transform).
traceCount = 100;
traceLength = 2000;
share = 80 + traceLength;
uniform = zeros(count + traceCount * share, 1);
state = 20240611;
for k = 1:numel(uniform)
  state = mod(16807 * state, 2147483647);
  uniform(k) = state / 2147483647;
end
gaussian = @(u) reshape([sqrt(-2 * log(u(1:2:end))) .* cos(2 * pi * u(2:2:end)), ...
                         sqrt(-2 * log(u(1:2:end))) .* sin(2 * pi * u(2:2:end))]', [], 1);

signal = repelem(levels(:), lengths(:)) + sigma * gaussian(uniform(1:count));

% One call: the noise, candidate steps at scales from 2 samples to a quarter
% of the trace, the optimal segmentation, the fitted levels and a report.
[found, fitted, info] = findsteps(signal);
found = found';
matched = arrayfun(@(b) any(abs(found - b) <= 2), truth);
fprintf('true steps:  %s\n', sprintf(' %5d', truth));
fprintf('found steps: %s\n', sprintf(' %5d', found));
fprintf('found within +-2 samples: %d of %d (%d found in all); noise %.4f (true %.1f)\n', ...
        sum(matched), numel(truth), numel(found), info.noise, sigma);
fprintf('  step  size  significance\n');
fprintf('  %4d  %+5.2f  %6.1f\n', [info.steps.position, info.steps.size, ...
                                    info.steps.significance]');

% A collection: 100 traces of 2000 samples, steps of 3 to 10 sigma up or
% down after dwell times drawn from an exponential distribution (mean 100
% samples), all analysed in one call on the machine's cores.
traces = cell(1, traceCount);
trueSteps = cell(1, traceCount);
trueDwell = [];
for k = 1:traceCount
  u = uniform(count + (k - 1) * share + (1:share));
  dwell = max(1, round(-100 * log(u(1:40))));
  dwell = dwell(cumsum(dwell) < traceLength);
  jumps = (0.3 + 0.7 * u(41:40 + numel(dwell))) .* sign(u(61:60 + numel(dwell)) - 0.5);
  traceLevels = cumsum([0; jumps]);
  traces{k} = repelem(traceLevels, [dwell; traceLength - sum(dwell)]) ...
              + sigma * gaussian(u(81:end));
  trueSteps{k} = cumsum(dwell) + 1;
  trueDwell = [trueDwell; dwell(2:end)];  %#ok<AGROW> whole dwells: not the first, not the last
end
[collectionSteps, ~, collectionInfo] = findsteps(traces);
score = scoresteps(collectionSteps, trueSteps);
foundDwell = [];
for k = 1:traceCount
  segmentLengths = collectionInfo(k).segments.length;
  foundDwell = [foundDwell; segmentLengths(2:end - 1)];  %#ok<AGROW>
end
fprintf(['collection of %d traces in one call: %d of %d steps found within +-2 samples ' ...
         '(precision %.3f, recall %.3f); mean dwell %.1f samples (true %.1f)\n'], ...
        traceCount, score.truePositives, score.truePositives + score.falseNegatives, ...
        score.precision, score.recall, mean(foundDwell), mean(trueDwell));

% The figure, drawn without a display (Octave: gnuplot, no Ghostscript).
if exist('OCTAVE_VERSION', 'builtin')
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
end
here = fileparts(mfilename('fullpath'));
imageFile = fullfile(fileparts(here), 'docs', 'images', 'demo.png');
if ~exist(fileparts(imageFile), 'dir')
  mkdir(fileparts(imageFile));
end
signalColour = [0.55 0.63 0.74];
fitColour = [0.85 0.33 0.10];
truthColour = [0.35 0.35 0.35];
figureHandle = figure('visible', 'off', 'position', [0 0 1200 760]);
position = (1:count)';

% Top: the whole signal with the fitted levels, found and true steps.
subplot(2, 1, 1);
plot(position, signal, 'color', signalColour);
hold on;
plot(position, fitted, 'color', fitColour, 'linewidth', 2);
plot(found, fitted(found), 'v', 'color', fitColour, 'markerfacecolor', fitColour, 'markersize', 7);
top = max(signal) + 0.4;
plot(truth, repmat(top, size(truth)), 'v', 'color', truthColour, ...
     'markerfacecolor', truthColour, 'markersize', 6);
hold off;
xlim([0 count + 1]);
ylim([min(signal) - 1.3, top + 0.25]);   % room for the legend below the signal
legend({'signal', 'fitted levels', 'found steps', 'true steps'}, 'location', 'southwest');
title(sprintf(['findsteps on a noisy staircase, %d samples, noise sigma %.1f: ' ...
               '%d of %d steps found within 2 samples, %d found in all'], ...
              count, sigma, sum(matched), numel(truth), numel(found)));
xlabel('sample');
ylabel('level');

% Bottom: two close looks, each with its samples and the fitted levels.
looks = {560:720, 'a level 40 samples long'; 1250:1550, 'a step of 1 sigma'};
for k = 1:2
  span = looks{k, 1};
  subplot(2, 3, 3 + k);
  plot(span, signal(span), '.', 'color', signalColour, 'markersize', 8);
  hold on;
  plot(span, fitted(span), 'color', fitColour, 'linewidth', 2.5);
  inside = truth(truth >= span(1) & truth <= span(end));
  high = max(signal(span)) + 0.1;
  plot(inside, repmat(high, size(inside)), 'v', 'color', truthColour, ...
       'markerfacecolor', truthColour, 'markersize', 6);
  hold off;
  xlim([span(1) span(end)]);
  ylim([min(signal(span)) - 0.1, high + 0.1]);
  inside = found(found >= span(1) & found <= span(end));
  title(sprintf('Close look: %s', looks{k, 2}));
  xlabel(sprintf('sample (steps: true %s, found %s)', ...
                 strtrim(sprintf('%d ', truth(truth >= span(1) & truth <= span(end)))), ...
                 strtrim(sprintf('%d ', inside))));
end

% Bottom right: the dwell times of the collection, true and found.
subplot(2, 3, 6);
edges = 0:25:500;
centres = edges(1:end - 1) + 12.5;
trueCounts = histc(trueDwell, edges);
foundCounts = histc(foundDwell, edges);
bars = bar(centres, [trueCounts(1:end - 1), foundCounts(1:end - 1)], 1);
set(bars(1), 'facecolor', truthColour, 'edgecolor', 'none');
set(bars(2), 'facecolor', fitColour, 'edgecolor', 'none');
legend({'true', 'found'}, 'location', 'northeast');
xlim([0 500]);
title(sprintf('%d traces in one call: dwell times', traceCount));
xlabel('dwell (samples)');
ylabel('segments');

if exist('OCTAVE_VERSION', 'builtin')
  print(figureHandle, '-dpngcairo', '-r100', imageFile);
else
  print(figureHandle, '-dpng', '-r100', imageFile);
end
close(figureHandle);
fprintf('figure: %s\n', imageFile);
