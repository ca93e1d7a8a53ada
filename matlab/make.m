function make(outdir, varargin)
%MAKE  Build the toolbox's modules for MATLAB or Octave.
%   MAKE compiles every module, each folder modules/NAME of the toolbox with
%   its gateway NAME.cpp and its help file NAME.m, with the compiler that
%   MEX is set up to use, optimised and without debug information. It writes
%   them into the folder 'mex' beside this file and copies there their help
%   files and the toolbox's own functions (toolbox/*.m). Afterwards run
%   addpath on that folder.
%
%   MAKE(OUTDIR) writes them into OUTDIR, which is created when missing.
%
%   MAKE(OUTDIR, OPTION, ...) takes these options:
%     '-compatibleArrayDims'  build against MATLAB's 32-bit array API
%                             instead of the default '-largeArrayDims'.
%                             Octave has only one array API and ignores it.
%     '-g'                    keep debug information, for a debugger.
%
%   The sources of host/ and of the library folders that modules/libraries.txt
%   lists are compiled once, into objects in a temporary folder that goes
%   when MAKE ends, and every module's gateway is compiled and linked with
%   them. All as C++20, with -ffp-contract=off (no fused multiply-add) and,
%   on 32-bit x86, with SSE2 arithmetic, so that every platform gives the
%   same doubles.
%
%   Errors (identifier: when)
%     make:option     an option is unknown
%     make:outdir     OUTDIR is a file, or cannot be created
%     make:module     a folder under modules/ lacks its NAME.cpp or NAME.m,
%                     or there is no module at all
%     make:libraries  modules/libraries.txt is missing, or names a folder
%                     that does not exist
%     make:compile    the compiler failed on a library source or a module
%                     (its own messages come first)
%     make:copy       a help file or a toolbox function cannot be copied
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
[arrayDims, debug] = parseOptions(varargin);
modules = moduleNames(root);
folders = sourceFolders(root);
makeFolder(outdir);

includes = cellfun(@(folder) ['-I' folder], folders, 'UniformOutput', false);
sources = {};
for k = 1:numel(folders)
  sources = [sources, sourcesIn(folders{k})]; %#ok<AGROW>
end
% The objects of the library sources go into a temporary folder, removed
% when make ends, also on an error.
objectFolder = tempname();
objects = objectFiles(objectFolder, sources);
removeObjects = onCleanup(@() removeObjectFolder(objectFolder, objects)); %#ok<NASGU>

if exist('OCTAVE_VERSION', 'builtin')
  % Octave's mex reads its compiler and linker flags from the environment.
  restoreFlags = octaveFlags(debug); %#ok<NASGU>
  for k = 1:numel(sources)
    compile(sources{k}, '-c', includes{:}, sources{k}, '-o', objects{k});
  end
  for k = 1:numel(modules)
    source = gateway(root, modules{k});
    compile(source, '-o', fullfile(outdir, [modules{k} '.' mexext]), includes{:}, source, objects{:});
  end
else
  options = {arrayDims, compilerFlags()};
  if debug
    options{end + 1} = '-g';
  end
  for k = 1:numel(sources)
    compile(sources{k}, '-c', options{:}, '-outdir', fileparts(objects{k}), includes{:}, sources{k});
  end
  for k = 1:numel(modules)
    source = gateway(root, modules{k});
    compile(source, options{:}, '-outdir', outdir, '-output', modules{k}, includes{:}, source, objects{:});
  end
end

for k = 1:numel(modules)
  copyInto(fullfile(root, 'modules', modules{k}, [modules{k} '.m']), outdir);
end
% The toolbox's own functions go beside the modules.
scripts = dir(fullfile(root, 'toolbox', '*.m'));
for k = 1:numel(scripts)
  copyInto(fullfile(root, 'toolbox', scripts(k).name), outdir);
end
fprintf('Built %s into %s\n', strjoin(modules, ', '), outdir);
end

function [arrayDims, debug] = parseOptions(options)
arrayDims = '-largeArrayDims';
debug = false;
for k = 1:numel(options)
  switch options{k}
    case {'-compatibleArrayDims', '-largeArrayDims'}
      arrayDims = options{k};
    case '-g'
      debug = true;
    otherwise
      error('make:option', 'unknown option "%s"; use -largeArrayDims, -compatibleArrayDims or -g.', ...
            options{k});
  end
end
end

function names = moduleNames(root)
% Every folder under modules/ is a module of the folder's name.
listing = dir(fullfile(root, 'modules'));
listing = listing([listing.isdir] & ~ismember({listing.name}, {'.', '..'}));
names = sort({listing.name});
if isempty(names)
  error('make:module', 'no module folder under %s.', fullfile(root, 'modules'));
end
for k = 1:numel(names)
  for part = {'.cpp', '.m'}
    file = fullfile(root, 'modules', names{k}, [names{k} part{1}]);
    if ~isfile(file)
      error('make:module', 'the module folder modules/%s has no %s%s.', names{k}, names{k}, part{1});
    end
  end
end
end

function folders = sourceFolders(root)
% host/, then the library folders of modules/libraries.txt (one name a
% line; a line starting with # is a comment).
list = fullfile(root, 'modules', 'libraries.txt');
if ~isfile(list)
  error('make:libraries', '%s is missing.', list);
end
lines = strtrim(regexp(fileread(list), '[^\r\n]+', 'match'));
names = lines(~cellfun(@isempty, lines) & ~strncmp(lines, '#', 1));
folders = cellfun(@(name) fullfile(root, name), [{'host'}, names], 'UniformOutput', false);
for k = 1:numel(folders)
  if ~isfolder(folders{k})
    error('make:libraries', 'modules/libraries.txt names %s, which is no folder.', folders{k});
  end
end
end

function makeFolder(outdir)
if isfolder(outdir)
  return;
end
if isfile(outdir)
  error('make:outdir', 'the output folder "%s" is a file.', outdir);
end
[created, message] = mkdir(outdir);
if ~created
  error('make:outdir', 'cannot create the output folder "%s": %s', outdir, message);
end
end

function file = gateway(root, module)
file = fullfile(root, 'modules', module, [module '.cpp']);
end

function files = sourcesIn(folder)
listing = dir(fullfile(folder, '*.cpp'));
files = cellfun(@(name) fullfile(folder, name), {listing.name}, 'UniformOutput', false);
end

function objects = objectFiles(objectFolder, sources)
% The object of each source, named after it (as MATLAB's mex -c names it:
% .obj on Windows, .o elsewhere), in a folder under OBJECTFOLDER named after
% its library folder; the folders are created here.
suffix = '.o';
if ispc
  suffix = '.obj';
end
objects = cell(size(sources));
for k = 1:numel(sources)
  [folder, name] = fileparts(sources{k});
  [~, library] = fileparts(folder);
  objects{k} = fullfile(objectFolder, library, [name suffix]);
  if ~isfolder(fileparts(objects{k}))
    mkdir(fileparts(objects{k}));
  end
end
end

function removeObjectFolder(objectFolder, objects)
% The objects written, their folders, then OBJECTFOLDER itself, one by one:
% a recursive rmdir would ask for confirmation in an interactive Octave.
written = objects(cellfun(@isfile, objects));
for k = 1:numel(written)
  delete(written{k});
end
folders = unique(cellfun(@fileparts, objects, 'UniformOutput', false));
for k = 1:numel(folders)
  rmdir(folders{k});
end
if isfolder(objectFolder)
  rmdir(objectFolder);
end
end

function compile(source, varargin)
% SOURCE is the gateway of a module or a library source.
try
  mex(varargin{:});
catch failure
  error('make:compile', '%s did not compile: %s', source, failure.message);
end
end

function copyInto(file, outdir)
[copied, message] = copyfile(file, outdir);
if ~copied
  error('make:copy', 'cannot copy %s into %s: %s', file, outdir, message);
end
end

function restore = octaveFlags(debug)
% CXXFLAGS and LDFLAGS for Octave's mex: the caller's, or else Octave's own,
% then without debug information (stripped at the link) unless DEBUG, with
% optimisation, as C++20 and with the arithmetic flags. The returned object
% puts the caller's back when it goes.
names = {'CXXFLAGS', 'LDFLAGS'};
previous = cellfun(@getenv, names, 'UniformOutput', false);
restore = onCleanup(@() restoreEnvironment(names, previous));
flags = previous;
for k = 1:numel(names)
  if isempty(flags{k})
    flags{k} = strtrim(mkoctfile('-p', names{k}));
  end
end
if ~debug
  flags{1} = regexprep(flags{1}, '(^|\s)-g\S*', ' ');
  flags{2} = [flags{2} ' -s'];
end
if isempty(regexp(flags{1}, '(^|\s)-O', 'once'))
  flags{1} = [flags{1} ' -O2'];
end
setenv('CXXFLAGS', [flags{1} ' ' languageFlags(computer()) ' ' gccFlags(computer())]);
setenv('LDFLAGS', [flags{2} ' ' threadFlags(computer())]);
end

function restoreEnvironment(names, values)
for k = 1:numel(names)
  if isempty(values{k})
    unsetenv(names{k});
  else
    setenv(names{k}, values{k});
  end
end
end

function flags = languageFlags(platform)
% The language of the sources (C++20, as the CMake build) and the engine's
% threads, for gcc, MinGW and clang.
flags = strtrim(['-std=c++20 ' threadFlags(platform)]);
end

function flags = threadFlags(platform)
% std::thread needs -pthread; on Windows the engine's threads come from
% KERNEL32 and need nothing.
flags = '-pthread';
if ~isempty(regexp(platform, '(win|mingw)', 'once'))
  flags = '';
end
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
  flags = 'COMPFLAGS=$COMPFLAGS /fp:precise /std:c++20';
else
  flags = ['CXXFLAGS=$CXXFLAGS ' languageFlags(computer('arch')) ' ' gccFlags(computer('arch'))];
end
end
