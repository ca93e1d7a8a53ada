function x = random_signal(n)
% RANDOM_SIGNAL  A signal of N samples: steps in noise, as a column, a row or
% a matrix.
x = cumsum(randn(n, 1) .* (rand(n, 1) < 0.05)) + 0.1 * randn(n, 1);
switch randi(3)
  case 2
    x = x.';
  case 3
    d = divisors_of(n);
    x = reshape(x, d, n / d);
end
end

function d = divisors_of(n)
all = 1:n;
all = all(mod(n, all) == 0);
d = pick(all);
end
