function check_usable(version)
% CHECK_USABLE(VERSION): breakpoint VERSION is the one installed breakpoint
% package, in a folder of its own, and after pkg load its plug-ins and
% findsteps work.
  installed = pkg('list', 'breakpoint');
  assert(numel(installed) == 1, 'breakpoint is installed %d times', numel(installed));
  assert(strcmp(installed{1}.version, version), ...
         'breakpoint %s is installed, not %s', installed{1}.version, version);
  folders = dir(fullfile(fileparts(installed{1}.dir), 'breakpoint-*'));
  assert(isequal({folders.name}, {['breakpoint-' version]}), ...
         'package folders in the prefix: %s', strjoin({folders.name}, ', '));
  pkg load breakpoint
  assert(strcmp(breakpointversion(), version));
  randn('state', 5);
  signal = [zeros(60, 1); 6 * ones(60, 1)] + randn(120, 1);
  breakpoints = findsteps(signal);
  assert(numel(breakpoints) == 1 && abs(breakpoints - 61) <= 2, 'findsteps found %s', ...
         mat2str(breakpoints));
  [~, peak] = max(velmora(signal, 8));
  assert(abs(peak - 61) <= 2, 'velmora peaks at %d', peak);
end
