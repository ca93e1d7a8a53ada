function n = pick(values)
% PICK  One of VALUES, drawn at random.
n = values(randi(numel(values)));
end
