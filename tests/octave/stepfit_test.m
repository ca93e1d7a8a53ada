% stepfit called from Octave: its tables for one trace and for a collection,
% the outputs as asked for, the settings, weights, NaN samples, outliers and
% errors.

%!shared x, truth
%! % Levels 0, 5 and 2 over 60, 80 and 60 samples, noise of s.d. 0.5.
%! randn('state', 11);
%! truth = [61; 141];
%! x = repelem([0; 5; 2], [60; 80; 60]) + 0.5 * randn(200, 1);

%!function check_tables(signal, steps, levels, traces, segments, outliers)
%!  % What the six tables promise of each other, for a collection.
%!  for t = 1:rows(traces)
%!    s = steps(steps(:, 1) == t, :);
%!    g = segments(segments(:, 1) == t, :);
%!    assert(traces(t, 4:5), [rows(s), sum(outliers(:, 1) == t)]);
%!    if isempty(g)
%!      continue;
%!    end
%!    assert(rows(g), rows(s) + 1);
%!    assert(g(1, 2), 1);
%!    assert(g(2:end, 2), s(:, 2));             % each step starts a segment
%!    assert(g(2:end, 2), g(1:end - 1, 3) + 1); % the segments tile the trace
%!    assert(s(:, 3), g(2:end, 5) - g(1:end - 1, 5));  % size: level after minus before
%!    % The trace's samples: after those of the traces before it.
%!    before = segments(segments(:, 1) < t, :);
%!    own = sum(before(:, 3) - before(:, 2) + 1) + (1:g(end, 3))';
%!    fitted = repelem(g(:, 5), g(:, 3) - g(:, 2) + 1)(:);
%!    fitted(~isfinite(signal(own))) = NaN;
%!    assert(levels(own), fitted);
%!  end
%!endfunction

%!test
%! % One trace: the steps within a sample of where they are, every table.
%! [steps, levels, traces, segments, outliers, windows] = stepfit(x, [], [], [], []);
%! assert(size(steps), [2 5]);
%! assert(all(abs(steps(:, 2) - truth) <= 1));
%! assert(steps(:, 1), [1; 1]);
%! assert(size(levels), [200 1]);
%! assert(size(traces), [1 5]);
%! assert(size(segments), [3 6]);
%! % Every sample is in the fit but lone outliers, which noise has too.
%! assert(columns(outliers), 2);
%! assert(sum(segments(:, 4)), 200 - rows(outliers));
%! assert(windows, [ones(5, 1), [2; 4; 8; 16; 32]]);  % up to a quarter of the trace
%! check_tables(x, steps, levels, traces, segments, outliers);

%!test
%! % A collection, an empty trace among them: each trace as alone, bit for
%! % bit, and the same whatever the number of threads.
%! y = 3 - x(31:end);
%! [s1, l1, t1, g1, o1, w1] = stepfit(x, [], [], [], []);
%! [s3, l3, t3, g3, o3, w3] = stepfit(y, [], [], [], []);
%! [s, l, t, g, o, w] = stepfit([x; y], [200 0 170], [], [], []);
%! assert(s(s(:, 1) == 1, :), s1);
%! assert(s(s(:, 1) == 3, 2:end), s3(:, 2:end));
%! assert(l, [l1; l3]);
%! assert(t([1 3], :), [t1; t3]);
%! assert(t(2, 4:5), [0 0]);
%! assert(g(g(:, 1) == 3, 2:end), g3(:, 2:end));
%! assert(~any(g(:, 1) == 2) && ~any(w(:, 1) == 2));
%! assert(w(w(:, 1) == 3, 2), w3(:, 2));
%! check_tables([x; y], s, l, t, g, o);
%! for threads = [1 3 0]
%!   [sk, lk, tk, gk, ok, wk] = stepfit([x; y], [200 0 170], [], [], [NaN(1, 6) threads]);
%!   assert({sk, lk, tk, gk, ok, wk}, {s, l, t, g, o, w});
%! end

%!test
%! % Many short traces, empty ones among them (the workers copy the tables
%! % in shares of traces): the rows of each trace as alone, in order, and
%! % the same tables whatever the number of threads.
%! randn('state', 12);
%! n = mod(37 * (1:150), 90);
%! y = 4 * mod(floor((1:sum(n))' / 15), 2) + randn(sum(n), 1);
%! [s, l, t, g, o, w] = stepfit(y, n, [], [], [NaN(1, 6) 1]);
%! check_tables(y, s, l, t, g, o);
%! first = cumsum(n) - n;
%! for k = 1:numel(n)
%!   [sk, lk, tk, gk, ok, wk] = stepfit(y(first(k) + (1:n(k))), [], [], [], []);
%!   assert(isequal({s(s(:, 1) == k, 2:end), t(k, :), g(g(:, 1) == k, 2:end), ...
%!                   o(o(:, 1) == k, 2:end), w(w(:, 1) == k, 2:end)}, ...
%!                  {sk(:, 2:end), tk, gk(:, 2:end), ok(:, 2:end), wk(:, 2:end)}), 'trace %d', k);
%! end
%! assert(rows(s) > 150);   % the fixture has steps in it
%! for threads = [3 0]
%!   [sk, lk, tk, gk, ok, wk] = stepfit(y, n, [], [], [NaN(1, 6) threads]);
%!   assert({sk, lk, tk, gk, ok, wk}, {s, l, t, g, o, w});
%! end

%!test
%! % The levels of a cell array come in arrays of their own: a later call,
%! % on other traces of the same shapes, leaves those of an earlier one as
%! % they were, and so do changes to either result (1 sample, a row, a
%! % column, one trace alone).
%! traces = {7, x', x(1:90)};
%! [~, first] = stepfit(traces, [], [], [], [NaN(1, 6) 2]);
%! [~, alone] = stepfit(x(1:90), [], [], [], []);
%! kept = cellfun(@(v) v * 1, first, 'UniformOutput', false);   % copies
%! keptAlone = alone * 1;
%! [~, second] = stepfit({-3, 3 - x', 5 + x(1:90)}, [], [], [], [NaN(1, 6) 2]);
%! [~, other] = stepfit(5 + x(1:90), [], [], [], []);
%! assert(isequal(first, kept) && isequal(alone, keptAlone));
%! assert(first{1}, 7);
%! assert(second{1}, -3);
%! assert(size(second{2}), [1 200]);
%! assert(second{3}, other);
%! second{3}(1) = 99;
%! other(2) = 99;
%! assert(isequal(first, kept) && isequal(alone, keptAlone));

%!test
%! % Outputs as asked for: none (the steps become ans), some, all; the
%! % signal's shape does not matter.
%! steps = stepfit(x, [], [], [], []);
%! stepfit(x, [], [], [], []);
%! assert(ans, steps);
%! [s, levels] = stepfit(x', [], [], [], []);
%! assert(s, steps);
%! [s, ~, ~, segments] = stepfit(reshape(x, 20, 10), [], [], [], []);
%! assert(s, steps);
%! assert(size(levels), [200 1]);
%! assert(size(segments), [3 6]);

%!test
%! % The settings reach the analysis.
%! stepsWith = @(settings) stepfit(x, [], [], [], settings);
%! assert(rows(stepsWith([NaN NaN 1])), 1);           % maxSteps
%! assert(rows(stepsWith([NaN NaN 0])), 0);
%! assert(stepsWith([NaN NaN Inf]), stepsWith([]));
%! assert(rows(stepsWith(1e6)), 0);                   % penalty
%! assert(stepsWith([0 0]), stepsWith([]));           % 0: the defaults
%! [~, ~, traces] = stepfit(x, [], [], [], [NaN 0.75]); % noise
%! assert(traces(1), 0.75);
%! [~, ~, ~, segments] = stepfit(x, [], [], [], [NaN NaN NaN 70]);  % minSegment
%! assert(all(segments(:, 3) - segments(:, 2) + 1 >= 70));
%! [~, ~, ~, ~, ~, windows] = stepfit(x, [], [], [4 16 400], []);
%! assert(windows(:, 2), [4; 16]);                   % 400 is longer than the trace

%!test
%! % Weights: a zero leaves its sample out of the fit; windows from 2.
%! w = ones(200, 1);
%! w(100) = 0;
%! [steps, levels, ~, segments] = stepfit(x, [], w, [2 8], []);
%! assert(all(abs(steps(:, 2) - truth) <= 1));
%! [~, ~, ~, ~, outliers] = stepfit(x, [], w, [2 8], []);
%! assert(sum(segments(:, 4)), 200 - numel(union(outliers(:, 2), 100)));
%! assert(isfinite(levels(100)));

%!test
%! % NaN and infinite samples are left out (their level is NaN), or, with
%! % missing = 1, an error that names the trace.
%! g = x;
%! g([30 150]) = [NaN Inf];
%! [steps, levels, traces, segments, outliers] = stepfit(g, [], [], [], []);
%! assert(all(abs(steps(:, 2) - truth) <= 1));
%! assert(isnan(levels([30 150])));
%! assert(sum(segments(:, 4)), 200 - numel(union(outliers(:, 2), [30; 150])));
%! check_tables(g, steps, levels, traces, segments, outliers);
%! try
%!   stepfit([x; g], [200 200], [], [], [NaN(1, 5) 1]);
%!   error('no error');
%! catch err
%!   assert(err.identifier, 'stepfit:missingSample');
%!   assert(~isempty(strfind(err.message, 'trace 2')), err.message);
%! end

%!test
%! % A lone outlier is reported and left out, or on request a segment of
%! % its own.
%! spike = x;
%! spike(100) = 30;
%! [~, ~, traces, segments, outliers] = stepfit(spike, [], [], [], []);
%! assert(any(outliers(:, 2) == 100) && all(outliers(:, 1) == 1));
%! assert(traces(5), rows(outliers));
%! assert(sum(segments(:, 4)), 200 - rows(outliers));
%! [~, ~, ~, segments] = stepfit(spike, [], [], [], [NaN(1, 4) 1]);
%! assert(any(segments(:, 2) == 100 & segments(:, 3) == 100));

%!test
%! % Empty signals: one trace without steps, or empty traces.
%! [steps, levels, traces, segments] = stepfit([], [], [], [], []);
%! assert(size(steps), [0 5]);
%! assert(size(levels), [0 1]);
%! assert(rows(traces), 1);
%! assert(size(segments), [0 6]);
%! [~, ~, traces] = stepfit(zeros(0, 1), [0 0], [], [], []);
%! assert(traces(:, 4:5), zeros(2, 2));

%!test
%! % Every kind of bad call fails with its identifier and a message, and
%! % the next good call works: {inputs, outputs asked for, mnemonic}. The
%! % exact texts are the gateway tests' own.
%! good = stepfit(x, [], [], [], []);
%! e = [];
%! gap = x;
%! gap(77) = NaN;
%! cases = {
%!   {x, e, e, e}, 1, 'nargin'
%!   {x, e, e, e, e, e}, 0, 'nargin'
%!   {}, 1, 'nargin'
%!   {x, e, e, e, e}, 7, 'nargout'
%!   {single(x), e, e, e, e}, 1, 'notDouble'
%!   {complex(x, 1), e, e, e, e}, 1, 'notDouble'
%!   {x, int32(200), e, e, e}, 1, 'notDouble'
%!   {x, e, true(200, 1), e, e}, 1, 'notDouble'
%!   {x, e, e, {4}, e}, 1, 'notDouble'
%!   {x, e, e, e, sparse([1 2])}, 6, 'notDouble'
%!   {x, [100.5 99.5], e, e, e}, 1, 'lengths'
%!   {x, [100 99], e, e, e}, 1, 'lengths'
%!   {x, [-1 201], e, e, e}, 1, 'lengths'
%!   {x, [NaN 200], e, e, e}, 1, 'lengths'
%!   {x, e, ones(199, 1), e, e}, 1, 'weights'
%!   {x, e, [-1; ones(199, 1)], e, e}, 1, 'weights'
%!   {x, e, [ones(199, 1); Inf], e, e}, 2, 'weights'
%!   {x, e, e, [4 0], e}, 1, 'windows'
%!   {x, e, e, 2.5, e}, 1, 'windows'
%!   {x, e, e, -Inf, e}, 1, 'windows'
%!   {x, e, ones(200, 1), 1, e}, 1, 'windows'
%!   {x, e, e, e, NaN(1, 8)}, 1, 'settings'
%!   {x, e, e, e, -1}, 1, 'penalty'
%!   {x, e, e, e, Inf}, 1, 'penalty'
%!   {x, e, e, e, [NaN -2]}, 1, 'noise'
%!   {x, e, e, e, [NaN NaN 1.5]}, 1, 'maxSteps'
%!   {x, e, e, e, [NaN NaN -Inf]}, 1, 'maxSteps'
%!   {x, e, e, e, [NaN NaN NaN 0]}, 1, 'minSegment'
%!   {x, e, e, e, [NaN(1, 4) 0.5]}, 1, 'outliers'
%!   {x, e, e, e, [NaN(1, 5) 2]}, 1, 'missing'
%!   {x, e, e, e, [NaN(1, 6) -1]}, 1, 'threads'
%!   {x, e, e, e, [NaN(1, 6) 1025]}, 1, 'threads'
%!   {gap, e, e, e, [NaN(1, 5) 1]}, 0, 'missingSample'
%!   {gap, e, e, e, [NaN(1, 5) 1]}, 6, 'missingSample'
%! };
%! for k = 1:rows(cases)
%!   expect_error('stepfit', cases{k, :});
%!   assert(stepfit(x, [], [], [], []), good);
%! end
