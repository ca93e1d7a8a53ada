% writesteps: a header line and one line per segment that read back to the
% very same doubles (NaN, Inf and -0 included) through str2double, dlmread
% and csvread, for one trace and for a collection, and its errors. The info
% comes from the fixture contractinfo.

%!shared x, b, levels, info, file
%! rng(21);
%! x = [zeros(30, 1); 4 * ones(20, 1); ones(50, 1)] + 0.3 * randn(100, 1);
%! b = [31; 51];
%! [levels, info] = contractinfo(x, b, 0.3);
%! file = [tempname() '.csv'];

%!function [header, values] = readBack(file)
%!  % str2double parses exactly, as dlmread and csvread do; Octave 7's
%!  % textscan can be off in the last bits of a 17-digit number
%!  lines = strsplit(fileread(file), "\n");
%!  assert(isempty(lines{end}));
%!  header = lines{1};
%!  values = cell2mat(cellfun(@(line) str2double(strsplit(line, ',')), lines(2:end - 1)', ...
%!                            'UniformOutput', false));
%!endfunction

%!test
%! % one trace with times, values that need all 17 digits or are special
%! t = steptable(b, levels, info, 'SampleRate', 3);
%! t.segments.level(2) = -0;
%! t.segments.error = [Inf; 1 / 3; NaN];
%! t.steps.significance(2) = -Inf;
%! writesteps(file, t);
%! [header, read] = readBack(file);
%! viaDlmread = dlmread(file, ',', 1, 0);
%! unlink(file);
%! assert(header, ['first,last,length,level,error,start,stop,dwell,' ...
%!                  'step_size,step_significance,step_window']);
%! s = t.segments;
%! p = t.steps;
%! expected = [s.first, s.last, s.length, s.level, s.error, s.start, s.stop, s.dwell, ...
%!             [NaN NaN NaN; p.size, p.significance, p.window]];
%! assert(identical(read, expected));
%! assert(identical(viaDlmread, expected));

%!test
%! % a collection in samples, with an empty and a one-sample trace: a trace
%! % column, and str2double, dlmread and csvread give the same matrix
%! rng(22);
%! signals = {x, zeros(0, 1), 7, randn(40, 1) + [zeros(9, 1); 3 * ones(31, 1)]};
%! steps = {b, zeros(0, 1), zeros(0, 1), 10};
%! for k = 1:4
%!   [lv{k}, in(k)] = contractinfo(signals{k}, steps{k}, 1);
%! end
%! writesteps(file, steps, lv, in);
%! [header, read] = readBack(file);
%! viaDlmread = dlmread(file, ',', 1, 0);
%! viaCsvread = csvread(file, 1, 0);
%! t = steptable(steps, lv, in);
%! unlink(file);
%! assert(header, 'trace,first,last,length,level,error,step_size,step_significance,step_window');
%! s = t.segments;
%! p = t.steps;
%! entered = find(s.first > 1);
%! expected = [s.trace, s.first, s.last, s.length, s.level, s.error, nan(numel(s.first), 3)];
%! expected(entered, 7:9) = [p.size, p.significance, p.window];
%! assert(identical(read, expected));
%! assert(identical(viaDlmread, expected));
%! assert(identical(viaCsvread, expected));
%! assert(identical(expected(:, 1:2), [1 1; 1 31; 1 51; 3 1; 4 1; 4 10]));

%!test
%! % the outputs of findsteps with options write the file of their table
%! writesteps(file, b, levels, info, 'Time', (1:100)' / 8);
%! direct = fileread(file);
%! writesteps(file, steptable(b, levels, info, 'Time', (1:100)' / 8));
%! assert(fileread(file), direct);
%! % a table without rows: the header alone
%! [l0, i0] = contractinfo(zeros(0, 1), zeros(0, 1), 1);
%! writesteps(file, zeros(0, 1), l0, i0);
%! assert(fileread(file), ['first,last,length,level,error,step_size,step_significance,' ...
%!                        sprintf('step_window\n')]);
%! unlink(file);

%!test
%! t = steptable(b, levels, info);
%! noSteps = t;
%! noSteps.steps = rmfield(t.steps, 'window');
%! shifted = t;
%! shifted.steps.position(1) = 30;
%! rowColumn = t;
%! rowColumn.segments.level = t.segments.level';
%! % arguments, identifier
%! cases = {
%!   {file},                                   'writesteps:nargin'
%!   {3, t},                                   'writesteps:filename'
%!   {{file}, t},                              'writesteps:filename'
%!   {file, 3},                                'writesteps:table'
%!   {file, struct('segments', 1)},            'writesteps:table'
%!   {file, noSteps},                          'writesteps:table'
%!   {file, shifted},                          'writesteps:table'
%!   {file, rowColumn},                        'writesteps:table'
%!   {file, b, levels, rmfield(info, 'steps')}, 'steptable:info'
%!   {[tempname() '/no/such/folder.csv'], t},  'writesteps:open'
%! };
%! expect_identifiers(@writesteps, cases);
%! assert(~exist(file, 'file'));
