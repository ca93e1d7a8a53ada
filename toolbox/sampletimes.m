function times = sampletimes(lengths, rate, time, component, chosen)
%SAMPLETIMES  Time base of traces given by a sample rate or by sample times.
%   TIMES = SAMPLETIMES(LENGTHS, RATE, TIME) gives, for each trace of
%   LENGTHS(k) samples, the column TIMES{k} of LENGTHS(k) + 1 times in
%   seconds: TIMES{k}(j) is when sample j starts and TIMES{k}(end) when the
%   last sample ends. A sample lasts until the next one starts, so a segment
%   of samples FIRST to LAST starts at TIMES{k}(FIRST), stops at
%   TIMES{k}(LAST + 1) and dwells for the difference.
%
%   It is the one place where the 'SampleRate' and 'Time' options of
%   FINDSTEPS, STEPTABLE and PLOTSTEPS are checked and turned into times.
%
%   Give one of RATE and TIME, or neither ([] for both): then every TIMES{k}
%   is [] (the traces are in samples only).
%     RATE  samples per second: a positive finite scalar for every trace, or
%           one per trace. Sample j starts at (j - 1) / RATE, so the first
%           starts at 0 and a segment of n samples lasts n / RATE.
%     TIME  the time in seconds of every sample: a real vector of finite,
%           strictly increasing values, one per sample of each trace (every
%           trace then has that many samples, as the columns of a matrix),
%           or a cell array with one such vector per trace. The last
%           sample lasts as long as the one before it; the last sample of
%           a one-sample trace ends at NaN, as nothing tells how long it
%           lasts.
%
%   SAMPLETIMES(..., COMPONENT) raises its errors as COMPONENT:mnemonic, so
%   that each caller's errors carry its own name (default 'sampletimes').
%
%   SAMPLETIMES(..., COMPONENT, CHOSEN) makes the times of the traces
%   numbered in CHOSEN only (and checks only theirs); the others stay [].
%
%   Errors (identifier: when)
%     COMPONENT:timeUnits   both RATE and TIME given
%     COMPONENT:sampleRate  RATE not positive and finite, or neither a
%                           scalar nor one value per trace
%     COMPONENT:time        TIME not real, finite and strictly increasing,
%                           or not one value per sample of each trace
%
%   Example
%     t = sampletimes([3 2], 1000, []);   % {[0; 1; 2; 3] / 1000, [0; 1; 2] / 1000}
%
%   See also FINDSTEPS, STEPTABLE, PLOTSTEPS.

  if nargin < 4
    component = 'sampletimes';
  end
  traces = numel(lengths);
  if nargin < 5
    chosen = 1:traces;
  end
  times = cell(traces, 1);
  if ~isempty(rate) && ~isempty(time)
    error([component ':timeUnits'], 'give either ''SampleRate'' or ''Time'', not both.');
  end
  if ~isempty(rate)
    if ~isnumeric(rate) || ~isreal(rate) || issparse(rate) || ~isvector(rate) ...
        || ~(isscalar(rate) || numel(rate) == traces) || ~all(isfinite(rate) & rate > 0)
      error([component ':sampleRate'], ['''SampleRate'' must be positive and finite, ' ...
            'a scalar or one value per trace (%d).'], traces);
    end
    rate = double(rate(:)) .* ones(traces, 1);
    for k = chosen(:)'
      times{k} = (0:lengths(k))' / rate(k);
    end
  elseif ~isempty(time) || iscell(time)
    if ~iscell(time)
      time = repmat({time}, traces, 1);
    elseif numel(time) ~= traces
      error([component ':time'], '''Time'' must hold one vector per trace (%d).', traces);
    end
    for k = chosen(:)'
      times{k} = sampleStarts(time{k}, lengths(k), k * (traces > 1), component);
    end
  end
end

% The start of every sample, and the end of the last one. `trace` numbers
% the trace in the error message (0: the only one).
function edges = sampleStarts(time, count, trace, component)
  valid = (isnumeric(time) || islogical(time)) && isreal(time) && ~issparse(time) ...
          && (isvector(time) || isempty(time)) && numel(time) == count;
  if valid
    time = double(time(:));
    valid = all(isfinite(time)) && all(diff(time) > 0);
  end
  if ~valid
    where = '';
    if trace > 0
      where = sprintf(' of trace %d', trace);
    end
    error([component ':time'], ['''Time''%s must be a real vector of %d finite, ' ...
          'strictly increasing times.'], where, count);
  end
  if count >= 2
    edges = [time; time(end) + (time(end) - time(end - 1))];
  else
    edges = [time; NaN];
  end
end
