% The example of README.md's section "Many traces in one call", run as
% written: its results are those of single calls, bit for bit.

%!function [b, levels, info, traces, table] = runExample()
%!  page = fullfile(fileparts(file_in_loadpath('readme_collection_test.m')), '..', '..', ...
%!                  'README.md');
%!  block = regexp(fileread(page), ['\n## Many traces in one call\n[^#]*?```matlab\n' ...
%!                                  '([\s\S]*?)\n```'], 'tokens', 'once');
%!  assert(~isempty(block), 'README.md: no example under "Many traces in one call"');
%!  evalc(block{1});
%!endfunction

%!test
%! [b, levels, info, traces, table] = runExample();
%! assert(numel(traces) > 1 && any(cellfun(@isempty, traces)));
%! assert(size(b), size(traces));
%! assert(size(info), size(traces));
%! for k = find(~cellfun(@isempty, traces))
%!   [b1, levels1, info1] = findsteps(traces{k});
%!   assert(identical({b{k}, levels{k}, info(k)}, {b1, levels1, info1}), 'trace %d', k);
%! end
%! assert(sum(cellfun(@numel, b)) > 5);
%! assert(identical(table, steptable(b, levels, info)));
%! assert(isfield(table.segments, 'trace'));
