function findsteps_figure(target)
%FINDSTEPS_FIGURE  Draws the plot of findsteps on a seeded trace into a PNG.
%   FINDSTEPS_FIGURE(TARGET) runs without a display.
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');             % the PNG comes from cairo
  x = steptrace(600, 'StepSize', [4 8], 'Dwell', [30 120], 'Seed', 7);
  h = figure('visible', 'off', 'position', [0 0 900 380]);
  closer = onCleanup(@() close(h));
  findsteps(x);
  print(h, '-dpngcairo', target);
end
