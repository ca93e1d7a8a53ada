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
    same = isreal(a) == isreal(b) && isequal(typecast(real(a(:)), 'uint8'), typecast(real(b(:)), 'uint8')) ...
           && isequal(typecast(imag(a(:)), 'uint8'), typecast(imag(b(:)), 'uint8'));
  else
    same = isequal(a, b);
  end
end
