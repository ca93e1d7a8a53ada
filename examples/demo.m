% Finds the steps of a noisy staircase with velmora, tessard and quorrin.
%
% Run it with the three modules on the path, in Octave or MATLAB:
%   addpath('build/release/mex'); run('examples/demo.m')
% or from a shell: scripts/demo
%
% It prints the true and the found breakpoints, those of findsteps (the
% whole analysis in one call), and writes the figure
% docs/images/demo.png (signal, fitted levels and the step statistics).

% The staircase: each breakpoint is the 0-based position of the first sample
% of a new level. There are large and small steps up and down, and a level
% only 40 samples long.
count = 3000;
truth = [250 600 640 1000 1400 1900 2300 2600];
levels = [0 1.5 3.0 1.0 1.4 -0.5 -0.1 2.5 1.2];
sigma = 0.1;

% Gaussian noise from a fixed seed, with an own generator (Park and Miller's
% minimal standard generator, then the Box-Muller transform) so that MATLAB
% and Octave draw the same numbers.
uniform = zeros(count, 1);
state = 20240611;
for k = 1:count
  state = mod(16807 * state, 2147483647);
  uniform(k) = state / 2147483647;
end
radius = sqrt(-2 * log(uniform(1:2:end)));
angle = 2 * pi * uniform(2:2:end);
noise = reshape([radius .* cos(angle), radius .* sin(angle)]', count, 1);

clean = zeros(count, 1);
edges = [0, truth, count];
for k = 1:numel(levels)
  clean(edges(k) + 1:edges(k + 1)) = levels(k);
end
signal = clean + sigma * noise;

% On a flat stretch the statistic has the noise's standard deviation whatever
% the window, so one threshold in units of sigma serves every window. The
% short window places the steps precisely and resolves the short level; the
% long one is more sensitive and adds small steps the short one missed, while
% its candidates within one window of a step already found are dropped.
windows = [6 24];
threshold = 5 * sigma;
breakpoints = int32(-1);
statistics = zeros(count, numel(windows));
for k = 1:numel(windows)
  [statistics(:, k), extrema] = velmora(signal, windows(k));
  breakpoints = tessard(statistics(:, k), extrema, breakpoints, threshold, ...
                        int32(windows(k)));
  fprintf('after window %2d: %d breakpoints\n', windows(k), find(breakpoints == -1, 1) - 1);
end
refined = quorrin(signal, breakpoints);
found = double(refined(1:find(refined == -1, 1) - 1))';

matched = arrayfun(@(b) any(abs(found - b) <= 2), truth);
fprintf('true breakpoints:  %s\n', sprintf(' %5d', truth));
fprintf('found breakpoints: %s\n', sprintf(' %5d', found));
fprintf('found within +-2 samples: %d of %d (%d found in all)\n', ...
        sum(matched), numel(truth), numel(found));

% The same analysis in one call: findsteps estimates the noise itself and
% derives the threshold from it; its breakpoints are 1-based.
[steps, ~, info] = findsteps(signal);
fprintf('findsteps (noise estimate %.3f): %s\n', info.noise, sprintf(' %5d', steps - 1));
fprintf('findsteps within +-2 samples: %d of %d (%d found in all)\n', ...
        sum(arrayfun(@(b) any(abs(steps' - 1 - b) <= 2), truth)), numel(truth), numel(steps));

% The fitted levels: the mean of the signal between found breakpoints.
fitted = zeros(count, 1);
bounds = [0, found, count];
for k = 1:numel(bounds) - 1
  span = bounds(k) + 1:bounds(k + 1);
  fitted(span) = mean(signal(span));
end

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
position = (0:count - 1)';
signalColour = [0.55 0.63 0.74];
fitColour = [0.85 0.33 0.10];
truthColour = [0.45 0.45 0.45];
statisticColours = [0.00 0.45 0.74; 0.47 0.67 0.19];
figureHandle = figure('visible', 'off', 'position', [0 0 1200 760]);

% Top: the whole signal with the fitted levels.
subplot(2, 1, 1);
plot(position, signal, 'color', signalColour);
hold on;
stairs(position, fitted, 'color', fitColour, 'linewidth', 2.5);
plot(found, fitted(found + 1), 'v', 'color', fitColour, ...
     'markerfacecolor', fitColour, 'markersize', 7);
top = max(signal) + 0.5;
plot(truth, repmat(top, size(truth)), 'v', 'color', truthColour, ...
     'markerfacecolor', truthColour, 'markersize', 6);
hold off;
xlim([0 count]);
ylim([min(signal) - 0.3, top + 0.2]);
legend({'signal', 'fitted levels', 'found breakpoints', 'true breakpoints'}, ...
       'location', 'southeast');
title(sprintf(['Noisy staircase, %d samples, noise sigma %.1f: ' ...
               '%d of %d steps found within 2 samples, %d found in all'], ...
              count, sigma, sum(matched), numel(truth), numel(found)));
xlabel('sample position (0-based)');
ylabel('level');

% Bottom left: the step statistics of both windows with the threshold.
subplot(2, 2, 3);
plot(position, statistics(:, 1), 'color', statisticColours(1, :), 'linewidth', 1);
hold on;
plot(position, statistics(:, 2), 'color', statisticColours(2, :), 'linewidth', 1.5);
plot([0 count], [threshold threshold], 'k:', [0 count], -[threshold threshold], 'k:');
hold off;
xlim([0 count]);
ylim([-10 13]);
legend({sprintf('window %d', windows(1)), sprintf('window %d', windows(2))}, ...
       'location', 'north', 'orientation', 'horizontal');
title(sprintf('Step statistic (dotted: threshold +-%.1f)', threshold));
xlabel('sample position (0-based)');

% Bottom right: a close look at the short level between two steps.
zoom = 560:700;
subplot(2, 2, 4);
plot(zoom, signal(zoom + 1), '.', 'color', signalColour, 'markersize', 8);
hold on;
stairs(zoom, fitted(zoom + 1), 'color', fitColour, 'linewidth', 2.5);
inZoom = truth(truth >= zoom(1) & truth <= zoom(end));
plot(inZoom, repmat(3.6, size(inZoom)), 'v', 'color', truthColour, ...
     'markerfacecolor', truthColour, 'markersize', 6);
hold off;
xlim([zoom(1) zoom(end)]);
ylim([0.5 3.8]);
legend({'samples', 'fitted levels', 'true breakpoints'}, 'location', 'east');
title(sprintf('Close look: a level %d samples long', truth(3) - truth(2)));
xlabel('sample position (0-based)');

if exist('OCTAVE_VERSION', 'builtin')
  print(figureHandle, '-dpngcairo', '-r100', imageFile);
else
  print(figureHandle, '-dpng', '-r100', imageFile);
end
close(figureHandle);
fprintf('figure: %s\n', imageFile);
