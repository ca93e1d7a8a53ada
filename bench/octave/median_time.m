function t = median_time(f, budget)
% MEDIAN_TIME  Median wall time in seconds of calls of F, repeated until
% BUDGET seconds are spent (at least 3 and at most 100 calls).
times = zeros(100, 1);
spent = 0;
n = 0;
while n < 3 || (spent < budget && n < numel(times))
  start = tic();
  f();
  n += 1;
  times(n) = toc(start);
  spent += times(n);
end
t = median(times(1:n));
end
