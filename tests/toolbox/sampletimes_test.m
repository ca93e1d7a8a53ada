% sampletimes: the time base of steptable, plotsteps and findsteps. The
% callers' tests cover the options; these cover the forms of its own.

%!test
%! % no time units; one rate per trace; a time vector shared by traces of
%! % one length (the columns of a matrix); only the chosen traces
%! assert(sampletimes([3 0], [], []), {[]; []});
%! t = sampletimes([2 3 0], [4 8 2], []);
%! assert(t, {[0; 1; 2] / 4; [0; 1; 2; 3] / 8; 0});
%! t = sampletimes([3 3], [], [0.5 1 2]);
%! assert(t, {[0.5; 1; 2; 3]; [0.5; 1; 2; 3]});
%! t = sampletimes([3 2], 10, [], 'caller', 2);
%! assert(t, {[]; [0; 1; 2] / 10});

%!test
%! % identifiers take the caller's name; sampletimes' own by default
%! cases = {
%!   {2, 1, 1:2},              'sampletimes:timeUnits'
%!   {2, 'a', []},             'sampletimes:sampleRate'
%!   {[2 2], [1 2 3], []},     'sampletimes:sampleRate'
%!   {2, [], [1 1]},           'sampletimes:time'
%!   {2, [], [1 1+2i]},        'sampletimes:time'
%!   {[2 3], [], 1:2},         'sampletimes:time'
%!   {[2 3], [], {1:2}},       'sampletimes:time'
%!   {2, 0, [], 'findsteps'},  'findsteps:sampleRate'
%! };
%! expect_identifiers(@sampletimes, cases);
