function accuracy_report(target)
%ACCURACY_REPORT  Writes the accuracy tables of findsteps as Markdown.
%   ACCURACY_REPORT(TARGET) runs findsteps with its defaults on seeded
%   synthetic traces (steptrace) and on pure noise and writes the tables to
%   the file TARGET. Every trace is seeded, so the file comes out the same
%   on every run.
  out = fopen(target, 'w');
  if out < 0
    error('accuracy_report:open', 'cannot write %s', target);
  end
  closer = onCleanup(@() fclose(out));
  fprintf(out, '# Accuracy of findsteps\n\n');
  fprintf(out, 'Written by `scripts/accuracy`; every trace is seeded, so a rerun gives this file again.\n');
  fprintf(out, 'findsteps runs with its defaults (windows 64, 32, 16, 8). A found step counts as\n');
  fprintf(out, 'correct when it lies within +-2 samples of a true step that no other found step\n');
  fprintf(out, 'claims; the position error is that of the correct ones.\n\n');

  fprintf(out, '## Noise level\n\n');
  fprintf(out, 'Steps of size 4 with random signs, dwell times uniform from 24 to 200 samples,\n');
  fprintf(out, 'white Gaussian noise; 20 traces of 10^4 samples per row.\n\n');
  sigmas = [0.25 0.5 0.8 1 1.33 2];
  rows = arrayfun(@(s) {10000, s, [4 4], [24 200], 1:20}, sigmas, 'UniformOutput', false);
  table(out, 'noise s.d. | step / noise', rows, @(r) sprintf('%g | %.1f', r{2}, 4 / r{2}));

  fprintf(out, '\n## Dwell time\n\n');
  fprintf(out, 'Steps of 4 noise standard deviations, noise s.d. 1, dwell times uniform from the\n');
  fprintf(out, 'shortest shown to twice that; 10 traces of 10^4 samples per row. The defaults are\n');
  fprintf(out, 'meant for segments of at least 24 samples (three of the smallest window, 8).\n\n');
  shortest = [4 6 8 12 16 24];
  rows = arrayfun(@(d) {10000, 1, [4 4], [d 2 * d], 101:110}, shortest, 'UniformOutput', false);
  table(out, 'shortest dwell', rows, @(r) sprintf('%d', r{4}(1)));

  fprintf(out, '\n## Pure noise\n\n');
  fprintf(out, 'White Gaussian noise without any step. The threshold is chosen so that a trace\n');
  fprintf(out, 'of N samples analysed with K windows reaches it anywhere with a chance of at most\n');
  fprintf(out, '1 %% (a union bound: z = sqrt(2) erfcinv(0.01 / (N K)) noise standard deviations).\n\n');
  fprintf(out, '| samples | traces | z | traces with a step | steps |\n|---|---|---|---|---|\n');
  for setting = [1e5 1000; 1e4 2000; 1e3 4000; 100 4000]'
    [count, traces] = deal(setting(1), setting(2));
    [~, ~, info] = findsteps(zeros(count, 1));
    hit = 0;
    total = 0;
    for seed = 1:traces
      randn('state', 5000 + seed);
      b = findsteps(randn(count, 1));
      hit = hit + ~isempty(b);
      total = total + numel(b);
    end
    fprintf(out, '| %d | %d | %.2f | %d | %d |\n', count, traces, info.thresholds(1), hit, total);
  end
end

% One Markdown table: precision, recall and mean position error per row of
% scenarios {count, noise, step size, dwell, seeds}.
function table(out, heading, rows, label)
  columns = numel(strfind(heading, '|')) + 1;
  fprintf(out, '| %s | true steps | precision | recall | mean error (samples) |\n', heading);
  fprintf(out, '|%s\n', repmat('---|', 1, columns + 4));
  for k = 1:numel(rows)
    r = rows{k};
    [matched, found, real, errorSum] = deal(0);
    for seed = r{5}
      [x, steps] = steptrace(seed, r{1}, r{2}, r{3}, r{4});
      b = findsteps(x);
      [~, recall, meanError] = matchsteps(b, steps, 2);
      hits = round(recall * numel(steps));
      matched = matched + hits;
      found = found + numel(b);
      real = real + numel(steps);
      errorSum = errorSum + hits * meanError * (hits > 0);
    end
    fprintf(out, '| %s | %d | %.3f | %.3f | %.3f |\n', label(r), real, ...
            matched / max(found, 1), matched / real, errorSum / max(matched, 1));
  end
end
