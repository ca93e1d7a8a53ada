function bench_findsteps(count, repeats, csvFile, only)
% BENCH_FINDSTEPS  Times, in this one Octave process, the README's module
% chain and findsteps on the COUNT-sample benchmark trace: findsteps with
% its defaults, with 'MaxSteps' and with 'MinSegment', and the gateway
% stepfit alone with the defaults. Each mode runs REPEATS times, each run
% right after a run of the chain, so both see the same load; one run of
% each comes first, untimed. Writes every time to CSVFILE (mode, samples,
% run, seconds, steps found) and prints the medians. ONLY, a cell array of
% mode names, runs just those.
s = findsteps_settings();
[x, truth] = findsteps_trace(count, s);
maxSteps = round(s.maxStepsShare * numel(truth));
modes = {
  'default',    @() findsteps(x);
  'maxsteps',   @() findsteps(x, 'MaxSteps', maxSteps);
  'minsegment', @() findsteps(x, 'MinSegment', s.minSegment);
  'stepfit',    @() stepfit(x, [], [], [], [])};
if nargin >= 4
  modes = modes(ismember(modes(:, 1), only), :);
end
out = fopen(csvFile, 'w');
fprintf(out, 'mode,samples,run,seconds,steps\n');
chainTimes = [];
printf('%d samples, %d true steps; MaxSteps %d, MinSegment %d\n', count, numel(truth), maxSteps, ...
       s.minSegment);
for m = 1:rows(modes)
  [name, call] = modes{m, :};
  chain = @() readme_chain(x, s.sigma, s);
  found = steps_of(name, call);
  chainFound = numel(list_entries(chain()));
  times = zeros(repeats, 1);
  for r = 1:repeats
    start = tic();
    chain();
    chainTime = toc(start);
    chainTimes(end + 1) = chainTime;
    fprintf(out, 'chain,%d,%d,%.9g,%d\n', count, numel(chainTimes), chainTime, chainFound);
    start = tic();
    timed_call(name, call);
    times(r) = toc(start);
    fprintf(out, '%s,%d,%d,%.9g,%d\n', name, count, r, times(r), found);
  end
  printf('  %-10s %9.3f s median of %d (%d steps); chain so far %.3f s\n', name, median(times), ...
         repeats, found, median(chainTimes));
end
fclose(out);
end

% Calls as a user would: all three outputs of findsteps, all six of stepfit.
function timed_call(name, call)
if strcmp(name, 'stepfit')
  [a, b, c, d, e, f] = call();
else
  [b, levels, info] = call();
end
end

function found = steps_of(name, call)
if strcmp(name, 'stepfit')
  [steps, levels] = call();
  found = rows(steps);
else
  [b, levels, info] = call();
  found = numel(b);
end
end
