function bench_report(resultsDir, templateFile, docFile, imagesDir)
% BENCH_REPORT  Fills TEMPLATEFILE with the figures in RESULTSDIR (written by
% scripts/bench) into DOCFILE, draws the plots into IMAGESDIR, and prints the
% targets table.
lib = library_results(fullfile(resultsDir, 'library.json'));
[stages, calls] = module_results(fullfile(resultsDir, 'modules.csv'));
memory = csv_rows(fullfile(resultsDir, 'memory.csv'));

[targets, notes] = target_table(lib, stages, calls, memory, resultsDir);
text = fileread(templateFile);
text = strrep(text, '@MACHINE@', strtrim(fileread(fullfile(resultsDir, 'machine.txt'))));
text = strrep(text, '@TARGETS@', targets);
text = strrep(text, '@NOTES@', notes);
text = strrep(text, '@LIBRARY_TABLE@', library_table(lib));
text = strrep(text, '@PEER_CHECK@', code_block(fileread(fullfile(resultsDir, 'peer_check.txt'))));
text = strrep(text, '@MODULE_TABLE@', module_table(stages));
text = strrep(text, '@CALL_TABLE@', call_table(calls));
text = strrep(text, '@MEMORY@', memory_text(memory, resultsDir));
% The findsteps section is scripts/bench-findsteps' to write: kept as it is.
section = '';
if exist(docFile, 'file')
  [~, section] = findsteps_section(fileread(docFile));
end
if isempty(section)
  [first, last] = findsteps_section();
  section = sprintf('%s\n\nRun `scripts/bench-findsteps` to fill in the figures of findsteps.\n\n%s', first, last);
end
text = strrep(text, '@FINDSTEPS@', section);
fid = fopen(docFile, 'w');
fputs(fid, text);
fclose(fid);

plots(lib, stages, imagesDir);
printf('%s\n', targets);
end

% ---------------------------------------------------------------- reading

function lib = library_results(file)
% Map from "routine/variant" (floors prefixed "floor:", the plain refinement
% "straightforward:") to nanoseconds per sample at SIZES.
data = jsondecode(fileread(file));
runs = data.benchmarks;
if ~iscell(runs)
  runs = num2cell(runs);
end
lib = containers.Map();
for k = 1:numel(runs)
  r = runs{k};
  if ~isfield(r, 'aggregate_name') || ~strcmp(r.aggregate_name, 'median')
    continue;
  end
  name = regexprep(r.run_name, '/manual_time$', '');
  slash = find(name == '/', 1, 'last');
  key = name(1:slash - 1);
  count = str2double(name(slash + 1:end));
  ns = r.real_time * unit_ns(r.time_unit) / r.samples;
  if ~isKey(lib, key)
    lib(key) = nan(size(sizes()));
  end
  values = lib(key);
  values(sizes() == count) = ns;
  lib(key) = values;
end
end

function s = sizes()
s = 10 .^ (3:7);
end

function rows = csv_rows(file)
% Cell array of rows, each a cell of fields (numbers converted).
lines = strsplit(strtrim(fileread(file)), "\n");
rows = {};
for k = 1:numel(lines)
  fields = strsplit(strtrim(lines{k}), ',');
  numbers = str2double(fields);
  if all(isnan(numbers(2:end)))
    continue;  % a header
  end
  rows{end + 1} = [fields(1), num2cell(numbers(2:end))];
end
end

function [stages, calls] = module_results(file)
stages = struct('stage', {}, 'samples', {}, 'module', {}, 'peer', {});
calls = struct('name', {}, 'module', {}, 'empty', {});
for row = csv_rows(file)
  r = row{1};
  if r{2} == 10 || strcmp(r{1}, 'nothing')
    calls(end + 1) = struct('name', r{1}, 'module', r{3}, 'empty', r{4});
  else
    stages(end + 1) = struct('stage', r{1}, 'samples', r{2}, 'module', r{3}, 'peer', r{4});
  end
end
end

% ---------------------------------------------------------------- targets

function [table, notes] = target_table(lib, stages, calls, memory, resultsDir)
items = cell(0, 3);
noteList = {};
at = [6 7];  % 10^6 and 10^7, positions 4 and 5 of sizes()

for v = {'unweighted-w20', 'unweighted-w200'}
  ratio = ratio_of(lib, ['stepStatistic/', v{1}], ['floor:stepStatistic/', v{1}]);
  items(end + 1, :) = {['`stepStatistic` ', v{1}, ' ≤ 1.25 × serial chain'], at_sizes(ratio, at), verdict(ratio(4:5) <= 1.25)};
end
for v = {'weighted-w20', 'weighted-w200'}
  ratio = ratio_of(lib, ['stepStatistic/', v{1}], ['floor:stepStatistic/', v{1}]);
  items(end + 1, :) = {['`stepStatistic` ', v{1}, ' ≤ 1.5 × its minimal loop'], at_sizes(ratio, at), verdict(ratio(4:5) <= 1.5)};
end
listMissed = false;
for name = {'findExtrema/w20', 'findExtrema/w200', 'thresholdList/w20', 'thresholdList/w200', ...
            'mergeLists/analysis', 'mergeLists/dense'}
  ratio = ratio_of(lib, name{1}, ['floor:', name{1}]);
  ok = ratio(4:5) <= 2;
  listMissed = listMissed || ~all(ok);
  items(end + 1, :) = {['`', name{1}, '` ≤ 2 × streaming floor'], at_sizes(ratio, at), verdict(ok)};
end
refineMissed = false;
for v = {'analysis', 'dense'}
  speedup = ratio_of(lib, ['straightforward:refineBreakpoints/', v{1}], ['refineBreakpoints/', v{1}]);
  ok = speedup(4:5) >= 2.5;
  refineMissed = refineMissed || ~all(ok);
  items(end + 1, :) = {['`refineBreakpoints` ', v{1}, ' list ≥ 2.5 × faster than fresh passes'], at_sizes(speedup, at), verdict(ok)};
end

whole = stages(strcmp({stages.stage}, 'whole') & [stages.samples] == 1e6);
if isempty(whole)
  items(end + 1, :) = {'whole analysis in Octave ≥ 20 × faster than the vectorised peer', 'not measured', 'no'};
else
  speedup = whole.peer / whole.module;
  items(end + 1, :) = {'whole analysis in Octave ≥ 20 × faster than the vectorised peer', ...
                      sprintf('10^6: %.0f×', speedup), verdict(speedup >= 20)};
end
callMissed = false;
for name = {'velmora', 'tessard', 'quorrin'}
  c = calls(strcmp({calls.name}, name{1}));
  ok = c.module / c.empty <= 2;
  callMissed = callMissed || ~ok;
  items(end + 1, :) = {sprintf('`%s` 10-sample call ≤ 2 × empty module', name{1}), ...
                      sprintf('%.2f×', c.module / c.empty), verdict(ok)};
end
memoryMissed = false;
for row = memory
  r = row{1};
  if strcmp(r{1}, 'results-only')
    continue;
  end
  ok = r{4} <= 1.02 * r{3};  % page and allocator slack
  memoryMissed = memoryMissed || ~ok;
  items(end + 1, :) = {sprintf('`%s` peak ≤ its results and copy (10^7)', r{1}), ...
                      sprintf('peak %.0f, held after the call %.0f, of %.0f MB', r{4} / 1e6, r{5} / 1e6, ...
                              r{3} / 1e6), verdict(ok)};
end
items(end + 1, :) = {'no allocation in the library', strtrim(fileread(fullfile(resultsDir, 'allocation.txt'))), ''};

table = sprintf('| target | measured | met |\n|---|---|---|\n');
for k = 1:rows(items)
  table = [table, sprintf('| %s | %s | %s |\n', items{k, :})];
end

if listMissed
  noteList{end + 1} = ['The list routines reach their floor only where memory binds. Within the ', ...
    'caches the floor is `memcpy` at tens of GB/s, a fraction of a cycle per element, while every ', ...
    'entry of an index list needs its own test against the terminator before the next element may ', ...
    'be read (nothing may be read past it, which also rules out wide loads) and a data-dependent ', ...
    'branch or store: about one to two cycles per entry. `findExtrema` is vectorised over blocks of ', ...
    '64 positions wherever no two neighbours are equal; what remains, one to two cycles per sample, ', ...
    'is about half the sign tests and half the writing of one entry per three samples. The merge of the realistic lists touches a few hundred kilobytes, ', ...
    'so its floor runs from the core''s own caches at every size.'];
end
if refineMissed
  noteList{end + 1} = ['With one breakpoint every 10 samples the refinement is bound by the work of ', ...
    'each breakpoint rather than by its samples: six divisions, the head and tail terms of the six ', ...
    'chains, the decision, and the next breakpoint waits for that decision (its left segment starts ', ...
    'at the refined position). The straightforward passes overlap freely there, since their many ', ...
    'short chains are independent; on realistic lists, where segments are hundreds of samples long, ', ...
    'the single sweep wins by the margin shown.'];
end
if callMissed
  noteList{end + 1} = ['A 10-sample call costs the host most of its time creating and returning the ', ...
    'results: the yardstick module that only creates velmora''s two results, and computes nothing, ', ...
    'is listed with the per-call figures below.'];
end
if memoryMissed
  noteList{end + 1} = ['The modules allocate exactly their results (and tessard its copy of the ', ...
    'extrema), but Octave 7 copies every result array once as a MEX call returns, so for a moment ', ...
    'each result exists twice; the yardstick module that only creates velmora''s results shows the ', ...
    'same doubling. Once the call has returned, the process holds exactly the results.'];
end
notes = '';
if ~isempty(noteList)
  notes = sprintf('Where a target is missed:\n\n');
  for k = 1:numel(noteList)
    notes = [notes, sprintf('- %s\n', noteList{k})];
  end
end
end

function r = ratio_of(lib, numerator, denominator)
r = lib(numerator) ./ lib(denominator);
end

function text = at_sizes(values, exponents)
parts = arrayfun(@(e, v) sprintf('10^%d: %.2f×', e, v), exponents, values(exponents - 2), ...
                 'UniformOutput', false);
text = strjoin(parts, ', ');
end

function word = verdict(ok)
if all(ok)
  word = 'yes';
elseif any(ok)
  word = 'in part';
else
  word = 'no';
end
end

% ---------------------------------------------------------------- tables

function table = library_table(lib)
header = sprintf('| routine | list or form | figure | 10^3 | 10^4 | 10^5 | 10^6 | 10^7 |\n');
header = [header, sprintf('|---|---|---|--:|--:|--:|--:|--:|\n')];
table = header;
entries = {
  'stepStatistic', 'unweighted-w20', 'floor:', 'serial chain';
  'stepStatistic', 'unweighted-w200', 'floor:', 'serial chain';
  'stepStatistic', 'weighted-w20', 'floor:', 'minimal loop';
  'stepStatistic', 'weighted-w200', 'floor:', 'minimal loop';
  'findExtrema', 'w20', 'floor:', 'streaming';
  'findExtrema', 'w200', 'floor:', 'streaming';
  'thresholdList', 'w20', 'floor:', 'streaming';
  'thresholdList', 'w200', 'floor:', 'streaming';
  'mergeLists', 'analysis', 'floor:', 'streaming';
  'mergeLists', 'analysis', 'plain:', 'one entry per round';
  'mergeLists', 'dense', 'floor:', 'streaming';
  'mergeLists', 'dense', 'plain:', 'one entry per round';
  'copyList', 'w20', 'floor:', 'streaming';
  'copyList', 'w20', 'plain:', 'one entry per round';
  'refineBreakpoints', 'analysis', 'straightforward:', 'fresh passes';
  'refineBreakpoints', 'dense', 'straightforward:', 'fresh passes'};
for k = 1:rows(entries)
  [routine, variant, prefix, floorName] = entries{k, :};
  key = [routine, '/', variant];
  own = lib(key);
  other = lib([prefix, key]);
  if k == 1 || ~strcmp(key, [entries{k - 1, 1}, '/', entries{k - 1, 2}])
    table = [table, row(['`', routine, '`'], variant, 'ns/sample', own)];
  end
  table = [table, row('', '', [floorName, ' ns/sample'], other)];
  if strcmp(prefix, 'floor:')
    table = [table, row('', '', '× floor', own ./ other)];
  else
    table = [table, row('', '', 'speed-up', other ./ own)];
  end
end
end

function line = row(a, b, c, values)
cells = arrayfun(@(v) sprintf('%.3g', v), values, 'UniformOutput', false);
line = sprintf('| %s | %s | %s | %s |\n', a, b, c, strjoin(cells, ' | '));
end

function table = module_table(stages)
table = sprintf('| stage | samples | modules (ms) | peer (ms) | speed-up |\n|---|--:|--:|--:|--:|\n');
for s = stages
  table = [table, sprintf('| %s | %d | %.3f | %.3f | %.1f× |\n', s.stage, s.samples, ...
                          1e3 * s.module, 1e3 * s.peer, s.peer / s.module)];
end
end

function table = call_table(calls)
table = sprintf('| call | module (µs) | empty module (µs) | ratio |\n|---|--:|--:|--:|\n');
for c = calls
  if strcmp(c.name, 'results-only')
    label = 'only creating velmora''s two results';
  else
    label = ['`', c.name, '`'];
  end
  table = [table, sprintf('| %s | %.2f | %.2f | %.2f× |\n', label, 1e6 * c.module, 1e6 * c.empty, ...
                          c.module / c.empty)];
end
end

function text = memory_text(memory, resultsDir)
text = ['The library allocates nothing: ', strtrim(fileread(fullfile(resultsDir, 'allocation.txt'))), ...
        sprintf('.\n\nA 10^7-sample analysis, call by call: the growth of the process''s peak ')];
text = [text, sprintf(['resident set during the call, and of its resident set once the call has ', ...
        'returned, over its size just before the call, against the bytes the call must hold (its ', ...
        'results; for tessard also its private copy of the extrema, freed before it returns):\n\n'])];
text = [text, sprintf(['| call | results and copy (MB) | peak growth (MB) | held after the call (MB) |\n', ...
                       '|---|--:|--:|--:|\n'])];
for row = memory
  r = row{1};
  label = ['`', r{1}, '`'];
  if strcmp(r{1}, 'results-only')
    label = 'module only creating velmora''s results';
  end
  text = [text, sprintf('| %s | %.1f | %.1f | %.1f |\n', label, r{3} / 1e6, r{4} / 1e6, r{5} / 1e6)];
end
total = 0;
for row = memory
  if ~strcmp(row{1}{1}, 'results-only')
    total += row{1}{3};
  end
end
text = [text, sprintf(['\nWhole process (`/usr/bin/time -v`, maximum resident set), against the ', ...
        '%.1f MB of all the results of the analysis and tessard''s copy:\n\n'], total / 1e6)];
text = [text, code_block(fileread(fullfile(resultsDir, 'rss.txt')))];
end

function text = code_block(body)
text = sprintf('```\n%s\n```', regexprep(body, '\s+$', ''));
end

% ---------------------------------------------------------------- plots

function plots(lib, stages, imagesDir)
% Log-log plots drawn by gnuplot: each figure solid, its reference dashed,
% in the same colour.
n = sizes();
library_plot(fullfile(imagesDir, 'perf-statistic.png'), ...
             'Step statistic (solid) and its floor (dashed)', n, lib, ...
             {'stepStatistic/unweighted-w20', 'stepStatistic/unweighted-w200', ...
              'stepStatistic/weighted-w20', 'stepStatistic/weighted-w200'}, 'floor:');
library_plot(fullfile(imagesDir, 'perf-lists.png'), ...
             'List routines (solid) and the streaming floor of their bytes (dashed)', n, lib, ...
             {'findExtrema/w20', 'findExtrema/w200', 'thresholdList/w20', 'thresholdList/w200', ...
              'mergeLists/analysis', 'mergeLists/dense', 'copyList/w20'}, 'floor:');
library_plot(fullfile(imagesDir, 'perf-refine.png'), ...
             'Refinement (solid) and the straightforward fresh passes (dashed)', n, lib, ...
             {'refineBreakpoints/analysis', 'refineBreakpoints/dense'}, 'straightforward:');

series = struct('name', {}, 'x', {}, 'y', {}, 'colour', {}, 'dashed', {});
names = {'velmora', 'tessard', 'quorrin', 'whole'};
for k = 1:numel(names)
  s = stages(strcmp({stages.stage}, names{k}));
  series(end + 1) = struct('name', [names{k}, ' (modules)'], 'x', [s.samples], 'y', 1e3 * [s.module], ...
                           'colour', k, 'dashed', false);
  series(end + 1) = struct('name', [names{k}, ' (peer)'], 'x', [s.samples], 'y', 1e3 * [s.peer], ...
                           'colour', k, 'dashed', true);
end
gnuplot_plot(fullfile(imagesDir, 'perf-modules.png'), ...
             'Modules in Octave (solid) and the vectorised peer (dashed)', 'time per call (ms)', series);
end

function library_plot(file, name, n, lib, keys, prefix)
series = struct('name', {}, 'x', {}, 'y', {}, 'colour', {}, 'dashed', {});
for k = 1:numel(keys)
  series(end + 1) = struct('name', keys{k}, 'x', n, 'y', lib(keys{k}), 'colour', k, 'dashed', false);
  series(end + 1) = struct('name', [prefix, ' ', keys{k}], 'x', n, 'y', lib([prefix, keys{k}]), ...
                           'colour', k, 'dashed', true);
end
gnuplot_plot(file, name, 'time per sample (ns)', series);
end

function gnuplot_plot(file, name, yLabel, series)
script = [tempname(), '.gp'];
fid = fopen(script, 'w');
fprintf(fid, 'set terminal pngcairo size 1000,%d font "FreeSans,12"\n', 520 + 22 * ceil(numel(series) / 2));
fprintf(fid, 'set output "%s"\n', file);
fprintf(fid, 'set logscale xy\nset format x "10^{%%L}"\nset format y "10^{%%L}"\n');
fprintf(fid, 'set xlabel "samples"\nset ylabel "%s"\nset title "%s"\n', yLabel, name);
fprintf(fid, 'set key below maxrows %d noenhanced height 1.5\nset grid\n', ceil(numel(series) / 2));
fprintf(fid, 'set xrange [%g:%g]\n', min([series.x]) / 1.5, max([series.x]) * 1.5);
for k = 1:numel(series)
  fprintf(fid, '$s%d << EOD\n', k);
  fprintf(fid, '%.6g %.6g\n', [series(k).x(:), series(k).y(:)]');
  fprintf(fid, 'EOD\n');
end
parts = cell(1, numel(series));
for k = 1:numel(series)
  if series(k).dashed
    style = sprintf('with lines lw 1.5 dt 2 lc rgb "%s"', colour(series(k).colour));
  else
    style = sprintf('with linespoints lw 2.5 pt 7 ps 0.8 lc rgb "%s"', colour(series(k).colour));
  end
  parts{k} = sprintf('$s%d %s title "%s"', k, style, series(k).name);
end
fprintf(fid, 'plot %s\n', strjoin(parts, ', '));
fclose(fid);
[status, output] = system(sprintf('gnuplot "%s" 2>&1', script));
delete(script);
if status ~= 0
  error('bench_report:gnuplot', 'gnuplot failed on %s: %s', file, output);
end
end

function c = colour(k)
palette = {'#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2'};
c = palette{mod(k - 1, numel(palette)) + 1};
end
