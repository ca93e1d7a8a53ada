function bytes = status_bytes(field)
%STATUS_BYTES  A memory figure of this process from /proc/self/status, in
%   bytes: FIELD is its name there, e.g. 'VmRSS' or 'VmHWM' (the peak).
text = fileread('/proc/self/status');
kb = regexp(text, [field, ':\s*(\d+) kB'], 'tokens', 'once');
bytes = 1024 * str2double(kb{1});
end
