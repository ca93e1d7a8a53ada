function check_installed(version, digestFile)
% CHECK_INSTALLED(VERSION, DIGESTFILE) checks the installed breakpoint
% package VERSION after pkg load: every function it provides (pkg describe)
% is one of its files, found on the path in the package's own folders, with
% its help; demo findsteps runs and draws; pkg test passes and has tested
% every plug-in and findsteps. Then it writes the bits of the seeded
% analysis to DIGESTFILE.
  check_usable(version);
  installed = pkg('list', 'breakpoint');
  packageFolder = installed{1}.dir;

  plugins = dir(fullfile(installed{1}.archprefix, '*', ['*.' mexext()]));
  scripts = dir(fullfile(packageFolder, '*.m'));
  [~, plugins] = cellfun(@fileparts, {plugins.name}, 'UniformOutput', false);
  [~, scripts] = cellfun(@fileparts, {scripts.name}, 'UniformOutput', false);
  description = pkg('describe', '-verbose', 'breakpoint');
  listed = cellfun(@(category) category.functions, description{1}.provides, ...
                   'UniformOutput', false);
  listed = [listed{:}];
  assert(isequal(sort(listed), sort([plugins, scripts])), ...
         'INDEX lists %s; the package holds %s', strjoin(sort(listed), ' '), ...
         strjoin(sort([plugins, scripts]), ' '));
  for name = listed
    where = which(name{1});
    assert(strncmp(where, packageFolder, numel(packageFolder)), '%s is %s', name{1}, where);
    text = help(name{1});
    assert(~isempty(strfind(text, upper(name{1}))) && isempty(strfind(text, '%!')), ...
           'help %s:\n%s', name{1}, text);
  end

  set(0, 'defaultfigurevisible', 'off');
  warning('off', 'Octave:gnuplot-graphics');
  shown = evalc('demo findsteps');
  assert(~isempty(strfind(shown, 'findsteps example 1')) && isempty(strfind(shown, 'failed')), ...
         'demo findsteps:\n%s', shown);
  assert(~isempty(findobj(gcf(), 'type', 'line')), 'demo findsteps drew nothing');
  close all

  report = evalc('pkg test breakpoint');
  passed = str2double(regexp(report, 'PASS +(\d+)', 'tokens', 'once'));
  failed = str2double(regexp(report, 'FAIL +(\d+)', 'tokens', 'once'));
  assert(passed > 0 && failed == 0, 'pkg test breakpoint:\n%s', report);
  for name = [plugins, {'findsteps'}]
    assert(~isempty(regexp(report, ['[/\\]' name{1} '\.m +pass'], 'once')), ...
           ['pkg test ran no check of %s: its .m file needs %%!test blocks that call ' ...
            'it:\n%s'], name{1}, report);
  end
  printf('pkg test breakpoint: %d checks passed (%s)\n', passed, strjoin([plugins, {'findsteps'}], ', '));

  seeded_analysis(digestFile);
end
