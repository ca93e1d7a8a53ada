function t = call_time(name, kind, calls, x, statistic, extrema, merged)
% CALL_TIME  Median over five rounds of the wall time per call of module
% NAME on the 10-sample inputs, called CALLS times in a plain loop. KIND
% 'module' calls the module itself, 'empty' the module that does nothing
% with the same inputs, 'results' (velmora only) the module that only
% creates velmora's two results.
rounds = zeros(5, 1);
for r = 1:numel(rounds)
  start = tic();
  switch [name, '/', kind]
    case 'velmora/module'
      for k = 1:calls
        [s, e] = velmora(x, 2);
      end
    case 'velmora/empty'
      for k = 1:calls
        bench_empty(x, 2);
      end
    case 'velmora/results'
      for k = 1:calls
        [s, e] = bench_two_results(x, 2);
      end
    case 'tessard/module'
      for k = 1:calls
        m = tessard(statistic, extrema, int32(-1), 0.5, int32(1));
      end
    case 'tessard/empty'
      for k = 1:calls
        bench_empty(statistic, extrema, int32(-1), 0.5, int32(1));
      end
    case 'quorrin/module'
      for k = 1:calls
        q = quorrin(x, merged);
      end
    case 'quorrin/empty'
      for k = 1:calls
        bench_empty(x, merged);
      end
    otherwise
      error('call_time:kind', 'no such call: %s %s', name, kind);
  end
  rounds(r) = toc(start) / calls;
end
t = median(rounds);
end
