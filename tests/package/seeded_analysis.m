function seeded_analysis(outFile)
% SEEDED_ANALYSIS(OUTFILE) runs a seeded analysis with the toolbox on the
% path, the module chain and findsteps, and writes the bits of every result
% to OUTFILE, one line per array: two builds of the toolbox give the same
% doubles when their files are the same.
  randn('state', 2718);
  rand('state', 2718);
  lengths = 20 + floor(200 * rand(40, 1));
  truth = repelem(cumsum(4 * randn(40, 1)), lengths);
  signal = truth + randn(size(truth));
  weights = 0.5 + rand(size(signal));

  results = struct();
  breakpoints = int32(-1);
  for window = [64 16 4]
    [statistic, extrema] = velmora(signal, window);
    breakpoints = tessard(statistic, extrema, breakpoints, 4.5, int32(ceil(window / 8)));
    results.(sprintf('velmora_%d', window)) = statistic;
    results.(sprintf('extrema_%d', window)) = extrema;
    results.(sprintf('tessard_%d', window)) = breakpoints;
  end
  results.weighted = velmora(signal, 16, weights);
  results.quorrin = quorrin(signal, breakpoints);
  [results.findsteps, results.levels, results.info] = findsteps(signal);
  [results.fewer, ~, results.fewerInfo] = findsteps(signal, 'MaxSteps', 5);

  fid = fopen(outFile, 'w');
  closeFile = onCleanup(@() fclose(fid));
  writeBits(fid, 'results', results);
end

% One line per numeric or logical array (its name, class, size and every
% element's bits); structs field by field, cells element by element.
function writeBits(fid, name, value)
  if isstruct(value)
    fields = fieldnames(value);
    for k = 1:numel(value)
      for f = 1:numel(fields)
        writeBits(fid, sprintf('%s(%d).%s', name, k, fields{f}), value(k).(fields{f}));
      end
    end
  elseif iscell(value)
    for k = 1:numel(value)
      writeBits(fid, sprintf('%s{%d}', name, k), value{k});
    end
  else
    if isfloat(value)
      bits = num2hex(value(:));
    else
      bits = num2str(double(value(:)));
    end
    fprintf(fid, '%s %s %s:', name, class(value), mat2str(size(value)));
    fprintf(fid, ' %s', cellstr(bits){:});
    fprintf(fid, '\n');
  end
end
