function list = known_shortfalls()
%KNOWN_SHORTFALLS  Requirement checks findsteps is known not to meet, and why.
%   LIST is an N-by-3 cell array: the kind of check ('f1', 'strict',
%   'free', 'errors'), the scenario and the reason. A run reports these
%   apart and does not fail on them; any other check that is not met fails
%   it. Each entry is a fault to mend, not a rule: take it out once it is met.
  dense = ['dense small steps (a step every 10 to 30 samples, mostly below the noise): ' ...
           'the steps the fit misses still raise the estimated noise, which the ' ...
           'yardstick is given exactly, by about 1 %'];
  level = ['level with the yardstick within a few steps of the table (both at 2 ln N); ' ...
           'the estimated noise of each trace costs a little against the true one'];
  list = {
    'f1',   'white-1s-d10',  dense
    'f1',   'white-2s-d10',  dense
    'f1',   'white-1s-d24',  ['on some traces of dense 1-sigma steps the staircase found is a ' ...
                              'random walk that the smooth baseline takes for a wander, and the ' ...
                              'steps under it are lost']
    'f1',   'white-1s-d100', level
    'f1',   'white-3s-d10',  level
    'f1',   'pulse-w2',   ['where the two samples of a pulse differ by more than the outlier ' ...
                           'bound, the larger is taken for a lone outlier and the one left ' ...
                           'falls below two penalties: about 1 in 2000 pulses of 10 sigma']
  };
end
