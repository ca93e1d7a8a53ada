function f = unit_ns(unit)
%UNIT_NS  Nanoseconds in one UNIT of Google Benchmark's time units ('ns',
%   'us', 'ms', or seconds otherwise).
switch unit
  case 'ns', f = 1;
  case 'us', f = 1e3;
  case 'ms', f = 1e6;
  otherwise, f = 1e9;
end
end
