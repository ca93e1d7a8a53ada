function [before, section, after] = findsteps_section(text)
% FINDSTEPS_SECTION  Splits TEXT (docs/performance.md) around the section
% that scripts/bench-findsteps writes: SECTION runs from its first marker
% line to its last, both included; without them SECTION is empty and
% BEFORE is all of TEXT. With no input, returns the two marker lines.
first = '<!-- The findsteps section: written by scripts/bench-findsteps, kept by scripts/bench. -->';
last = '<!-- End of the findsteps section. -->';
if nargin == 0
  before = first;
  section = last;
  return;
end
from = strfind(text, first);
to = strfind(text, last);
if isempty(from) || isempty(to) || to(1) < from(1)
  before = text;
  section = '';
  after = '';
  return;
end
before = text(1:from(1) - 1);
section = text(from(1):to(1) + numel(last) - 1);
after = text(to(1) + numel(last):end);
end
