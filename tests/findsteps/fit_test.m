% The fitted levels, the report of what was used, shapes, classes, short
% signals and the plot.

%!function x = fixture()
%!  x = steptrace(3000, 'StepSize', [5 9], 'Dwell', [40 150], 'Seed', 21);
%!endfunction

%!test
%! % noise-free staircase: exact 1-based breakpoints and exact levels
%! s = [zeros(30, 1); 3 * ones(30, 1); -ones(40, 1)];
%! [b, levels, info] = findsteps(s);
%! assert(b, [31; 61]);
%! assert(levels, s);
%! assert(info.steps.size, [3; -4], 1e-12);

%!test
%! % levels are the segment means; the report agrees with the outputs
%! x = fixture();
%! [b, levels, info] = findsteps(x);
%! edges = [1; b; numel(x) + 1];
%! for k = 1:numel(edges) - 1
%!   segment = edges(k):edges(k + 1) - 1;
%!   assert(levels(segment), repmat(mean(x(segment)), numel(segment), 1), 1e-9);
%! end
%! assert(info.steps.position, b);
%! assert(info.steps.size, levels(b) - levels(b - 1), 1e-12);
%! assert(info.windows, [64; 32; 16; 8]);
%! assert(info.tolerances, [8; 4; 2; 1]);
%! assert(info.thresholds, repmat(sqrt(2) * erfcinv(0.01 / (4 * numel(x))), 4, 1), 1e-12);
%! assert(abs(info.noise - 1) < 0.05);            % robust despite the steps
%! [known, pass] = ismember(info.steps.window, info.windows);
%! assert(all(known));
%! assert(all(abs(info.steps.statistic) >= info.thresholds(pass)));
%! assert(all(sign(info.steps.statistic) == sign(info.steps.size)));

%!test
%! % a row of int16 gives the same steps as the double column, levels as a row
%! x = fixture();
%! q = int16(round(10 * x'));
%! [b, levels] = findsteps(q);
%! [b2, levels2] = findsteps(double(q(:)));
%! assert(b, b2);
%! assert(levels, levels2');

%!test
%! % signals too short for any step, and a constant one
%! for s = {7, [1; 9], [1 9 9], zeros(50, 1)}
%!   [b, levels] = findsteps(s{1});
%!   assert(isempty(b) && size(b, 2) == 1);
%!   assert(levels, repmat(mean(s{1}), size(s{1})));
%! end

%!test
%! % without outputs: signal, fitted levels and breakpoints go into the current axes
%! x = fixture();
%! warning('off', 'Octave:gnuplot-graphics');
%! h = figure('visible', 'off');
%! unwind_protect
%!   findsteps(x);
%!   lines = findobj(gca, 'type', 'line');
%!   ydata = get(lines, 'ydata');
%!   assert(any(cellfun(@(y) isequal(y(:), x), ydata)));
%!   xdata = get(lines, 'xdata');
%!   verticals = cellfun(@(d) sum(isnan(d)), xdata);
%!   assert(max(verticals), numel(findsteps(x)));
%!   assert(get(get(gca, 'title'), 'string'), sprintf('%d steps', numel(findsteps(x))));
%! unwind_protect_cleanup
%!   close(h);
%! end_unwind_protect
