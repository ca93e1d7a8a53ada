% plotsteps, drawn without a display: the title counts the steps right, the
% limits leave a margin and stay finite, the axis is in seconds with a rate
% or times, a collection's chosen trace is drawn, handles come back, the
% hold state is kept, and every bad argument has its identifier.

%!shared x, levels, rate
%! x = [zeros(20, 1); 3 * ones(15, 1); -ones(25, 1)] + 0.01 * (1:60)';
%! levels = [zeros(20, 1); 3 * ones(15, 1); -ones(25, 1)];
%! rate = 40;

%!function figureHandle = hidden()
%!  warning('off', 'Octave:gnuplot-graphics');
%!  figureHandle = figure('visible', 'off');
%!endfunction

%!test
%! % steps, title; the step markers sit between the old and the new level
%! f = hidden();
%! unwind_protect
%!   cases = {zeros(0, 1), 'no steps'; 21, '1 step'; [21; 36], '2 steps'};
%!   for k = 1:rows(cases)
%!     clf(f);
%!     h = plotsteps(x, cases{k, 1}, levels);
%!     assert(get(h.title, 'string'), cases{k, 2});
%!     assert(get(get(h.axes, 'xlabel'), 'string'), 'sample');
%!     assert(isempty(h.steps), isempty(cases{k, 1}));
%!   end
%!   markers = get(h.steps, 'xdata');
%!   assert(markers(:)', [20.5 20.5 NaN 35.5 35.5 NaN]);
%!   assert(get(h.signal, 'ydata')(:), x);
%!   assert(get(h.axes, 'xlim'), [0.5 60.5]);
%!   % the fitted levels: one piece per segment, joined at the steps
%!   assert(get(h.levels, 'xdata')(:)', [0.5 20.5 20.5 35.5 35.5 60.5]);
%!   assert(get(h.levels, 'ydata')(:)', [0 0 3 3 -1 -1]);
%!   assert(sort(fieldnames(h))', sort({'axes', 'signal', 'levels', 'steps', 'legend', 'title'}));
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect

%!test
%! % margins: the extreme values lie inside the frame, also for a constant
%! % signal, and NaN or Inf samples leave the limits finite
%! f = hidden();
%! unwind_protect
%!   withGaps = x;
%!   withGaps([5 40]) = [NaN Inf];
%!   gapLevels = levels;
%!   gapLevels([5 40]) = NaN;
%!   cases = {x, [21; 36], levels
%!            withGaps, [21; 36], gapLevels
%!            2 * ones(10, 1), [], 2 * ones(10, 1)};
%!   for k = 1:rows(cases)
%!     clf(f);
%!     h = plotsteps(cases{k, :});
%!     limits = get(h.axes, 'ylim');
%!     finite = [cases{k, [1 3]}](isfinite([cases{k, [1 3]}]));
%!     assert(all(isfinite(limits)), 'case %d', k);
%!     assert(limits(1) < min(finite) && limits(2) > max(finite), 'case %d', k);
%!     assert(limits(2) - limits(1) < 1.2 * max(max(finite) - min(finite), 2), 'case %d', k);
%!   end
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect

%!test
%! % time units: samples at their start times, steps at the start of the
%! % new level's first sample, the axis labelled in seconds
%! f = hidden();
%! unwind_protect
%!   h = plotsteps(x, [21; 36], levels, 'SampleRate', rate);
%!   assert(get(get(h.axes, 'xlabel'), 'string'), 'time (s)');
%!   assert(get(h.signal, 'xdata')(:), (0:59)' / rate);
%!   markers = get(h.steps, 'xdata');
%!   assert(markers([1 4]), [20 35] / rate);
%!   assert(get(h.axes, 'xlim'), [0 60] / rate);
%!   clf(f);
%!   time = 100 + cumsum(0.5 + mod((1:60)', 3));
%!   h = plotsteps(x, 21, levels, 'Time', time);
%!   assert(get(h.signal, 'xdata')(:), time);
%!   assert(get(h.steps, 'xdata')(1), time(21));
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect

%!test
%! % a collection, as a cell array or as the columns of a matrix: the chosen
%! % trace with its own rate, named in the title
%! f = hidden();
%! unwind_protect
%!   other = flipud(x);
%!   h = plotsteps({x, other, 1}, {[21; 36], 26, []}, {levels, flipud(levels), 1}, ...
%!                 'Trace', 2, 'SampleRate', [1 rate 1]);
%!   assert(get(h.title, 'string'), 'trace 2 of 3: 1 step');
%!   assert(get(h.signal, 'ydata')(:), other);
%!   assert(get(h.steps, 'xdata')(1), 25 / rate);
%!   clf(f);
%!   h = plotsteps([x, other], {[21; 36], 26}, {levels, flipud(levels)});
%!   assert(get(h.title, 'string'), 'trace 1 of 2: 2 steps');
%!   assert(get(h.signal, 'ydata')(:), x);
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect

%!test
%! % drawn into held axes, it keeps what is there and leaves them held; it
%! % renders to PNG without a display
%! f = hidden();
%! unwind_protect
%!   before = plot(1:60, x);
%!   hold on;
%!   h = plotsteps(x, 21, levels);
%!   assert(ishold(h.axes));
%!   assert(ishghandle(before));
%!   hold off;
%!   h = plotsteps(x, 21, levels);
%!   assert(~ishold(h.axes));
%!   assert(~ishghandle(before));
%!   warning('off', 'print:nogs');   % the PNG comes from cairo
%!   png = [tempname() '.png'];
%!   print(f, '-dpngcairo', png);
%!   in = fopen(png, 'r');
%!   magic = fread(in, 8, 'uint8=>uint8')';
%!   fclose(in);
%!   unlink(png);
%!   assert(magic, uint8([137 80 78 71 13 10 26 10]));
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect

%!test
%! % arguments, identifier
%! cases = {
%!   {x, 21},                                  'plotsteps:nargin'
%!   {'ab', 21, levels},                       'plotsteps:signal'
%!   {{x, {1}}, {21, []}, {levels, 1}},        'plotsteps:signal'
%!   {x, 1, levels},                           'plotsteps:breakpoints'
%!   {x, 61, levels},                          'plotsteps:breakpoints'
%!   {x, [36; 21], levels},                    'plotsteps:breakpoints'
%!   {x, 21.5, levels},                        'plotsteps:breakpoints'
%!   {{x, x}, 21, {levels, levels}},           'plotsteps:breakpoints'
%!   {x, 21, levels(1:59)},                    'plotsteps:levels'
%!   {{x, x}, {21, 21}, levels},               'plotsteps:levels'
%!   {x, 21, levels, 'Trace', 2},              'plotsteps:trace'
%!   {{x, x}, {21, 21}, {levels, levels}, 'Trace', 1.5}, 'plotsteps:trace'
%!   {x, 21, levels, 'Trace'},                 'plotsteps:option'
%!   {x, 21, levels, 'Color', 'r'},            'plotsteps:option'
%!   {x, 21, levels, 'SampleRate', -1},        'plotsteps:sampleRate'
%!   {x, 21, levels, 'Time', 1:59},            'plotsteps:time'
%!   {x, 21, levels, 'Time', 1:60, 'SampleRate', 2}, 'plotsteps:timeUnits'
%! };
%! f = hidden();
%! unwind_protect
%!   expect_identifiers(@plotsteps, cases);
%! unwind_protect_cleanup
%!   close(f);
%! end_unwind_protect
