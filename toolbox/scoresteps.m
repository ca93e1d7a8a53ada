function score = scoresteps(found, truth, margin)
%SCORESTEPS  Found steps scored against the true ones: precision, recall, F1, position error.
%   SCORE = SCORESTEPS(FOUND, TRUTH) matches the found step positions to
%   the true ones, one to one, a pair counting when the two lie at most 2
%   samples apart, and returns a struct with fields
%     truePositives    found steps matched to a true one
%     falsePositives   found steps left unmatched
%     falseNegatives   true steps left unmatched
%     precision        truePositives / numel(FOUND); 1 when nothing is found
%     recall           truePositives / numel(TRUTH); 1 when there is nothing
%                      to find
%     f1               2 TP / (2 TP + FP + FN), the harmonic mean of the
%                      two; 1 when nothing is found and there is nothing to
%                      find, 0 when only one of them is empty
%     meanError        mean absolute distance of the matched pairs, NaN when
%                      none is matched
%
%   SCORE = SCORESTEPS(FOUND, TRUTH, MARGIN) counts pairs at most MARGIN
%   samples apart (a finite scalar from 0).
%
%   The matching is optimal: it has the most pairs there can be, and among
%   those the smallest total distance. Some optimal matching never crosses
%   (sorted found steps go to sorted true ones: uncrossing two crossed pairs
%   keeps both within the margin and never adds distance), so one sweep
%   over the sorted found steps finds it, keeping for each last-used true
%   step the best partial matching (a few states, as only true steps within
%   the margin matter).
%
%   FOUND and TRUTH are vectors of positions (any order, e.g. the 1-based
%   BREAKPOINTS of FINDSTEPS and the STEPS of STEPTRACE) or empty. For a
%   collection, give two cell arrays with one vector per trace each: the
%   counts are pooled over the traces and the rates follow from the pooled
%   counts (the mean error is that of all matched pairs).
%
%   Errors (identifier: when)
%     scoresteps:nargin      fewer than two inputs
%     scoresteps:found, scoresteps:truth   not a real vector of finite
%                            positions (or empty)
%     scoresteps:margin      MARGIN not a finite scalar from 0
%     scoresteps:collection  one input a cell array and the other not, or
%                            cell arrays of different numbers of traces
%
%   Example
%     score = scoresteps([10 52 90], [11 50 70])
%     % truePositives 2, falsePositives 1, falseNegatives 1,
%     % precision = recall = f1 = 2/3, meanError 1.5
%
%   See also STEPTRACE, FINDSTEPS.

  if nargin < 2
    error('scoresteps:nargin', 'found steps (input 1) and true steps (input 2) are required.');
  end
  if nargin < 3
    margin = 2;
  end
  if ~((isnumeric(margin) || islogical(margin)) && isreal(margin) && isscalar(margin) ...
       && isfinite(margin) && margin >= 0)
    error('scoresteps:margin', 'the margin (input 3) must be a finite scalar from 0.');
  end
  margin = double(margin);
  if iscell(found) ~= iscell(truth) || (iscell(found) && numel(found) ~= numel(truth))
    error('scoresteps:collection', ...
          'found and true steps must both be vectors or both cell arrays of as many traces.');
  end
  if ~iscell(found)
    found = {found};
    truth = {truth};
  end

  [matched, errorSum, foundCount, trueCount] = deal(0);
  for k = 1:numel(found)
    f = positions(found{k}, 'found', 'found steps (input 1)');
    t = positions(truth{k}, 'truth', 'true steps (input 2)');
    [pairs, distance] = bestMatching(f, t, margin);
    matched = matched + pairs;
    errorSum = errorSum + distance;
    foundCount = foundCount + numel(f);
    trueCount = trueCount + numel(t);
  end

  score.truePositives = matched;
  score.falsePositives = foundCount - matched;
  score.falseNegatives = trueCount - matched;
  score.precision = ratio(matched, foundCount);
  score.recall = ratio(matched, trueCount);
  score.f1 = ratio(2 * matched, foundCount + trueCount);
  score.meanError = NaN;
  if matched > 0
    score.meanError = errorSum / matched;
  end
end

function r = ratio(part, whole)
  r = 1;
  if whole > 0
    r = part / whole;
  end
end

function p = positions(value, mnemonic, name)
  if isempty(value) && (isnumeric(value) || islogical(value))
    p = zeros(0, 1);
    return;
  end
  if ~(isnumeric(value) && isreal(value) && ~issparse(value) && isvector(value) ...
       && all(isfinite(value)))
    error(['scoresteps:' mnemonic], '%s must be a real vector of finite positions.', name);
  end
  p = sort(double(value(:)));
end

% The most pairs within the margin, then the least total distance, between
% the sorted columns f and t. Found step i reaches the true steps
% first(i)..last(i). A found step that reaches one true step that no other
% found step reaches forms a pair of its own; the rest go through the sweep.
function [pairs, distance] = bestMatching(f, t, margin)
  first = countBelow(t, f - margin, false) + 1;
  last = countBelow(t, f + margin, true);
  n = numel(f);
  alone = first == last;
  alone(2:end) = alone(2:end) & last(1:end - 1) < first(2:end);
  alone(1:end - 1) = alone(1:end - 1) & first(2:end) > last(1:end - 1);
  pairs = sum(alone);
  distance = sum(abs(t(first(alone)) - f(alone)));
  rest = find(~alone & first <= last);
  [morePairs, moreDistance] = sweep(f(rest), t, first(rest), last(rest));
  pairs = pairs + morePairs;
  distance = distance + moreDistance;
end

% How many of the sorted t lie below each q (or at most at it, when
% inclusive), by one stable sort of both.
function below = countBelow(t, q, inclusive)
  if inclusive
    [~, order] = sort([t; q]);
    isTruth = [true(size(t)); false(size(q))];
  else
    [~, order] = sort([q; t]);
    isTruth = [false(size(q)); true(size(t))];
  end
  truthsSoFar = cumsum(isTruth(order));
  below = zeros(size(q));
  below(order(~isTruth(order)) - inclusive * numel(t)) = truthsSoFar(~isTruth(order));
end

% The optimal matching of found steps f (in order, f(i) reaching true steps
% first(i)..last(i)) to the true steps t. State u is the best partial
% matching whose last used true step is u: its pairs and total distance.
% Once found step i reaches only true steps from first(i) on, all states
% with u < first(i) lead to the same futures, so the best of them stands for
% all: the states kept are u = first(i) - 1 .. last(i), a handful.
function [pairs, distance] = sweep(f, t, first, last)
  low = 0;            % the state of states(1)
  count = 0;
  cost = 0;
  for i = 1:numel(f)
    % The best state with u < first(i) becomes state first(i) - 1.
    newLow = max(low, first(i) - 1);
    merged = min(newLow - low + 1, numel(count));
    if merged > 1
      [c, d] = best(count(1:merged), cost(1:merged));
      count = [c; count(merged + 1:end)];
      cost = [d; cost(merged + 1:end)];
    end
    low = newLow;
    % States up to last(i), new ones empty (-1 pairs).
    width = last(i) - low + 1;
    grow = width - numel(count);
    count = [count; -ones(grow, 1)]; %#ok<AGROW>
    cost = [cost; zeros(grow, 1)]; %#ok<AGROW>
    % Found step i taken by true step j extends the best state below j.
    [newCount, newCost] = deal(count, cost);
    [c, d] = deal(-1, 0);
    for u = low:last(i) - 1
      k = u - low + 1;
      if count(k) > c || (count(k) == c && cost(k) < d)
        [c, d] = deal(count(k), cost(k));
      end
      j = u + 1;
      if j >= first(i) && c >= 0
        [c1, d1] = deal(c + 1, d + abs(t(j) - f(i)));
        if c1 > newCount(k + 1) || (c1 == newCount(k + 1) && d1 < newCost(k + 1))
          [newCount(k + 1), newCost(k + 1)] = deal(c1, d1);
        end
      end
    end
    [count, cost] = deal(newCount, newCost);
  end
  [pairs, distance] = best(count, cost);
end

% The most pairs, then the least distance.
function [c, d] = best(count, cost)
  c = max(count);
  d = min(cost(count == c));
end
