% steptable: the columns of findsteps' info in a fixed order, times in
% seconds, collections stacked with a trace column, and its errors. The info
% comes from the fixture contractinfo (the fields findsteps returns).

%!shared x, b, levels, info
%! rng(11);
%! x = [zeros(30, 1); 4 * ones(20, 1); ones(50, 1)] + 0.3 * randn(100, 1);
%! b = [31; 51];
%! [levels, info] = contractinfo(x, b, 0.3);

%!test
%! % one trace in samples: exactly the info's columns, nothing else
%! t = steptable(b, levels, info);
%! assert(fieldnames(t.segments)', {'first', 'last', 'length', 'level', 'error'});
%! assert(fieldnames(t.steps)', {'position', 'size', 'significance', 'window'});
%! for name = fieldnames(info.segments)'
%!   assert(identical(t.segments.(name{1}), info.segments.(name{1})), name{1});
%! end
%! for name = fieldnames(info.steps)'
%!   assert(identical(t.steps.(name{1}), info.steps.(name{1})), name{1});
%! end
%! % a row signal and a row of breakpoints give the same table
%! [rowLevels, rowInfo] = contractinfo(x', b', 0.3);
%! assert(identical(steptable(b', rowLevels, rowInfo), t));

%!test
%! % a sample rate: sample j starts at (j - 1) / rate, a segment ends where
%! % the next starts, and the dwell times add up to the trace's duration
%! rate = 250;
%! t = steptable(b, levels, info, 'SampleRate', rate);
%! s = t.segments;
%! assert(identical(s.start, ([1; 31; 51] - 1) / rate));
%! assert(identical(s.stop, [30; 50; 100] / rate));
%! assert(identical(s.dwell, s.stop - s.start));
%! assert(identical(t.steps.time, (b - 1) / rate));
%! assert(abs(sum(s.dwell) - 100 / rate) < 1e-15);
%! assert(identical(steptable(b, levels, info, 'samplerate', int16(rate)), t));

%!test
%! % a time vector, irregular: the last sample lasts as long as the one before
%! time = cumsum(0.01 + 0.001 * mod((1:100)', 7)) + 3;
%! t = steptable(b, levels, info, 'Time', time);
%! assert(identical(t.segments.start, time([1; 31; 51])));
%! assert(identical(t.segments.stop, [time([31; 51]); time(100) + (time(100) - time(99))]));
%! assert(identical(t.steps.time, time(b)));
%! % a one-sample trace: how long its sample lasts is unknown
%! [l1, i1] = contractinfo(5, [], 1);
%! t1 = steptable([], l1, i1, 'Time', 2);
%! assert(identical([t1.segments.start, t1.segments.stop], [2, NaN]));

%!test
%! % a collection of mixed lengths, with an empty and a one-sample trace:
%! % the rows of each trace are its single-trace table, in trace order
%! rng(12);
%! signals = {x, zeros(0, 1), 7, randn(40, 1) + [zeros(9, 1); 3 * ones(31, 1)]};
%! steps = {b, zeros(0, 1), zeros(0, 1), 10};
%! rates = [100; 1; 2; 8];
%! singles = cell(4, 1);
%! for k = 1:4
%!   [lv{k}, in(k)] = contractinfo(signals{k}, steps{k}, 1);
%!   singles{k} = steptable(steps{k}, lv{k}, in(k), 'SampleRate', rates(k));
%! end
%! t = steptable(steps, lv, in, 'SampleRate', rates);
%! assert(fieldnames(t.segments)', {'trace', 'first', 'last', 'length', 'level', 'error', ...
%!                                  'start', 'stop', 'dwell'});
%! assert(fieldnames(t.steps)', {'trace', 'position', 'size', 'significance', 'window', 'time'});
%! assert(identical(t.segments.trace, [1; 1; 1; 3; 4; 4]));
%! assert(identical(t.steps.trace, [1; 1; 4]));
%! for k = 1:4
%!   for part = {'segments', 'steps'}
%!     rows = t.(part{1}).trace == k;
%!     for name = fieldnames(singles{k}.(part{1}))'
%!       assert(identical(t.(part{1}).(name{1})(rows), singles{k}.(part{1}).(name{1})), ...
%!              'trace %d %s.%s', k, part{1}, name{1});
%!     end
%!   end
%! end
%! % one time vector per trace, as a cell array
%! times = cellfun(@(s) (1:numel(s))' / 10, signals, 'UniformOutput', false);
%! t = steptable(steps, lv, in, 'Time', times);
%! assert(identical(t.steps.time, [31; 51; 10] / 10));
%! % only empty traces: the columns are there, without rows
%! t = steptable({zeros(0, 1)}, {zeros(0, 1)}, in(2), 'SampleRate', 1);
%! assert(size(t.segments.dwell), [0 1]);
%! assert(size(t.steps.trace), [0 1]);

%!test
%! other = info;
%! other.steps.position = [31; 52];
%! short = info;
%! short.segments.last(end) = 99;
%! stripped = rmfield(info, 'segments');
%! ragged = info;
%! ragged.segments.error(end) = [];
%! % arguments, identifier
%! cases = {
%!   {b, levels},                                  'steptable:nargin'
%!   {'ab', levels, info},                         'steptable:breakpoints'
%!   {{b}, levels, info},                          'steptable:levels'
%!   {b, {levels}, info},                          'steptable:levels'
%!   {b, levels, 3},                               'steptable:info'
%!   {b, levels, stripped},                        'steptable:info'
%!   {b, levels, ragged},                          'steptable:info'
%!   {{b, b}, {levels, levels}, info},             'steptable:info'
%!   {b, levels, other},                           'steptable:mismatch'
%!   {b, levels, short},                           'steptable:mismatch'
%!   {b, levels(1:99), info},                      'steptable:mismatch'
%!   {[31; 50], levels, info},                     'steptable:mismatch'
%!   {b, levels, info, 'SampleRate'},              'steptable:option'
%!   {b, levels, info, 'Rate', 2},                 'steptable:option'
%!   {b, levels, info, 2, 2},                      'steptable:option'
%!   {b, levels, info, 'SampleRate', 0},           'steptable:sampleRate'
%!   {b, levels, info, 'SampleRate', [1 2]},       'steptable:sampleRate'
%!   {b, levels, info, 'SampleRate', Inf},         'steptable:sampleRate'
%!   {b, levels, info, 'Time', 1:99},              'steptable:time'
%!   {b, levels, info, 'Time', [2, 1:99]},         'steptable:time'
%!   {b, levels, info, 'Time', [1:99, NaN]},       'steptable:time'
%!   {b, levels, info, 'Time', {1:100, 1:100}},    'steptable:time'
%!   {b, levels, info, 'Time', 1:100, 'SampleRate', 1}, 'steptable:timeUnits'
%! };
%! expect_identifiers(@steptable, cases);
