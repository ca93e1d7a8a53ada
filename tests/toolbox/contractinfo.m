function [levels, info] = contractinfo(x, breakpoints, noise)
%CONTRACTINFO  Fixture: the levels and info of findsteps for given steps.
%   [LEVELS, INFO] = CONTRACTINFO(X, BREAKPOINTS, NOISE) builds, for the
%   trace X split at BREAKPOINTS, the LEVELS and INFO that findsteps returns
%   (info fields noise, correlation, penalty, windows, steps, segments,
%   outliers), with plain segment means for white noise of s.d. NOISE. It
%   stands in for findsteps' own info, whose segment columns the analysis
%   engine fills; the toolbox functions under test read only these fields.
  shape = size(x);
  x = double(x(:));
  count = numel(x);
  b = double(breakpoints(:));
  if count == 0
    [first, last, len] = deal(zeros(0, 1));
  else
    first = [1; b];
    last = [b - 1; count];
    len = last - first + 1;
  end
  level = zeros(size(first));
  for k = 1:numel(first)
    level(k) = mean(x(first(k):last(k)));
  end
  err = noise ./ sqrt(len);
  jump = diff(level);
  significance = abs(jump) ./ sqrt(err(1:end - 1) .^ 2 + err(2:end) .^ 2);
  levels = zeros(shape);
  for k = 1:numel(first)
    levels(first(k):last(k)) = level(k);
  end
  info = struct('noise', noise, 'correlation', 1, 'penalty', 10, 'windows', [16; 8], ...
                'steps', struct('position', b, 'size', jump(:), ...
                                'significance', significance(:), ...
                                'window', 8 + 8 * mod((1:numel(b))', 2)), ...
                'segments', struct('first', first, 'last', last, 'length', len, ...
                                   'level', level(:), 'error', err), ...
                'outliers', zeros(0, 1));
end
