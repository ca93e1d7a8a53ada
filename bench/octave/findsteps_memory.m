function findsteps_memory(role, mode, signalFile, resultsFile)
% FINDSTEPS_MEMORY  One side of the peak-memory measurement of findsteps;
% each runs in a fresh Octave process, which first loads from SIGNALFILE
% the benchmark trace x and the number of its true steps, truthCount:
%   'call'  reads the process's peak resident set (VmHWM), runs one call
%           in MODE ('default', 'maxsteps', 'minsegment': findsteps with
%           three outputs; 'stepfit': the gateway alone, six outputs),
%           reads the peak again and saves the results to RESULTSFILE
%   'hold'  loads those results from RESULTSFILE beside the signal, so
%           that it holds exactly what the first process held after its
%           call, and reads its peak
%   'signal' only reads its peak
% Each prints one line: role, mode, peak before (for 'call'), peak at the
% end, bytes of the signal, bytes of the results (Linux only: /proc/self).
% The call's memory beyond the signal and its results is the peak of
% 'call' less that of 'hold'.
s = findsteps_settings();
load(signalFile, 'x', 'truthCount');
before = status_bytes('VmHWM');
resultBytes = 0;
switch role
  case 'call'
    switch mode
      case 'default'
        [b, levels, info] = findsteps(x);
      case 'maxsteps'
        [b, levels, info] = findsteps(x, 'MaxSteps', round(s.maxStepsShare * truthCount));
      case 'minsegment'
        [b, levels, info] = findsteps(x, 'MinSegment', s.minSegment);
      case 'stepfit'
        [b, levels, info, segments, outliers, windows] = stepfit(x, [], [], [], []);
    end
    peak = status_bytes('VmHWM');
    if strcmp(mode, 'stepfit')
      save('-binary', resultsFile, 'b', 'levels', 'info', 'segments', 'outliers', 'windows');
    else
      save('-binary', resultsFile, 'b', 'levels', 'info');
    end
  case 'hold'
    results = load(resultsFile);
    peak = status_bytes('VmHWM');
    resultBytes = bytes_of(results);
  case 'signal'
    peak = status_bytes('VmHWM');
end
w = whos('x');
printf('%s,%s,%d,%d,%d,%d\n', role, mode, before, peak, w.bytes, resultBytes);
end

function total = bytes_of(results)
total = 0;
for name = fieldnames(results)'
  value = results.(name{1});
  w = whos('value');
  total = total + w.bytes;
end
end
