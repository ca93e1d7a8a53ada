function y = not_double(x)
% NOT_DOUBLE  The same values as any class but a real double array.
switch randi(11)
  case 1, y = single(x);
  case 2, y = int32(x);
  case 3, y = int64(x);
  case 4, y = uint8(abs(x));
  case 5, y = logical(x ~= 0);
  case 6, y = char(65 + mod(round(abs(x)), 26));
  case 7, y = complex(x, ones(size(x)));
  case 8, y = sparse(double(x(:)));
  case 9, y = {x};
  case 10, y = struct('value', x);
  otherwise, y = int16(x);
end
end
