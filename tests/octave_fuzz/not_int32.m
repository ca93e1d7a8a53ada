function y = not_int32(x)
% NOT_INT32  The same values as any class but a real int32 array.
switch randi(10)
  case 1, y = double(x);
  case 2, y = single(x);
  case 3, y = int64(x);
  case 4, y = uint32(abs(x));
  case 5, y = int16(x);
  case 6, y = logical(x ~= 0);
  case 7, y = complex(double(x), ones(size(x)));
  case 8, y = sparse(double(x(:)));
  case 9, y = {x};
  otherwise, y = char(65 + mod(abs(double(x)), 26));
end
end
