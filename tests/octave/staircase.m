function [signal, truth] = staircase()
% STAIRCASE  An 800-sample noisy staircase with steps of several sizes, from
% a fixed seed, and the 0-based first sample of each of its levels.
truth = [120 300 340 520 650];
levels = [0 1 2.2 0.7 1.1 -0.3];
edges = [0 truth 800];
signal = zeros(800, 1);
for k = 1:numel(levels)
  signal(edges(k) + 1:edges(k + 1)) = levels(k);
end
randn('seed', 7);
signal += 0.05 * randn(800, 1);
end
