function same = identical(a, b)
%IDENTICAL  True when A and B are the same bit for bit: class, size, every
%   double's bits (so NaN equals NaN and -0 differs from 0), and for
%   structs and cells the same fields in the same order, element by element.
  same = strcmp(class(a), class(b)) && isequal(size(a), size(b));
  if ~same
    return;
  end
  if isstruct(a)
    names = fieldnames(a);
    same = isequal(names, fieldnames(b));
    for k = 1:numel(a)
      for n = 1:numel(names)
        same = same && identical(a(k).(names{n}), b(k).(names{n}));
      end
    end
  elseif iscell(a)
    for k = 1:numel(a)
      same = same && identical(a{k}, b{k});
    end
  elseif isnumeric(a) && ~isempty(a)
    bits = @(v) typecast([real(v(:)); imag(v(:))], 'uint8');
    same = isreal(a) == isreal(b) && isequal(bits(a), bits(b));
  else
    same = isequal(a, b);
  end
end
