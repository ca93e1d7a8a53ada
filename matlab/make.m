function make(outdir, varargin)
%MAKE  Build the velmora, tessard and quorrin modules for MATLAB or Octave.
%   MAKE compiles the three modules with the compiler that MEX is set up
%   to use, writes them into the folder 'mex' beside this file and copies
%   their help files and FINDSTEPS there. Afterwards run addpath on that folder.
%
%   MAKE(OUTDIR) writes them into OUTDIR, which is created when missing.
%
%   MAKE(OUTDIR, '-compatibleArrayDims') builds against MATLAB's 32-bit
%   array API instead of the default '-largeArrayDims'. Octave has only one
%   array API and ignores the option.
%
%   Every module is compiled with -ffp-contract=off (no fused multiply-add)
%   and, on 32-bit x86, with SSE2 arithmetic, so that every platform gives
%   the same doubles.
%
%   Example
%     make(fullfile(tempdir, 'breakpoint-mex'));
%     addpath(fullfile(tempdir, 'breakpoint-mex'));
%     help velmora

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1 || isempty(outdir)
  outdir = fullfile(here, 'mex');
end
arrayDims = arrayDimsOption(varargin);
if ~exist(outdir, 'dir')
  mkdir(outdir);
end

includes = {['-I' fullfile(root, 'breakpoint')], ['-I' fullfile(root, 'host')]};
shared = [sourcesIn(fullfile(root, 'host')), sourcesIn(fullfile(root, 'breakpoint'))];
modules = {'velmora', 'tessard', 'quorrin'};

if exist('OCTAVE_VERSION', 'builtin')
  % Octave's mex reads its compiler flags from the environment.
  previous = getenv('CXXFLAGS');
  restoreFlags = onCleanup(@() setenv('CXXFLAGS', previous));
  base = previous;
  if isempty(base)
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
  end
  setenv('CXXFLAGS', [base ' ' gccFlags(computer())]);
  for k = 1:numel(modules)
    gateway = fullfile(root, 'modules', modules{k}, [modules{k} '.cpp']);
    mex('-o', fullfile(outdir, [modules{k} '.' mexext]), includes{:}, gateway, shared{:});
  end
else
  flags = compilerFlags();
  for k = 1:numel(modules)
    gateway = fullfile(root, 'modules', modules{k}, [modules{k} '.cpp']);
    mex(arrayDims, flags, '-outdir', outdir, '-output', modules{k}, ...
        includes{:}, gateway, shared{:});
  end
end

for k = 1:numel(modules)
  copyfile(fullfile(root, 'modules', modules{k}, [modules{k} '.m']), outdir);
end
% The toolbox functions written in the host language go beside the modules.
scripts = dir(fullfile(root, 'toolbox', '*.m'));
for k = 1:numel(scripts)
  copyfile(fullfile(root, 'toolbox', scripts(k).name), outdir);
end
fprintf('Built %s into %s\n', strjoin(modules, ', '), outdir);
end

function option = arrayDimsOption(options)
option = '-largeArrayDims';
for k = 1:numel(options)
  switch options{k}
    case '-compatibleArrayDims'
      option = '-compatibleArrayDims';
    case '-largeArrayDims'
      option = '-largeArrayDims';
    otherwise
      error('make:option', 'unknown option "%s"; use -largeArrayDims or -compatibleArrayDims.', ...
            options{k});
  end
end
end

function files = sourcesIn(folder)
listing = dir(fullfile(folder, '*.cpp'));
files = cellfun(@(name) fullfile(folder, name), {listing.name}, 'UniformOutput', false);
end

function flags = gccFlags(platform)
% The same arithmetic flags as the CMake build of the project.
flags = '-ffp-contract=off -fno-fast-math';
if ~isempty(regexp(platform, '^(i[3-6]86|win32$|glnx86$)', 'once'))
  flags = [flags ' -msse2 -mfpmath=sse'];
end
end

function flags = compilerFlags()
% MATLAB: Microsoft's compiler never contracts under /fp:precise and uses
% SSE2 by default; gcc, MinGW and clang take the flags of gccFlags.
compiler = mex.getCompilerConfigurations('C++', 'Selected');
if ~isempty(compiler) && ~isempty(strfind(compiler(1).ShortName, 'MSVC'))
  flags = 'COMPFLAGS=$COMPFLAGS /fp:precise';
else
  flags = ['CXXFLAGS=$CXXFLAGS ' gccFlags(computer('arch'))];
end
end
