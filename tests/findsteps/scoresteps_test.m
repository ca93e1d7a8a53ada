% scoresteps: the matching is optimal (most pairs, then least distance),
% the empty cases follow the documented conventions, collections pool, and
% bad calls raise their identifiers.

%!function [pairs, distance] = exhaustive(f, t, margin)
%!  % every assignment of each found step to a free true step or to none
%!  [pairs, distance] = extend(f, t, margin, 1, false(size(t)));
%!endfunction

%!function [pairs, distance] = extend(f, t, margin, i, taken)
%!  if i > numel(f)
%!    [pairs, distance] = deal(0);
%!    return;
%!  end
%!  [pairs, distance] = extend(f, t, margin, i + 1, taken);
%!  for j = find(~taken(:) & abs(t(:) - f(i)) <= margin)'
%!    taken(j) = true;
%!    [p, d] = extend(f, t, margin, i + 1, taken);
%!    taken(j) = false;
%!    [p, d] = deal(p + 1, d + abs(t(j) - f(i)));
%!    if p > pairs || (p == pairs && d < distance)
%!      [pairs, distance] = deal(p, d);
%!    end
%!  end
%!endfunction

%!test
%! % the help's example, and the cases a nearest-first or left-to-right
%! % greedy matching gets wrong: one more pair, or a smaller distance
%! s = scoresteps([10 52 90], [11 50 70]);
%! assert([s.truePositives, s.falsePositives, s.falseNegatives], [2 1 1]);
%! assert([s.precision, s.recall, s.f1, s.meanError], [2/3, 2/3, 2/3, 1.5], 1e-15);
%! s = scoresteps([10 12], [11 13]);              % nearest first could pair 12-11
%! assert([s.truePositives, s.meanError], [2 1]);
%! s = scoresteps(10, [8 11]);                    % left to right would pair 10-8
%! assert([s.truePositives, s.meanError], [1 1]);

%!test
%! % seeded small cases against an exhaustive search: duplicates, positions
%! % between samples, margins from 0 to 3, any order of the inputs
%! rand('state', 1);
%! for k = 1:400
%!   f = floor(rand(floor(rand() * 8), 1) * 16);
%!   t = floor(rand(floor(rand() * 7), 1) * 16);
%!   if rand() < 0.3
%!     f = f + rand(size(f));
%!   end
%!   margin = floor(rand() * 4);
%!   [pairs, distance] = exhaustive(f, t, margin);
%!   s = scoresteps(f(end:-1:1)', t, margin);
%!   assert(s.truePositives == pairs, 'case %d: %d pairs, not %d', k, s.truePositives, pairs);
%!   assert(s.falsePositives + s.truePositives, numel(f));
%!   assert(s.falseNegatives + s.truePositives, numel(t));
%!   if pairs > 0
%!     assert(s.meanError, distance / pairs, 1e-12);
%!   else
%!     assert(isnan(s.meanError));
%!   end
%! end

%!test
%! % empty cases: nothing found has precision 1, nothing to find recall 1;
%! % F1 is 1 only when both are empty
%! cases = {
%!   [],  [],  [1 1 1]
%!   [],  5,   [1 0 0]
%!   5,   [],  [0 1 0]
%!   5,   9,   [0 0 0]
%! };
%! for k = 1:size(cases, 1)
%!   s = scoresteps(cases{k, 1}, cases{k, 2});
%!   assert([s.precision, s.recall, s.f1], cases{k, 3});
%!   assert(isnan(s.meanError));
%! end

%!test
%! % a collection pools its traces: the counts of the traces apart, summed,
%! % and the rates from them; the default margin is 2
%! found = {[10 30 50], [], [7 8 100]};
%! truth = {[12 33], [4], [7 99]};
%! s = scoresteps(found, truth);
%! % pairs 10-12, 7-7, 100-99; 33 is 3 away from 30
%! assert([s.truePositives, s.falsePositives, s.falseNegatives], [3 3 2]);
%! assert(s.meanError, (2 + 0 + 1) / 3);
%! assert(s.f1, 6 / 11, 1e-15);
%! assert(scoresteps(found, truth, 2), s);
%! assert(scoresteps(found, truth, 3).truePositives, 4);
%! assert(scoresteps({}, {}).f1, 1);

%!error id=scoresteps:nargin scoresteps(1)
%!error id=scoresteps:margin scoresteps(1, 2, -1)
%!error id=scoresteps:margin scoresteps(1, 2, [1 2])
%!error id=scoresteps:margin scoresteps(1, 2, NaN)
%!error id=scoresteps:found scoresteps([1 NaN], 2)
%!error id=scoresteps:found scoresteps('ab', 2)
%!error id=scoresteps:found scoresteps(ones(2), 2)
%!error id=scoresteps:truth scoresteps(1, [2 Inf])
%!error id=scoresteps:truth scoresteps({1}, {{2}})
%!error id=scoresteps:collection scoresteps({1}, 2)
%!error id=scoresteps:collection scoresteps({1, 2}, {2})
