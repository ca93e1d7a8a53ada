function post_install(desc)
% Run by pkg install once the package's files are in place. Octave shows, as
% the help of a plug-in NAME.mex, the comments of the NAME.m beside it; pkg
% install puts the plug-ins into the package's architecture folder and the
% .m files into the package folder. So each plug-in's help file moves next
% to its plug-in.
  arch = [__octave_config_info__('canonical_host_type') '-' ...
          __octave_config_info__('api_version')];
  pluginFolder = fullfile(desc.archprefix, arch);
  plugins = dir(fullfile(pluginFolder, ['*.' mexext()]));
  if isempty(plugins)
    error('breakpoint:install', 'no plug-in was installed into %s.', pluginFolder);
  end
  for k = 1:numel(plugins)
    [~, name] = fileparts(plugins(k).name);
    helpFile = fullfile(desc.dir, [name '.m']);
    [moved, message] = movefile(helpFile, pluginFolder);
    if ~moved
      error('breakpoint:install', 'could not move the help file of %s beside it: %s', ...
            name, message);
    end
  end
end
