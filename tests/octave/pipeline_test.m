% The whole analysis on a synthetic noisy staircase: velmora and tessard for
% a short and a long window, then quorrin.

%!function found = analyse(signal, windows, weights)
%!  breakpoints = int32(-1);
%!  for window = windows
%!    if isempty(weights)
%!      [statistic, extrema] = velmora(signal, window);
%!    else
%!      [statistic, extrema] = velmora(signal, window, weights);
%!    end
%!    breakpoints = tessard(statistic, extrema, breakpoints, 0.25, int32(window));
%!    assert(size(breakpoints), [numel(signal) 1]);
%!  end
%!  refined = quorrin(signal, breakpoints);
%!  last = find(refined == -1, 1);
%!  assert(refined(last + 1:end), zeros(numel(refined) - last, 1, 'int32'));
%!  found = double(refined(1:last - 1))';
%!endfunction

%!test
%! [signal, truth] = staircase();
%! assert(analyse(signal, [6 24], []), truth);
%! assert(analyse(signal', [6 24], []), truth);

%!test
%! % Even windows with equal weights agree with the unweighted form.
%! [signal, truth] = staircase();
%! assert(analyse(signal, [6 24], ones(800, 1)), truth);

%!test
%! % Quorrin moves breakpoints placed one sample off back onto their steps.
%! [signal, truth] = staircase();
%! off = int32([truth(1) + 1, truth(2) - 1, truth(3:end), -1]);
%! refined = quorrin(signal, off);
%! assert(double(refined(1:numel(truth)))', truth);
%! assert(refined(numel(truth) + 1), int32(-1));
