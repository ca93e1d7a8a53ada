% The recipes of docs/collections.md, run as written: every block marked
% "<!-- test: run -->" is evaluated in order in one workspace (in a
% temporary folder), every "<!-- test: file NAME -->" block saved there as
% NAME first. The first block makes the collection `traces`; after each
% later one, `b`, `levels` and `info` must equal, bit for bit, those of the
% one-call form findsteps(traces) on two threads, which must equal a loop
% of single findsteps calls. The parcellfun recipes run with two workers.

%!function [code, files] = markedBlocks(page)
%!  % the marked blocks of the page, in order; files{k} is '' for a run block
%!  found = regexp(fileread(page), ['<!-- test: (run|file [\w.]+) -->\s*\n```matlab\n' ...
%!                                  '([\s\S]*?)\n```'], 'tokens');
%!  code = cellfun(@(t) t{2}, found, 'UniformOutput', false);
%!  files = cellfun(@(t) strtrim(regexprep(t{1}, '^(run|file)', '')), found, ...
%!                  'UniformOutput', false);
%!endfunction

%!function runRecipes(doc_page)
%!  % the blocks run in this function's workspace: its own names start with doc_
%!  [doc_code, doc_files] = markedBlocks(doc_page);
%!  doc_runs = 0;
%!  for doc_k = 1:numel(doc_code)
%!    if ~isempty(doc_files{doc_k})
%!      doc_out = fopen(doc_files{doc_k}, 'w');
%!      fputs(doc_out, [doc_code{doc_k} "\n"]);
%!      fclose(doc_out);
%!      continue;
%!    end
%!    clear b levels info;
%!    eval(doc_code{doc_k});
%!    doc_runs = doc_runs + 1;
%!    if doc_runs == 1
%!      doc_single = cell(3, numel(traces));
%!      for doc_t = 1:numel(traces)
%!        [doc_single{:, doc_t}] = findsteps(traces{doc_t});
%!      end
%!      assert(numel(traces) > 1 && any(cellfun(@numel, doc_single(1, :)) > 1));
%!      doc_expected = cell(1, 3);
%!      [doc_expected{:}] = findsteps(traces, 'Threads', 2);
%!      doc_loop = {reshape(doc_single(1, :), size(traces)), ...
%!                  reshape(doc_single(2, :), size(traces)), ...
%!                  reshape([doc_single{3, :}], size(traces))};
%!      assert(identical(doc_expected, doc_loop), 'one call and single calls differ');
%!      continue;
%!    end
%!    assert(identical(b, doc_expected{1}), 'block %d: breakpoints', doc_k);
%!    assert(identical(levels, doc_expected{2}), 'block %d: levels', doc_k);
%!    assert(identical(info, doc_expected{3}), 'block %d: info', doc_k);
%!  end
%!  assert(doc_runs >= 6, 'only %d recipes found in %s', doc_runs, doc_page);
%!endfunction

%!test
%! page = fullfile(fileparts(file_in_loadpath('collections_test.m')), '..', '..', ...
%!                 'docs', 'collections.md');
%! page = make_absolute_filename(page);
%! here = pwd();
%! folder = tempname();
%! mkdir(folder);
%! cd(folder);
%! addpath(folder);
%! unwind_protect
%!   runRecipes(page);
%! unwind_protect_cleanup
%!   cd(here);
%!   rmpath(folder);
%!   confirm_recursive_rmdir(false, 'local');
%!   rmdir(folder, 's');
%! end_unwind_protect

%!test
%! % the guard: an error in a worker comes back with its identifier, the
%! % other traces with their results
%! pkg load parallel
%! folder = tempname();
%! mkdir(folder);
%! addpath(folder);
%! unwind_protect
%!   [code, files] = markedBlocks(fullfile(fileparts(file_in_loadpath('collections_test.m')), ...
%!                                         '..', '..', 'docs', 'collections.md'));
%!   guard = strcmp(files, 'guardedsteps.m');
%!   out = fopen(fullfile(folder, 'guardedsteps.m'), 'w');
%!   fputs(out, code{guard});
%!   fclose(out);
%!   traces = {randn(30, 1), [1 NaN 2], ones(9, 1)};
%!   [b, ~, ~, failure] = parcellfun(2, @(t) guardedsteps(t, 'Missing', 'error'), traces, ...
%!                                   'UniformOutput', false);
%!   assert(cellfun(@isempty, failure), [true false true]);
%!   assert(failure{2}.identifier, 'findsteps:missingSample');
%!   assert(identical(b{3}, findsteps(traces{3})));
%! unwind_protect_cleanup
%!   rmpath(folder);
%!   confirm_recursive_rmdir(false, 'local');
%!   rmdir(folder, 's');
%! end_unwind_protect
