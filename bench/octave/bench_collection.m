function bench_collection(threads, repeats, tracesFile, csvFile)
% BENCH_COLLECTION  Times, in this one Octave process, the collection of
% TRACESFILE (a cell array `traces`) analysed in one call with 'Threads'
% THREADS (0: the default, every core) against the same traces analysed one
% by one in a loop with the same settings ('Threads' too: a single trace
% runs its windows on that many threads); then the same for the gateway
% stepfit alone (given the cell array of traces, as findsteps passes it).
% Each form
% runs REPEATS times, alternating, after one untimed run of each; the one
% call's results are checked to be those of the loop, bit for bit. Writes
% every time to CSVFILE (form, threads, run, seconds) and prints medians.
load(tracesFile, 'traces');
count = numel(traces);
settings = NaN(1, 7);
settings(7) = threads;  % the engine's settings row: threads last
forms = {
  'findsteps-loop', @() findsteps_loop(traces, threads);
  'findsteps-call', @() findsteps_call(traces, threads);
  'stepfit-loop',   @() stepfit_loop(traces, settings);
  'stepfit-call',   @() stepfit_call(traces, settings)};

% The one call gives every trace's results of the loop.
[loopSteps, loopLevels] = findsteps_loop(traces, threads);
[callSteps, callLevels] = findsteps_call(traces, threads);
if ~isequal(loopSteps, callSteps(:)) || ~isequal(loopLevels, callLevels(:))
  error('bench_collection:differ', 'the one call and the loop give different results');
end
stepfit_loop(traces, settings);
stepfit_call(traces, settings);

out = fopen(csvFile, 'w');
fprintf(out, 'form,threads,run,seconds\n');
times = zeros(repeats, rows(forms));
for r = 1:repeats
  for f = 1:rows(forms)
    start = tic();
    forms{f, 2}();
    times(r, f) = toc(start);
    fprintf(out, '%s,%d,%d,%.9g\n', forms{f, 1}, threads, r, times(r, f));
  end
end
fclose(out);
printf('%d traces, threads %d:', count, threads);
printf(' %s %.3f s', [forms(:, 1)'; num2cell(median(times, 1))]{:});
printf('\n');
end

function [steps, levels] = findsteps_loop(traces, threads)
steps = cell(numel(traces), 1);
levels = cell(numel(traces), 1);
for k = 1:numel(traces)
  [steps{k}, levels{k}, info] = findsteps(traces{k}, 'Threads', threads);
end
end

function [steps, levels] = findsteps_call(traces, threads)
[steps, levels, info] = findsteps(traces, 'Threads', threads);
end

function stepfit_loop(traces, settings)
for k = 1:numel(traces)
  [a, b, c, d, e, f] = stepfit(traces{k}, [], [], [], settings);
end
end

function stepfit_call(traces, settings)
[a, b, c, d, e, f] = stepfit(traces, [], [], [], settings);
end
