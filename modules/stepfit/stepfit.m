% STEPFIT  The step analysis engine under FINDSTEPS, for one trace or many.
%   [STEPS, LEVELS, TRACES, SEGMENTS, OUTLIERS, WINDOWS] = STEPFIT(SIGNAL,
%   LENGTHS, WEIGHTS, WINDOWS, SETTINGS) finds the steps of every trace held
%   in SIGNAL. Most users call FINDSTEPS, which checks its options and calls
%   STEPFIT; STEPFIT is the building block for scripts that want the raw
%   tables.
%
%   Inputs (all real double)
%     SIGNAL    the samples of every trace, one trace after another; or a
%               cell array of traces, each a real double vector (a row or a
%               column) or empty, read where they are without a copy
%     LENGTHS   the length of each trace (whole numbers adding up to
%               numel(SIGNAL)); [] for a single trace or a cell array
%     WEIGHTS   [] or one weight per sample, finite and not negative
%               (0 leaves a sample out); [] for a cell array
%     WINDOWS   [] for the default windows 2, 4, 8, ... up to a quarter of
%               each trace, or whole numbers from 1 (2 with weights);
%               windows longer than a trace are skipped for it
%     SETTINGS  a row of up to 7 values, NaN for the default:
%                 1 penalty     per step, in units of the long-run noise
%                               variance (0 too means the default,
%                               2 ln N + 3 + 40/sqrt(N) for N samples)
%                 2 noise       sigma of a sample (0 too means the
%                               default: estimated)
%                 3 maxSteps    at most this many steps (Inf: any number)
%                 4 minSegment  shortest segment in samples (default 1)
%                 5 outliers    0 leave lone outliers out of the fit
%                               (default), 1 keep them in it
%                 6 missing     0 leave NaN/Inf samples out (default), 1 error
%                 7 threads     worker threads for the traces, whole from 0
%                               to 1024 (default 0: every core the
%                               process may run on, as taskset or a
%                               batch system allows); no result
%                               depends on it
%
%   Outputs (double matrices, positions 1-based, one row per item)
%     STEPS     [trace position size significance window]
%     LEVELS    numel(SIGNAL)-by-1, the fitted level of every sample (NaN
%               at NaN and infinite samples); for a cell array of traces a
%               cell array of its size (rows by the product of the other
%               dimensions), each trace's levels of the size of the trace
%               (an empty one's may be 0-by-0)
%     TRACES    [noise correlation penalty steps outliers], one row per trace
%     SEGMENTS  [trace first last samples level error]
%     OUTLIERS  [trace position]
%     WINDOWS   [trace window], the windows whose statistics gave candidates
%
%   Errors (identifier: when)
%     stepfit:nargin         not exactly 5 inputs ("5 inputs required.")
%     stepfit:nargout        more than 6 outputs ("Too many output arguments")
%     stepfit:notDouble      an input, or a trace of a cell array, is not a
%                            real, non-sparse double array
%     stepfit:notVector      a trace of a cell array is a matrix
%     stepfit:tooLarge       SIGNAL, or a trace of a cell array, has more
%                            than 2147483647 elements
%     stepfit:lengths        an element of LENGTHS is not a whole number from
%                            0, or LENGTHS do not add up to numel(SIGNAL),
%                            or LENGTHS given with a cell array
%     stepfit:weights        WEIGHTS neither empty nor one per sample, or a
%                            weight negative, NaN or infinite, or WEIGHTS
%                            given with a cell array
%     stepfit:windows        a window not a whole number from 1 (from 2 with
%                            weights) to 2147483647
%     stepfit:settings       more than 7 settings
%     stepfit:penalty        the penalty negative or infinite
%     stepfit:noise          the noise negative or infinite
%     stepfit:maxSteps       maxSteps neither a whole number from 0 nor Inf
%     stepfit:minSegment     minSegment not a whole number from 1
%     stepfit:outliers       outliers neither 0 nor 1
%     stepfit:missing        missing neither 0 nor 1
%     stepfit:threads        threads not a whole number from 0 to 1024
%     stepfit:missingSample  a NaN or infinite sample with missing = 1 (the
%                            message names the trace)
%   Running out of memory for the analysis raises stepfit:memory.
%
%   Example
%     x = [zeros(50, 1); 4 * ones(50, 1)] + 0.5 * randn(100, 1);
%     steps = stepfit(x, [], [], [], []);   % steps(1, 2) is 51, give or take
%
%   See also FINDSTEPS, VELMORA, TESSARD, QUORRIN.

% Checks of the built plug-in (test stepfit, pkg test breakpoint).
%!test
%! % The example above, seeded: the step found within a sample of 51, and
%! % the two segments on either side of it.
%! randn ('state', 3);
%! x = [zeros(50, 1); 4 * ones(50, 1)] + 0.5 * randn (100, 1);
%! [steps, levels, traces, segments] = stepfit (x, [], [], [], []);
%! assert (rows (steps), 1);
%! assert (abs (steps(1, 2) - 51) <= 1);
%! assert (segments(:, 2:3), [1, steps(1, 2) - 1; steps(1, 2), 100]);
%! assert (levels, repelem (segments(:, 5), segments(:, 3) - segments(:, 2) + 1));
%! assert (traces(1, 4), 1);
%!test
%! % Two traces in one call: the second one's steps as when it is alone.
%! randn ('state', 4);
%! y = [2 * ones(40, 1); -2 * ones(40, 1)] + 0.5 * randn (80, 1);
%! alone = stepfit (y, [], [], [], []);
%! both = stepfit ([zeros(30, 1); y], [30 80], [], [], []);
%! assert (both(both(:, 1) == 2, 2:end), alone(:, 2:end));
%!test
%! % A cell array of traces: the results of the same traces laid end to
%! % end, bit for bit, and each trace's levels shaped as the trace.
%! randn ('state', 5);
%! a = [zeros(30, 1); 3 * ones(30, 1)] + 0.5 * randn (60, 1);
%! b = [ones(1, 45), -ones(1, 35)] + 0.5 * randn (1, 80);
%! [s1, l1, t1, g1, o1, w1] = stepfit ({a, zeros(0, 1); b, []}, [], [], [], [NaN(1, 6), 2]);
%! [s2, l2, t2, g2, o2, w2] = stepfit ([a; b(:)], [60 80 0 0], [], [], []);
%! assert (isequal ({s1, t1, g1, o1, w1}, {s2, t2, g2, o2, w2}));
%! assert (size (l1), [2 2]);
%! assert (size (l1{2, 1}), [1 80]);
%! assert (isequal ([l1{1, 1}; l1{2, 1}(:)], l2));
%! assert (isempty (l1{1, 2}) && isempty (l1{2, 2}));
%!error id=stepfit:notVector stepfit ({zeros(3, 2)}, [], [], [], [])
%!error id=stepfit:notDouble stepfit ({1:4, single(1:4)}, [], [], [], [])
%!error id=stepfit:lengths stepfit ({1:4}, 4, [], [], [])
%!error id=stepfit:nargin stepfit ([0 1])
%!error id=stepfit:lengths stepfit ([0 1 2], [1 1], [], [], [])
