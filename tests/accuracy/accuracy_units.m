function units = accuracy_units(scenarios, filter)
%ACCURACY_UNITS  The work of an accuracy run, split into units of about 10^6 samples.
%   UNITS = ACCURACY_UNITS(SCENARIOS, FILTER) selects the scenarios whose
%   name matches the regular expression FILTER ('' for all), adds the
%   step-free traces that stand for theirs (see accuracy_scenarios), and
%   returns a struct array with fields scenario (index into SCENARIOS),
%   kind ('steps' or 'free'), first and last (trace numbers) and cost (an
%   estimate in samples, for sharing the units among workers).
  selected = selectedScenarios(scenarios, filter);
  freeNeeded = unique({scenarios(selected).free});
  units = struct('scenario', {}, 'kind', {}, 'first', {}, 'last', {}, 'cost', {});
  for k = 1:numel(scenarios)
    s = scenarios(k);
    if any(selected == k)
      units = [units, split(k, 'steps', s.traces, s.count)]; %#ok<AGROW>
    end
    if any(strcmp(freeNeeded, s.name))
      units = [units, split(k, 'free', s.freeTraces, s.count)]; %#ok<AGROW>
    end
  end
end

function selected = selectedScenarios(scenarios, filter)
  names = {scenarios.name};
  if isempty(filter)
    selected = 1:numel(names);
  else
    selected = find(~cellfun(@isempty, regexp(names, filter, 'once')));
  end
  if isempty(selected)
    error('accuracy:filter', 'no scenario matches ''%s''.', filter);
  end
end

function units = split(index, kind, traces, count)
  % A trace costs about as much as 5000 samples on top of its own.
  perUnit = max(1, min(200, floor(1e6 / count)));
  first = 1:perUnit:traces;
  last = min(first + perUnit - 1, traces);
  units = struct('scenario', index, 'kind', kind, 'first', num2cell(first), ...
                 'last', num2cell(last), 'cost', num2cell((last - first + 1) * (count + 5000)));
end
