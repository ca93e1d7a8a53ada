function accuracy_worker(worker, workers, tableSize, filter, target)
%ACCURACY_WORKER  Runs one worker's share of an accuracy run and saves its tallies.
%   ACCURACY_WORKER(WORKER, WORKERS, TABLESIZE, FILTER, TARGET) takes the
%   units of accuracy_units that fall to worker WORKER of WORKERS (the
%   largest first, each to the least loaded worker: the same split in every
%   worker), runs them with accuracy_unit and saves the tallies as
%   `results` in the file TARGET. findsteps, steptrace, scoresteps and the
%   yardstick must be on the path.
  scenarios = accuracy_scenarios(tableSize);
  units = accuracy_units(scenarios, filter);
  [~, order] = sort([units.cost], 'descend');
  busy = zeros(workers, 1);
  owner = zeros(size(units));
  for u = order
    [~, w] = min(busy);
    owner(u) = w;
    busy(w) = busy(w) + units(u).cost;
  end
  mine = find(owner == worker);
  results = cell(1, numel(mine));
  for k = 1:numel(mine)
    results{k} = accuracy_unit(scenarios(units(mine(k)).scenario), units(mine(k)));
  end
  results = [results{:}];
  save('-binary', target, 'results');
end
