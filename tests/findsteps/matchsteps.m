function [precision, recall, meanError] = matchsteps(found, steps, radius)
%MATCHSTEPS  Precision and recall of found steps against the true ones.
%   A found step counts when it lies within RADIUS samples of a true step
%   that no other found step has claimed; true steps are claimed nearest
%   first. MEANERROR is the mean absolute position error of those matched.
%   With nothing found, precision is 1; with nothing to find, recall is 1.
  found = found(:);
  steps = steps(:);
  claimed = false(size(found));
  errors = [];
  for k = 1:numel(steps)
    distance = abs(found - steps(k));
    distance(claimed) = Inf;
    [nearest, at] = min(distance);
    if ~isempty(at) && nearest <= radius
      claimed(at) = true;
      errors(end + 1) = nearest; %#ok<AGROW>
    end
  end
  matched = numel(errors);
  precision = ifEmpty(numel(found), matched / max(numel(found), 1));
  recall = ifEmpty(numel(steps), matched / max(numel(steps), 1));
  meanError = mean([errors, NaN(1, matched == 0)]);
end

function value = ifEmpty(n, value)
  if n == 0
    value = 1;
  end
end
