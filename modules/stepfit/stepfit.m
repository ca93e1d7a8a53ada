% STEPFIT  The step analysis engine under FINDSTEPS, for one trace or many.
%   [STEPS, LEVELS, TRACES, SEGMENTS, OUTLIERS, WINDOWS] = STEPFIT(SIGNAL,
%   LENGTHS, WEIGHTS, WINDOWS, SETTINGS) finds the steps of every trace held
%   in SIGNAL. Most users call FINDSTEPS, which checks its options and calls
%   STEPFIT; STEPFIT is the building block for scripts that want the raw
%   tables.
%
%   Inputs (all real double)
%     SIGNAL    the samples of every trace, one trace after another
%     LENGTHS   the length of each trace (whole numbers adding up to
%               numel(SIGNAL)); [] for a single trace
%     WEIGHTS   [] or one weight per sample, finite and not negative
%               (0 leaves a sample out)
%     WINDOWS   [] for the default windows 2, 4, 8, ... up to a quarter of
%               each trace, or whole numbers from 1 (2 with weights);
%               windows longer than a trace are skipped for it
%     SETTINGS  a row of up to 7 values, NaN for the default:
%                 1 penalty     per step, in units of the long-run noise
%                               variance (default 2 ln N + 3 + 40/sqrt(N)
%                               for N samples)
%                 2 noise       sigma of a sample (default: estimated)
%                 3 maxSteps    at most this many steps (Inf: any number)
%                 4 minSegment  shortest segment in samples (default 1)
%                 5 outliers    0 leave lone outliers out of the fit
%                               (default), 1 keep them in it
%                 6 missing     0 leave NaN/Inf samples out (default), 1 error
%                 7 threads     worker threads for the traces, whole from 0
%                               (default 0: every core); no result
%                               depends on it
%
%   Outputs (double matrices, positions 1-based, one row per item)
%     STEPS     [trace position size significance window]
%     LEVELS    numel(SIGNAL)-by-1, the fitted level of every sample (NaN
%               at NaN and infinite samples)
%     TRACES    [noise correlation penalty steps outliers], one row per trace
%     SEGMENTS  [trace first last samples level error]
%     OUTLIERS  [trace position]
%     WINDOWS   [trace window], the windows whose statistics gave candidates
%
%   Errors (identifier: when)
%     stepfit:nargin, stepfit:nargout   not 5 inputs, more than 6 outputs
%     stepfit:notDouble                 an input not real double
%     stepfit:tooLarge                  more than 2147483647 samples
%     stepfit:lengths                   LENGTHS not whole or not adding up
%     stepfit:weights                   WEIGHTS of the wrong size or value
%     stepfit:settings                  more than 7 settings
%     stepfit:windows, stepfit:penalty, stepfit:noise, stepfit:maxSteps,
%     stepfit:minSegment, stepfit:outliers, stepfit:missing,
%     stepfit:threads
%                                       that setting out of its range
%     stepfit:missingSample             a NaN or infinite sample with
%                                       missing = 1 (the message names the trace)
%
%   Example
%     x = [zeros(50, 1); 4 * ones(50, 1)] + 0.5 * randn(100, 1);
%     steps = stepfit(x, [], [], [], []);   % steps(1, 2) is 51, give or take
%
%   See also FINDSTEPS, VELMORA, TESSARD, QUORRIN.
