function findsteps_report(resultsDir, docFile)
% FINDSTEPS_REPORT  Writes the findsteps section of DOCFILE
% (docs/performance.md) from the figures scripts/bench-findsteps left in
% RESULTSDIR, between the section's markers (FINDSTEPS_SECTION); the rest
% of the page stays as it is. Prints the targets table.
s = findsteps_settings();
single = single_results(resultsDir, s.sizes);
counts = csv_table(fullfile(resultsDir, 'counts.csv'), {'mode', 'samples', 'instructions', 'found', 'windows'});
memory = csv_table(fullfile(resultsDir, 'memory.csv'), {'role', 'mode', 'before', 'peak', 'signal', 'results'});
collection = collection_results(resultsDir);
lanes = lanes_results(fullfile(resultsDir, 'lanes.json'));

[targets, notes] = target_table(s, single, memory, collection, lanes, counts);
parts = {
  '## findsteps, its gateway and collections'
  ['This section is written by `scripts/bench-findsteps` (workloads in ', ...
   '`bench/octave/findsteps_settings.m`); run it again to refresh it. ', ...
   'Nothing here is typed in by hand.']
  strtrim(fileread(fullfile(resultsDir, 'machine.txt')))
  '### Targets'
  targets
  notes
  '### One trace: findsteps against the module chain'
  single_text(s, single)
  '### Instruction counts and where the time goes'
  counts_text(s, counts, resultsDir)
  '### Memory of one call'
  memory_text(memory)
  '### Collections: one call against a loop'
  collection_text(s, collection)
  '### The lanes statistic on a collection'
  lanes_text(lanes, resultsDir)};
[first, last] = findsteps_section();
section = strjoin([{first}; parts(~cellfun(@isempty, parts)); {last}], "\n\n");

text = fileread(docFile);
[before, old, after] = findsteps_section(text);
if isempty(old)
  before = [regexprep(before, '\s+$', ''), "\n\n"];
  after = "\n";
end
fid = fopen(docFile, 'w');
fputs(fid, [before, section, after]);
fclose(fid);
printf('%s\n', targets);
end

% ---------------------------------------------------------------- reading

function t = csv_table(file, names)
% Struct array, one element per line of FILE (no header), fields NAMES;
% numeric fields converted.
t = struct();
t = t([]);
if ~exist(file, 'file')
  return;
end
lines = strsplit(strtrim(fileread(file)), "\n");
for k = 1:numel(lines)
  fields = strsplit(strtrim(lines{k}), ',');
  if numel(fields) ~= numel(names)
    continue;
  end
  t(end + 1) = csv_record(fields, names);
end
end

function r = single_results(resultsDir, sizes)
% Per size: the median time of each mode and of the chain, runs, steps; the
% runs with the C library's blocks in huge pages as modes 'hugepages-...'.
r = struct('samples', {}, 'mode', {}, 'median', {}, 'runs', {}, 'steps', {});
for n = sizes
  for run = {{'single-%d.csv', ''}, {'single-hugepages-%d.csv', 'hugepages-'}}
    file = fullfile(resultsDir, sprintf(run{1}{1}, n));
    if ~exist(file, 'file')
      continue;
    end
    rows = csv_table_with_header(file);
    for mode = unique({rows.mode}, 'stable')
      m = rows(strcmp({rows.mode}, mode{1}));
      r(end + 1) = struct('samples', n, 'mode', [run{1}{2}, mode{1}], 'median', median([m.seconds]), ...
                          'runs', numel(m), 'steps', m(1).steps);
    end
  end
end
end

function row = csv_record(fields, names)
% One line's FIELDS as a struct with fields NAMES; numbers converted.
row = struct();
for f = 1:numel(names)
  value = str2double(fields{f});
  if isnan(value)
    value = fields{f};
  end
  row.(names{f}) = value;
end
end

function t = csv_table_with_header(file)
lines = strsplit(strtrim(fileread(file)), "\n");
names = strsplit(strtrim(lines{1}), ',');
t = struct();
t = t([]);
for k = 2:numel(lines)
  fields = strsplit(strtrim(lines{k}), ',');
  t(end + 1) = csv_record(fields, names);
end
end

function c = collection_results(resultsDir)
% Per thread setting: cores used and the median time of each form.
cores = csv_table(fullfile(resultsDir, 'cores.csv'), {'threads', 'cores', 'list'});
c = struct('threads', {}, 'cores', {}, 'list', {}, 'times', {});
for k = 1:numel(cores)
  file = fullfile(resultsDir, sprintf('collection-%d.csv', cores(k).threads));
  if ~exist(file, 'file')
    continue;
  end
  rows = csv_table_with_header(file);
  times = struct();
  for form = unique({rows.form}, 'stable')
    times.(strrep(form{1}, '-', '_')) = median([rows(strcmp({rows.form}, form{1})).seconds]);
  end
  list = cores(k).list;
  if isnumeric(list)
    list = sprintf('%d', list);
  end
  times.native = NaN;
  native = csv_table(fullfile(resultsDir, 'collection-native.csv'), {'threads', 'seconds'});
  hit = native([native.threads] == cores(k).threads);
  if ~isempty(hit)
    times.native = hit(1).seconds;
  end
  c(end + 1) = struct('threads', cores(k).threads, 'cores', cores(k).cores, 'list', list, 'times', times);
end
end

function l = lanes_results(file)
% Median nanoseconds per sample of every lanes benchmark, by name, and the
% run's context.
data = jsondecode(fileread(file));
runs = data.benchmarks;
if ~iscell(runs)
  runs = num2cell(runs);
end
l.ns = containers.Map();
for k = 1:numel(runs)
  r = runs{k};
  if isfield(r, 'aggregate_name') && strcmp(r.aggregate_name, 'median')
    l.ns(r.run_name) = r.real_time * unit_ns(r.time_unit) / r.samples;
  end
end
l.context = data.context;
end

% ---------------------------------------------------------------- figures

function m = mode_median(single, mode, n)
m = NaN;
hit = single(strcmp({single.mode}, mode) & [single.samples] == n);
if ~isempty(hit)
  m = hit.median;
end
end

function x = times_chain(single, mode, n)
% Over the chain of the same runs (with huge pages, the chain's with them).
chain = 'chain';
if strncmp(mode, 'hugepages-', 10)
  chain = 'hugepages-chain';
end
x = mode_median(single, mode, n) / mode_median(single, chain, n);
end

function label = size_label(n)
label = sprintf('10^%d', round(log10(n)));
end

function word = verdict(ok)
if isempty(ok) || any(isnan(ok))
  word = 'not measured';
elseif all(ok)
  word = 'yes';
elseif any(ok)
  word = 'in part';
else
  word = 'no';
end
end

function text = at_sizes(values, sizes, format)
parts = arrayfun(@(n, v) sprintf(['%s: ', format], size_label(n), v), sizes, values, 'UniformOutput', false);
text = strjoin(parts, ', ');
end

function x = beyond(memory, mode)
% The peak of the call's process less that of the process holding the
% signal and the call's results, and the signal's bytes.
call = memory(strcmp({memory.role}, 'call') & strcmp({memory.mode}, mode));
hold = memory(strcmp({memory.role}, 'hold') & strcmp({memory.mode}, mode));
x = struct('bytes', NaN, 'signal', NaN, 'call', NaN, 'hold', NaN, 'results', NaN);
if ~isempty(call) && ~isempty(hold)
  x = struct('bytes', call.peak - hold.peak, 'signal', call.signal, 'call', call.peak, ...
             'hold', hold.peak, 'results', hold.results);
end
end

function x = kernel_over_floor(lanes, shape, form, window)
% The best kernel's time per sample over the serial-chain floor's.
best = lanes.context.lane_kernel_best;
name = sprintf('stepStatisticLanes/%s-w%d-%s/%s', form, window, best, shape);
floorName = sprintf('floor:stepStatisticLanes/unweighted-w%d/%s', window, shape);
x = NaN;
if isKey(lanes.ns, name) && isKey(lanes.ns, floorName)
  x = lanes.ns(name) / lanes.ns(floorName);
end
end

% ---------------------------------------------------------------- targets

function [table, notes] = target_table(s, single, memory, collection, lanes, counts)
items = cell(0, 3);
sizes = s.sizes;
ratio = arrayfun(@(n) times_chain(single, 'default', n), sizes);
items(end + 1, :) = {'findsteps, defaults, ≤ 3 × the module chain', at_sizes(ratio, sizes, '%.1f×'), ...
                     verdict(ratio <= 3)};
for mode = {'maxsteps', 'minsegment'}
  ratio = arrayfun(@(n) times_chain(single, mode{1}, n), sizes);
  items(end + 1, :) = {sprintf('findsteps, %s, ≤ 6 × the module chain', mode_name(s, mode{1})), ...
                       at_sizes(ratio, sizes, '%.1f×'), verdict(ratio <= 6)};
end
growth = cellfun(@(m) mode_median(single, m, sizes(end)) / mode_median(single, m, sizes(1)), ...
                 {'default', 'maxsteps', 'minsegment'});
items(end + 1, :) = {sprintf('findsteps: time at %s ≤ 12 × time at %s', size_label(sizes(end)), size_label(sizes(1))), ...
                     sprintf('defaults %.1f×, MaxSteps %.1f×, MinSegment %.1f×', growth), verdict(growth <= 12)};
modes = {'default', 'maxsteps', 'minsegment'};
shares = cellfun(@(m) beyond(memory, m).bytes / beyond(memory, m).signal, modes);
items(end + 1, :) = {sprintf('findsteps'' peak memory beyond the signal and results ≤ 2 × the signal''s bytes (%s)', ...
                             size_label(sizes(end))), ...
                     sprintf('defaults %.2f×, MaxSteps %.2f×, MinSegment %.2f×', shares), verdict(shares <= 2)};
for c = collection
  speedup = c.times.findsteps_loop / c.times.findsteps_call;
  items(end + 1, :) = {sprintf('collection, one findsteps call on %s, speed-up ≥ 0.7 × cores used (%d)', ...
                               threads_label(c.threads), c.cores), ...
                       sprintf('%.2f× (%.2f per core)', speedup, speedup / c.cores), ...
                       verdict(speedup / c.cores >= 0.7)};
end
for shape = {'1000x10000', '64x10000'}
  for form = {'unweighted', 'weighted'}
    ratio = arrayfun(@(w) kernel_over_floor(lanes, shape{1}, form{1}, w), [8 64]);
    items(end + 1, :) = {sprintf('lanes statistic (%s), %s, %s ≤ 0.5 × single-trace serial-chain floor', ...
                                 lanes.context.lane_kernel_best, form{1}, strrep(shape{1}, 'x', ' traces × ')), ...
                         sprintf('w8: %.2f×, w64: %.2f×', ratio), verdict(ratio <= 0.5)};
  end
end
table = sprintf('| target | measured | met |\n|---|---|---|\n');
for k = 1:rows(items)
  table = [table, sprintf('| %s | %s | %s |\n', items{k, :})];
end
table = strtrim(table);
notes = miss_notes(s, single, counts, collection, lanes, items);
end

function name = mode_name(s, mode)
switch mode
  case 'default', name = 'defaults';
  case 'maxsteps', name = sprintf('MaxSteps %g %% of the true count', 100 * s.maxStepsShare);
  case 'minsegment', name = sprintf('MinSegment %d', s.minSegment);
  case 'stepfit', name = 'stepfit alone, defaults';
  case 'chain', name = 'module chain';
  case 'hugepages-default', name = 'defaults, the C library''s blocks in huge pages';
  case 'hugepages-chain', name = 'module chain, the C library''s blocks in huge pages';
end
end

function label = threads_label(threads)
if threads == 0
  label = 'the default threads (every core)';
else
  label = sprintf('%d thread%s', threads, plural(threads));
end
end

function p = plural(n)
p = '';
if n ~= 1
  p = 's';
end
end

function notes = miss_notes(s, single, counts, collection, lanes, items)
% What the figures say about the targets missed.
missed = ~strcmp(items(:, 3), 'yes');
if ~any(missed)
  notes = '';
  return;
end
list = {};
one = s.sizes(1);
engine = counts(strcmp({counts.mode}, 'default'));
floorName = sprintf('floor:stepStatisticLanes/unweighted-w64/1x%d', one);
if ~isempty(engine) && isKey(lanes.ns, floorName) && any(missed(1:2))
  floorMs = lanes.ns(floorName) * one / 1e6;
  list{end + 1} = sprintf(['On one trace the engine computes the step statistic at %d windows ', ...
    '(2, 4, 8, ... up to a quarter of the trace). Each is a serial chain of additions, %.1f ms ', ...
    'at %s samples on one core; the windows run side by side in SIMD lanes, a few per pass, so ', ...
    'they cost a few such chains rather than %d, against %.0f ms for the whole module chain. ', ...
    'Beyond them come the candidate scan, the noise estimate, the segmentation in two stages ', ...
    '(whether there are steps, then where) and the exact placement of every step, each a pass ', ...
    'or more over the samples (profiles below).'], engine.windows, floorMs, size_label(one), ...
    engine.windows, 1e3 * mode_median(single, 'chain', one));
end
if any(missed & strncmp(items(:, 1), 'findsteps: time at', 18))
  list{end + 1} = sprintf(['Time at %s grows more than tenfold over %s although every pass is ', ...
    'linear in the samples: at %s the trace and the engine''s arrays (some tens of MB) largely ', ...
    'stay in this machine''s caches, at %s they do not, and each pass runs at the speed of ', ...
    'memory. The module chain grows by more still (ratios above).'], size_label(s.sizes(end)), ...
    size_label(one), size_label(one), size_label(s.sizes(end)));
  big = s.sizes(end);
  huge = mode_median(single, 'hugepages-default', big) / mode_median(single, 'hugepages-default', one);
  if ~isnan(huge)
    list{end} = [list{end}, sprintf([' Part of it is the host''s: every array of %s samples is a fresh ', ...
      'mapping, faulted in 4 KiB pages (the levels array Octave makes alone takes about %d thousand ', ...
      'faults), while at %s freed memory is used again. With the C library''s blocks in huge pages ', ...
      'the defaults take %.1f ms at %s and %.0f ms at %s, %.1f× (table above).'], size_label(big), ...
      round(8 * big / 4096 / 1e3), size_label(one), 1e3 * mode_median(single, 'hugepages-default', one), ...
      size_label(one), 1e3 * mode_median(single, 'hugepages-default', big), size_label(big), huge)];
  end
end
if any(missed(2:3))
  list{end + 1} = ['With MaxSteps the penalty is found by an exact search of the penalty path, ', ...
    'an optimal partition at every trial: a dozen or so in the first round of the segmentation, ', ...
    'a few in each round after it, which starts from the penalty found before; most of what that ', ...
    'mode adds is `optimalPartition` (profiles below).'];
end
if ~isempty(collection) && any(missed & strncmp(items(:, 1), 'collection', 10))
  c = collection(end);
  wrapper = c.times.findsteps_call - c.times.stepfit_call;
  list{end + 1} = sprintf(['A collection''s one call has serial parts that its threads do not ', ...
    'share. With %s it took %.2f s: the engine alone %.2f s (the loop of stepfit calls over ', ...
    'that: %.2f per core), the gateway %.2f s more (checking and creating its arrays: the levels ', ...
    'of all %d samples, a cell of one array per trace, and the tables, which Octave copies as ', ...
    'the call returns), findsteps'' own Octave code ', ...
    '%.2f s more. The loop pays the wrapper''s cost per call too, %.2f s over the loop of stepfit ', ...
    'calls, which is why its speed-up is the larger of the two.'], threads_label(c.threads), ...
    c.times.findsteps_call, c.times.native, c.times.stepfit_loop / c.times.native / c.cores, ...
    c.times.stepfit_call - c.times.native, s.traces * s.samples, wrapper, ...
    c.times.findsteps_loop - c.times.stepfit_loop);
end
weightedMissed = false;
for k = find(missed)'
  weightedMissed = weightedMissed || ~isempty(strfind(items{k, 1}, 'weighted,'));
end
shape = '1000x10000';
name = sprintf('stepStatisticLanes/weighted-w64-%s/%s', lanes.context.lane_kernel_best, shape);
singleName = sprintf('single:stepStatisticLanes/weighted-w64/%s', shape);
floorName = sprintf('floor:stepStatisticLanes/unweighted-w64/%s', shape);
if weightedMissed && isKey(lanes.ns, name)
  list{end + 1} = sprintf(['The weighted statistic (findsteps runs it only with ''Weights'') divides ', ...
    'twice per sample in every lane, and the divider''s throughput per instruction is about the ', ...
    'same at every width: on 1000 traces at window 64 its lanes take %.2f ns per sample, %.1f times ', ...
    'less than stepStatistic trace by trace (%.2f ns), but the floor of the target is the ', ...
    'unweighted chain''s, %.2f ns.'], lanes.ns(name), lanes.ns(singleName) / lanes.ns(name), ...
    lanes.ns(singleName), lanes.ns(floorName));
end
notes = sprintf('Where a target is missed:\n\n');
for k = 1:numel(list)
  notes = [notes, sprintf('- %s\n', list{k})];
end
notes = strtrim(notes);
end

% ---------------------------------------------------------------- sections

function text = single_text(s, single)
text = sprintf(['The trace: `steptrace(N, ''Dwell'', [%d %d], ''StepSize'', %g, ''Seed'', %d)`, a ', ...
  'step every %d samples, of %g noise standard deviations up or down at random, on white ', ...
  'Gaussian noise of s.d. %g (N/%d - 1 steps). The module chain is the README''s ten-line ', ...
  'analysis with sigma known (%g): `velmora` and `tessard` at windows %s (threshold %g sigma, ', ...
  'tolerance the window), each merging into the list of the last, then `quorrin`. findsteps is ', ...
  'called with its three outputs: with its defaults, with ''MaxSteps'' %g of the true count, ', ...
  'with ''MinSegment'' %d; and the gateway `stepfit` alone with the defaults (its six outputs), ', ...
  'which shows what findsteps'' own code adds. One `octave-cli` per size, pinned to one core; ', ...
  'every run of a mode comes right after a run of the chain, so both see the same load, and ', ...
  'one untimed run of each comes first. Medians:\n\n'], s.dwell, s.dwell, s.stepSize, s.seed, ...
  s.dwell, s.stepSize, s.sigma, s.dwell, s.sigma, mat2str(s.chainWindows), s.chainThreshold, ...
  s.maxStepsShare, s.minSegment);
text = [text, sprintf('| path | samples | steps found | runs | median (ms) | × chain |\n|---|--:|--:|--:|--:|--:|\n')];
for n = s.sizes
  for mode = {'chain', 'default', 'maxsteps', 'minsegment', 'stepfit', 'hugepages-chain', 'hugepages-default'}
    hit = single(strcmp({single.mode}, mode{1}) & [single.samples] == n);
    if isempty(hit) && strncmp(mode{1}, 'hugepages-', 10)
      continue;
    end
    if isempty(hit)
      text = [text, sprintf('| %s | %d | - | - | not measured | - |\n', mode_name(s, mode{1}), n)];
      continue;
    end
    text = [text, sprintf('| %s | %d | %d | %d | %.1f | %.2f× |\n', mode_name(s, mode{1}), n, hit.steps, ...
                          hit.runs, 1e3 * hit.median, times_chain(single, mode{1}, n))];
  end
end
text = [text, sprintf('\nTime at %s over time at %s:', size_label(s.sizes(end)), size_label(s.sizes(1)))];
for mode = {'chain', 'default', 'maxsteps', 'minsegment', 'stepfit', 'hugepages-default'}
  growth = mode_median(single, mode{1}, s.sizes(end)) / mode_median(single, mode{1}, s.sizes(1));
  if ~isnan(growth)
    text = [text, sprintf(' %s %.1f×;', mode_name(s, mode{1}), growth)];
  end
end
text = [text(1:end - 1), '.'];
if any(strcmp({single.mode}, 'hugepages-default'))
  text = [text, sprintf(['\n\nThe huge-page rows come from a second `octave-cli` per size started with ', ...
    '`GLIBC_TUNABLES=glibc.malloc.hugetlb=1`, a setting of the C library (glibc 2.35 on) that maps its ', ...
    'large blocks in 2 MiB pages; the toolbox does not need it and the targets are judged without it. ', ...
    'Octave makes the levels array (%s MB at %s) with a zero fill, which without it faults ', ...
    'the pages in 4 KiB at a time; it shows what those fresh pages cost.'], ...
    sprintf('%.0f', 8 * s.sizes(end) / 1e6), size_label(s.sizes(end)))];
end
end

function text = counts_text(s, counts, resultsDir)
text = sprintf(['Instructions executed by the native work alone (valgrind''s callgrind, counting only ', ...
  '`runWorkload` of `bench/findsteps_native.cpp`: the library routines the chain''s gateways ', ...
  'call, in their order, and `analyseTraces` on the one trace as stepfit calls it; no host, no ', ...
  'arrays of Octave). These do not vary from run to run, unlike the times above, but they weigh ', ...
  'a division or a dependent addition like any other instruction:\n\n']);
text = [text, sprintf(['| work | samples | breakpoints | windows | instructions (millions) | per sample ', ...
                       '| × chain |\n|---|--:|--:|--:|--:|--:|--:|\n'])];
chain = counts(strcmp({counts.mode}, 'chain'));
for c = counts
  text = [text, sprintf('| %s | %d | %d | %d | %.1f | %.0f | %.2f× |\n', mode_name(s, c.mode), c.samples, ...
                        c.found, c.windows, c.instructions / 1e6, c.instructions / c.samples, ...
                        c.instructions / chain.instructions)];
end
profiles = {};
for mode = {'default', 'maxsteps'}
  file = fullfile(resultsDir, sprintf('profile-instructions-%s.csv', mode{1}));
  if exist(file, 'file')
    profiles(end + 1, :) = {sprintf('instructions, %s, %s samples (callgrind)', mode_name(s, mode{1}), ...
                                    size_label(s.sizes(1))), file};
  end
end
files = dir(fullfile(resultsDir, 'profile-time-*.csv'));
for k = 1:numel(files)
  parts = regexp(files(k).name, 'profile-time-(\w+)-(\d+)\.csv', 'tokens', 'once');
  profiles(end + 1, :) = {sprintf('time, %s, %s samples (perf, one core)', mode_name(s, parts{1}), ...
                                  size_label(str2double(parts{2}))), fullfile(resultsDir, files(k).name)};
end
if isempty(profiles)
  return;
end
text = [text, sprintf(['\nWhere the engine''s work goes: each function''s own share (inlined ', ...
  'callees included), the largest eight:\n'])];
for k = 1:rows(profiles)
  text = [text, sprintf('\n%s:\n\n| share | function |\n|--:|---|\n', profiles{k, 1})];
  lines = strsplit(strtrim(fileread(profiles{k, 2})), "\n");
  for line = lines
    comma = find(line{1} == ',', 1);
    if isempty(comma)
      continue;
    end
    name = strtrim(line{1}(comma + 1:end));
    if numel(name) > 70
      name = [name(1:67), '...'];
    end
    text = [text, sprintf('| %s %% | `%s` |\n', line{1}(1:comma - 1), name)];
  end
end
text = strtrim(text);
end

function text = memory_text(memory)
signal = memory(strcmp({memory.role}, 'signal'));
text = sprintf(['Each figure comes from fresh `octave-cli` processes (`bench/octave/findsteps_memory.m`) ', ...
  'that first load the trace from a file (which takes no memory beyond the array). One then makes ', ...
  'one call and reads its peak resident set (`VmHWM` of /proc/self/status) right after it; a ', ...
  'second loads the results that call returned, saved to a file, beside the signal, so that it ', ...
  'holds exactly what the first held after its call, and reads its peak. The difference is what ', ...
  'the call needed beyond the signal and its results, at any moment of the call. A third only ', ...
  'loads the signal: %.1f MB; the second''s peak less that is the results'' own size, which ', ...
  'shows that loading them took nothing extra.\n\n'], peak_mb(signal));
text = [text, sprintf(['| call | signal (MB) | results (MB) | peak of the call (MB) | peak holding ', ...
  'signal and results (MB) | beyond (MB) | × signal |\n|---|--:|--:|--:|--:|--:|--:|\n'])];
for mode = {'default', 'maxsteps', 'minsegment', 'stepfit'}
  x = beyond(memory, mode{1});
  if isnan(x.bytes)
    text = [text, sprintf('| %s | - | - | not measured | - | - | - |\n', mode_label(mode{1}))];
    continue;
  end
  text = [text, sprintf('| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f× |\n', mode_label(mode{1}), ...
                        x.signal / 1e6, x.results / 1e6, x.call / 1e6, x.hold / 1e6, x.bytes / 1e6, ...
                        x.bytes / x.signal)];
end
text = strtrim(text);
end

function mb = peak_mb(row)
mb = NaN;
if ~isempty(row)
  mb = row(1).peak / 1e6;
end
end

function label = mode_label(mode)
s = findsteps_settings();
label = ['findsteps, ', mode_name(s, mode)];
if strcmp(mode, 'stepfit')
  label = 'the gateway stepfit alone, defaults';
end
end

function text = collection_text(s, collection)
text = sprintf(['%d traces of %d samples (`findsteps_trace` with seeds 1 to %d), as a cell array: one ', ...
  'findsteps call with ''Threads'' set, against the same traces one by one in a loop with the ', ...
  'same ''Threads'' (three outputs each time); then the same for the gateway stepfit alone (six ', ...
  'outputs; the cell array of traces, as findsteps passes it). Each setting runs in its own `octave-cli`, ', ...
  'pinned to as many cores as it has threads (the default, every core, is not pinned), with the ', ...
  'loop in the same process; three runs each, medians, after a check that the one call gives ', ...
  'the loop''s results bit for bit. Speed-up: the loop''s time over the one call''s; per core: ', ...
  'that over the cores used.\n\n'], s.traces, s.samples, s.traces);
text = [text, sprintf(['The last columns split the one findsteps call: the engine alone on the same ', ...
  'traces and cores (`bench/findsteps_native.cpp`, analyseTraces, no host, median of three), ', ...
  'what the gateway adds to it (checking and creating arrays: the levels of every trace in a ', ...
  'cell, made while the threads already analyse, and the tables, which Octave copies as the ', ...
  'call returns), and what findsteps'' own Octave code adds ', ...
  'to the gateway (checking the traces, cutting the tables and reporting per trace).\n\n'])];
text = [text, sprintf(['| threads | cores used | findsteps loop (s) | one call (s) | speed-up | per core ', ...
  '| stepfit loop (s) | one call (s) | speed-up | per core | engine alone (s) | gateway adds (s) ', ...
  '| findsteps.m adds (s) |\n|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n'])];
for c = collection
  t = c.times;
  a = t.findsteps_loop / t.findsteps_call;
  b = t.stepfit_loop / t.stepfit_call;
  where = c.list;
  if c.threads == 0
    label = 'default';
    where = sprintf('%d (all)', c.cores);
  else
    label = sprintf('%d', c.threads);
    where = sprintf('%d (%s)', c.cores, where);
  end
  text = [text, sprintf(['| %s | %s | %.3f | %.3f | %.2f× | %.2f | %.3f | %.3f | %.2f× | %.2f | %.3f ', ...
                         '| %.3f | %.3f |\n'], label, where, t.findsteps_loop, t.findsteps_call, a, a / c.cores, ...
                        t.stepfit_loop, t.stepfit_call, b, b / c.cores, t.native, t.stepfit_call - t.native, ...
                        t.findsteps_call - t.stepfit_call)];
end
text = strtrim(text);
end

function text = lanes_text(lanes, resultsDir)
ctx = lanes.context;
groups = fieldnames(ctx)(strncmp(fieldnames(ctx), 'lane_group_', 11));
[~, order] = ismember(cellfun(@(g) g(12:end), groups, 'UniformOutput', false), {'scalar', 'sse2', 'avx2', 'avx512'});
[~, order] = sort(order);
groups = groups(order);
widths = cellfun(@(g) sprintf('%s %s', g(12:end), ctx.(g)), groups, 'UniformOutput', false);
text = sprintf(['`bench/bench_lanes.cpp`, pinned to one core, five repetitions, medians per sample of the ', ...
  'whole collection. The engine''s statistic of a collection runs traces side by side in SIMD lanes, ', ...
  'each lane the exact single-trace chain; the kernel this machine''s engine takes is `%s`. Traces ', ...
  'side by side per pass, by kernel: %s (SSE2 vectors hold 2 doubles, AVX2 4, AVX-512 8). The ', ...
  'floor is the single-trace serial chain (three dependent additions per sample, no store) run ', ...
  'over the same traces one after another; `stepStatistic` is the library''s routine called trace ', ...
  'by trace; memcpy copies the collection once. The last collection is one trace alone, as in a ', ...
  'single-trace analysis: its lanes carry copies of it, which is why the engine gives a lone ', ...
  'trace to `stepStatistic`.\n\n'], ctx.lane_kernel_best, strjoin(widths, ', '));
text = [text, sprintf(['| collection | form | window | kernel | ns/sample | × floor | stepStatistic ', ...
  'trace by trace ns/sample | floor ns/sample | memcpy ns/sample |\n|---|---|--:|---|--:|--:|--:|--:|--:|\n'])];
kernels = cellfun(@(g) g(12:end), groups, 'UniformOutput', false);
[~, order] = ismember(kernels, {'scalar', 'sse2', 'avx2', 'avx512'});
[~, order] = sort(order);
kernels = kernels(order);
for shape = {'1000x10000', '64x10000', '1x1000000'}
  memName = sprintf('stream:stepStatisticLanes/memcpy/%s', shape{1});
  for form = {'unweighted', 'weighted'}
    for window = [8 64]
      floorName = sprintf('floor:stepStatisticLanes/unweighted-w%d/%s', window, shape{1});
      singleName = sprintf('single:stepStatisticLanes/%s-w%d/%s', form{1}, window, shape{1});
      for k = 1:numel(kernels)
        name = sprintf('stepStatisticLanes/%s-w%d-%s/%s', form{1}, window, kernels{k}, shape{1});
        if ~isKey(lanes.ns, name)
          continue;
        end
        text = [text, sprintf('| %s | %s | %d | %s | %.3f | %.2f× | %.3f | %.3f | %.3f |\n', ...
                              strrep(shape{1}, 'x', ' × '), form{1}, window, kernels{k}, lanes.ns(name), ...
                              lanes.ns(name) / lanes.ns(floorName), lanes.ns(singleName), ...
                              lanes.ns(floorName), lanes.ns(memName))];
      end
    end
  end
end
text = strtrim(text);
end
