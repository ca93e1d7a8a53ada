% matlab/make.m refuses what it cannot build, each time with its own
% identifier: run on scratch trees of a copy of make.m, so that no real
% module is built.

%!shared makeScript
%! makeScript = fullfile(fileparts(fileparts(fileparts(which('expect_error')))), 'matlab', 'make.m');

%!function root = scratch_tree(makeScript, libraries, module, files)
%!  % A tree holding make.m, an empty host/, the list of library folders and
%!  % one module folder with the given {name, text} files.
%!  root = tempname();
%!  for folder = {'matlab', 'host', 'modules', fullfile('modules', module)}
%!    mkdir(fullfile(root, folder{1}));
%!  end
%!  copyfile(makeScript, fullfile(root, 'matlab'));
%!  write_file(fullfile(root, 'modules', 'libraries.txt'), libraries);
%!  for k = 1:rows(files)
%!    write_file(fullfile(root, 'modules', module, files{k, 1}), files{k, 2});
%!  end
%!endfunction

%!function write_file(file, text)
%!  fid = fopen(file, 'w');
%!  fputs(fid, text);
%!  fclose(fid);
%!endfunction

%!function set_compiler(cxx)
%!  % The compiler mex uses: CXX, or Octave's own for ''.
%!  if isempty(cxx)
%!    unsetenv('CXX');
%!  else
%!    setenv('CXX', cxx);
%!  end
%!endfunction

%!function id = make_error(root, varargin)
%!  % The identifier of the error the tree's make.m raises, '' for none.
%!  addpath(fullfile(root, 'matlab'));
%!  unwind_protect
%!    id = '';
%!    try
%!      make(varargin{:});
%!    catch err
%!      id = err.identifier;
%!    end
%!  unwind_protect_cleanup
%!    rmpath(fullfile(root, 'matlab'));
%!    confirm_recursive_rmdir(false, 'local');
%!    rmdir(root, 's');
%!  end_unwind_protect
%!endfunction

%!test
%! % {library list, files of the module "sample", output folder is a file,
%! %  compiler, identifier}; the compiler "false" fails without a word.
%! good = {'sample.cpp', 'void f() {}'; 'sample.m', '% help'};
%! cases = {
%!   "# none\n", good, true, '', 'make:outdir'
%!   "# none\n", {'sample.cpp', 'void f() {}'}, false, '', 'make:module'
%!   "# none\n", {'sample.m', '% help'}, false, '', 'make:module'
%!   "missing_library\n", good, false, '', 'make:libraries'
%!   "# none\n", good, false, 'false', 'make:compile'
%! };
%! compiler = getenv('CXX');
%! for k = 1:rows(cases)
%!   [libraries, files, outdirIsFile, cxx, expected] = cases{k, :};
%!   root = scratch_tree(makeScript, libraries, 'sample', files);
%!   outdir = fullfile(root, 'out');
%!   if outdirIsFile
%!     write_file(outdir, 'not a folder');
%!   end
%!   set_compiler(cxx);
%!   unwind_protect
%!     assert(make_error(root, outdir), expected);
%!   unwind_protect_cleanup
%!     set_compiler(compiler);
%!   end_unwind_protect
%! end

%!test
%! root = scratch_tree(makeScript, "# none\n", 'sample', {'sample.cpp', ''; 'sample.m', ''});
%! assert(make_error(root, fullfile(root, 'out'), '-unknownOption'), 'make:option');
