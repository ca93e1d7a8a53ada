function bench_memory(count, csvFile)
% BENCH_MEMORY  Peak memory of each module call of a COUNT-sample analysis:
% the growth of this process's peak resident set over its size just before
% the call, against the bytes of the call's results and, for tessard, of its
% private copy of the extrema. Linux only (/proc/self). Writes CSVFILE.
s = bench_settings();
signal = bench_signal(count, s.seed);
out = fopen(csvFile, 'w');
fprintf(out, 'call,samples,expected_bytes,peak_growth_bytes\n');
printf('%-8s %16s %16s\n', 'call', 'results (MB)', 'peak growth (MB)');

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
% The peak resident set during CALL above the resident set before it, and
% the call's results.
before = status_bytes('VmRSS');
fid = fopen('/proc/self/clear_refs', 'w');
fputs(fid, '5');  % resets the peak to the current resident set
fclose(fid);
results = cell(1, outputs);
[results{:}] = call();
varargout = [{status_bytes('VmHWM') - before}, results];
end

function bytes = status_bytes(field)
text = fileread('/proc/self/status');
kb = regexp(text, [field, ':\s*(\d+) kB'], 'tokens', 'once');
bytes = 1024 * str2double(kb{1});
end

function report(out, name, count, expected, growth)
printf('%-8s %16.1f %16.1f\n', name, expected / 1e6, growth / 1e6);
fprintf(out, '%s,%d,%d,%d\n', name, count, expected, growth);
end
