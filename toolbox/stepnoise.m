function [sigma, correlation] = stepnoise(signal, varargin)
%STEPNOISE  The noise of a step signal, as FINDSTEPS estimates it.
%   SIGMA = STEPNOISE(SIGNAL) is the standard deviation of the noise about
%   the levels of SIGNAL, robust to its steps, outliers, ties of quantised
%   values and slow drift: INFO.noise of [~, ~, INFO] = FINDSTEPS(SIGNAL).
%
%   [SIGMA, CORRELATION] = STEPNOISE(SIGNAL, NAME, VALUE, ...) also returns
%   INFO.correlation, the long-run variance factor (1 + rho) / (1 - rho) of
%   noise with lag-1 correlation rho (1 for white noise), and passes the
%   options to FINDSTEPS ('Weights', 'Penalty', 'Windows', 'MinSegment',
%   'Outliers', 'Missing', 'Threads', ...; see its help).
%
%   How: from the differences of neighbouring samples at lags 1 and 2 (a
%   trimmed variogram estimate, which steps and outliers barely move), then
%   again from the differences within the segments that FINDSTEPS fits,
%   until it settles. Where those differences show dense steps the fit
%   missed (their lag-2 variogram exceeds the lag-1 one beyond chance,
%   and either by little or with a lag-3 one that grows by as much again,
%   as missed steps make it and correlated noise does not), sigma comes
%   from all differences instead, extrapolated to lag 0 (2 V1 - V2), which
%   steps at least two samples apart do not bias; the fit then takes that
%   value itself; so does a fit that found at most one step where the
%   differences within it show dense steps by three standard errors (the
%   third lag adding more than correlation would, and no more than steps
%   do). STEPNOISE runs that whole analysis, so it costs as
%   much as FINDSTEPS; call FINDSTEPS instead when the steps are wanted too.
%   With 'Weights', SIGMA is the noise of a sample of average weight.
%
%   SIGNAL may be a collection, as for FINDSTEPS (a cell array of vectors,
%   or a matrix whose columns are the traces): SIGMA and CORRELATION are
%   then arrays of the shape of the collection, one value per trace, each
%   that of the trace alone. A trace without samples gives 0 and 1.
%
%   Errors (identifier: when)
%     stepnoise:nargin      no signal
%     stepnoise:MNEMONIC    findsteps:MNEMONIC for the same arguments (a bad
%                           signal or option), with its message
%
%   Example
%     x = [zeros(200, 1); 3 * ones(200, 1)] + 0.5 * randn(400, 1);
%     sigma = stepnoise(x)        % about 0.5, the step does not count
%     std(x)                      % about 1.6: the step counts
%
%   See also FINDSTEPS, STEPTRACE.

  if nargin < 1
    error('stepnoise:nargin', 'a signal (input 1) is required.');
  end
  try
    [~, ~, info] = findsteps(signal, varargin{:});
  catch err
    if strncmp(err.identifier, 'findsteps:', 10)
      error(['stepnoise:' err.identifier(11:end)], '%s', err.message);
    end
    rethrow(err);
  end
  sigma = reshape([info.noise], size(info));
  correlation = reshape([info.correlation], size(info));
end

%!test
%! % one trace: info.noise and info.correlation of findsteps, options passed on
%! randn ('state', 1);
%! x = [zeros(200, 1); 3 * ones(200, 1)] + 0.5 * randn (400, 1);
%! [~, ~, info] = findsteps (x);
%! [sigma, correlation] = stepnoise (x);
%! assert ([sigma, correlation], [info.noise, info.correlation]);
%! assert (abs (sigma - 0.5) < 0.05);
%! assert (stepnoise (x, 'Noise', 2), 2);

%!error <a signal> stepnoise ()
%!error id=stepnoise:penalty stepnoise (1:10, 'Penalty', -1)
