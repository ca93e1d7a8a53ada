% The fitted levels and the report: shapes, classes, how levels, segments
% and steps agree with each other and with the signal, short signals, and
% the plot drawn without a display.

%!function x = fixture()
%!  x = steptrace(3000, 'StepSize', [5 9], 'Dwell', [40 150], 'Seed', 21);
%!endfunction

%!test
%! % noise-free staircase (its noise given): exact 1-based breakpoints and
%! % exact levels
%! s = [zeros(30, 1); 3 * ones(30, 1); -ones(40, 1)];
%! [b, levels, info] = findsteps(s, 'Noise', 0.01);
%! assert(b, [31; 61]);
%! assert(levels, s);
%! assert(info.steps.size, [3; -4]);

%!test
%! % levels are the segment means; segments tile the trace; the report
%! % agrees with the outputs and with itself
%! x = fixture();
%! [b, levels, info] = findsteps(x);
%! s = info.segments;
%! assert(fieldnames(info)', {'noise', 'correlation', 'penalty', 'windows', 'steps', ...
%!                            'segments', 'outliers'});
%! assert(s.first, [1; b]);
%! assert(s.last, [b - 1; numel(x)]);
%! assert(s.length, s.last - s.first + 1);
%! for k = 1:numel(s.first)
%!   segment = s.first(k):s.last(k);
%!   assert(levels(segment), repmat(s.level(k), numel(segment), 1));
%!   assert(s.level(k), mean(x(segment)), 1e-9);
%! end
%! assert(find(diff(levels) ~= 0) + 1, b);
%! assert(info.steps.position, b);
%! assert(info.steps.size, diff(s.level), 1e-12);
%! assert(s.error, info.noise * sqrt(info.correlation ./ s.length), 1e-12);
%! assert(info.steps.significance, abs(diff(s.level)) ./ sqrt(s.error(1:end - 1) .^ 2 ...
%!                                                            + s.error(2:end) .^ 2), 1e-9);
%! assert(all(ismember(info.steps.window, info.windows)));
%! assert(abs(info.noise - 1) < 0.05);            % robust despite the steps
%! assert(abs(info.correlation - 1) < 0.1);      % white noise
%! assert(isempty(info.outliers) && size(info.outliers, 2) == 1);

%!test
%! % shapes and classes: a row of int16 gives the steps of the double column,
%! % levels as a row; breakpoints are always a double column
%! x = fixture();
%! q = int16(round(10 * x'));
%! [b, levels] = findsteps(q);
%! [b2, levels2] = findsteps(double(q(:)));
%! assert(b, b2);
%! assert(levels, levels2');
%! assert(class(b), 'double');
%! [b, levels] = findsteps(x(1:100) > 0.5);    % logical
%! assert(size(b, 2) == 1 && size(levels, 1) == 100);

%!test
%! % NaN and Inf samples: left out, positions of the original signal, levels
%! % NaN exactly there, like the signal in shape
%! x = fixture();
%! [b0, levels0] = findsteps(x);
%! gaps = [5, 700:705, 2999];
%! y = x';
%! y(gaps) = NaN;
%! y(1500) = Inf;
%! [b, levels, info] = findsteps(y);
%! assert(size(levels), size(y));
%! assert(find(isnan(levels)), find(~isfinite(y)));
%! assert(b, b0);
%! s = info.segments;
%! for k = 1:numel(s.first)
%!   inside = s.first(k):s.last(k);
%!   observed = inside(isfinite(y(inside)));
%!   assert(levels(observed), repmat(mean(y(observed)), 1, numel(observed)), 1e-9);
%! end
%! assert(sum(info.segments.length), numel(x) - numel(gaps) - 1);

%!test
%! % signals too short for any step, and a constant one
%! for s = {7, [1; 9], [1 9 9], zeros(50, 1), 5 * ones(1, 3)}
%!   [b, levels, info] = findsteps(s{1});
%!   assert(isempty(b) && size(b, 2) == 1);
%!   assert(levels, repmat(mean(s{1}), size(s{1})), 1e-12);
%!   assert(info.segments.first, 1);
%!   assert(info.segments.last, numel(s{1}));
%! end

%!test
%! % without outputs: signal, fitted levels and breakpoints go into the
%! % current axes; a time axis with a sample rate; a chosen trace of a
%! % collection, also of a matrix's columns
%! x = fixture();
%! b = findsteps(x);
%! warning('off', 'Octave:gnuplot-graphics');
%! h = figure('visible', 'off');
%! unwind_protect
%!   findsteps(x);
%!   lines = findobj(gca, 'type', 'line');
%!   ydata = get(lines, 'ydata');
%!   assert(any(cellfun(@(y) isequal(y(:), x), ydata)));
%!   assert(get(get(gca, 'title'), 'string'), sprintf('%d steps', numel(b)));
%!   assert(get(get(gca, 'xlabel'), 'string'), 'sample');
%!   clf(h);
%!   findsteps(x, 'SampleRate', 100);
%!   assert(get(get(gca, 'xlabel'), 'string'), 'time (s)');
%!   assert(get(gca, 'xlim'), [0 30]);
%!   clf(h);
%!   findsteps({x(1:50), x}, 'Trace', 2);
%!   assert(get(get(gca, 'title'), 'string'), sprintf('trace 2 of 2: %d steps', numel(b)));
%!   clf(h);
%!   findsteps([x, -x], 'Trace', 2);
%!   assert(get(get(gca, 'title'), 'string'), sprintf('trace 2 of 2: %d steps', numel(b)));
%!   ydata = get(findobj(gca, 'type', 'line'), 'ydata');
%!   assert(any(cellfun(@(y) isequal(y(:), -x), ydata)));
%! unwind_protect_cleanup
%!   close(h);
%! end_unwind_protect
