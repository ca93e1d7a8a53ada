% accuracy_scenarios: the lean table is the full one cut short (its scenarios
% are full ones, with the same seeds and options, and their first traces),
% names are unique, and every scenario's step-free traces come from a
% scenario of the same table that has them.

%!test
%! full = accuracy_scenarios('full');
%! lean = accuracy_scenarios('lean');
%! for table = {full, lean}
%!   t = table{1};
%!   names = {t.name};
%!   assert(numel(unique(names)) == numel(names));
%!   assert(numel(unique([t.seed])) == numel(t));
%!   for s = t
%!     stand = t(strcmp(names, s.free));
%!     assert(isscalar(stand) && stand.freeTraces > 0, 'step-free traces of %s', s.name);
%!   end
%! end
%! for s = lean
%!   f = full(strcmp({full.name}, s.name));
%!   assert(isscalar(f), 'lean scenario %s not in the full table', s.name);
%!   assert(isequal(rmfield(s, {'traces', 'freeTraces'}), rmfield(f, {'traces', 'freeTraces'})), ...
%!          'lean %s differs from the full one', s.name);
%!   assert(s.traces <= f.traces && s.freeTraces <= f.freeTraces);
%! end
%! % another set of seeds moves every seed and keeps the rest
%! setenv('ACCURACY_SEEDS', '2');
%! unwind_protect
%!   moved = accuracy_scenarios('full');
%! unwind_protect_cleanup
%!   unsetenv('ACCURACY_SEEDS');
%! end_unwind_protect
%! assert([moved.seed], [full.seed] + 2e5);
%! assert(isequal(rmfield(moved, 'seed'), rmfield(full, 'seed')));
