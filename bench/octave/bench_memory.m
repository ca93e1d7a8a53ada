function bench_memory(count, csvFile)
% BENCH_MEMORY  Memory of each module call of a COUNT-sample analysis: the
% growth of this process's peak resident set over its size just before the
% call, and of its resident set once the call has returned, against the
% bytes of the call's results and, for tessard, of its private copy of the
% extrema. Linux only (/proc/self). Writes CSVFILE.
s = bench_settings();
signal = bench_signal(count, s.seed);
out = fopen(csvFile, 'w');
fprintf(out, 'call,samples,expected_bytes,peak_growth_bytes,held_bytes\n');
printf('%-13s %14s %18s %12s\n', 'call', 'results (MB)', 'peak growth (MB)', 'held (MB)');

[growth, statistic, extrema] = peak_growth(@() velmora(signal, s.window), 2);
report(out, 'velmora', count, 8 * count + 4 * count, growth);

candidates = find(extrema == -1, 1) - 1;
[growth, merged] = peak_growth(@() tessard(statistic, extrema, int32(-1), s.threshold, s.tolerance), 1);
report(out, 'tessard', count, 4 * count + 4 * (candidates + 1), growth);

[growth, refined] = peak_growth(@() quorrin(signal, merged), 1);
report(out, 'quorrin', count, 4 * count, growth);

% The yardstick: a module that only creates velmora's two results.
growth = peak_growth(@() bench_two_results(signal, s.window), 2);
report(out, 'results-only', count, 8 * count + 4 * count, growth);
fclose(out);
printf('(the signal itself: %.1f MB; %d breakpoints found)\n', 8 * count / 1e6, numel(list_entries(refined)));
end

function varargout = peak_growth(call, outputs)
% The peak resident set during CALL and the resident set after it, above
% the resident set before it; and the call's results.
before = status_bytes('VmRSS');
fid = fopen('/proc/self/clear_refs', 'w');
fputs(fid, '5');  % resets the peak to the current resident set
fclose(fid);
results = cell(1, outputs);
[results{:}] = call();
growth = [status_bytes('VmHWM'), status_bytes('VmRSS')] - before;
varargout = [{growth}, results];
end

function report(out, name, count, expected, growth)
printf('%-13s %14.1f %18.1f %12.1f\n', name, expected / 1e6, growth(1) / 1e6, growth(2) / 1e6);
fprintf(out, '%s,%d,%d,%d,%d\n', name, count, expected, growth(1), growth(2));
end
