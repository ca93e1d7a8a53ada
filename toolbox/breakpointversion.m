function version = breakpointversion()
%BREAKPOINTVERSION  Version of the breakpoint toolbox, as text.
%   VERSION = BREAKPOINTVERSION() returns the toolbox's version as
%   'MAJOR.MINOR.PATCH', for example '1.0.0'. Every build gives the same:
%   the Octave package (pkg install), the CMake build and MATLAB's make.m.
%
%   See also FINDSTEPS.

  % The one place the version is written. scripts/package reads it from
  % here for the package's name and DESCRIPTION, and refuses to build when
  % NEWS does not begin with the same version; the package test checks
  % that the README names it.
  version = '1.0.0';
end
