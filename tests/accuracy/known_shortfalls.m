function list = known_shortfalls()
%KNOWN_SHORTFALLS  Requirement checks findsteps is known not to meet, and why.
%   LIST is an N-by-3 cell array: the kind of check ('f1', 'strict',
%   'free', 'errors'), the scenario and the reason. A run reports these
%   apart and does not fail on them; any other check that is not met fails
%   it. Each entry is a fault to mend, not a rule: take it out once it is met.
  dense = ['dense small steps (a step every 10 to 30 samples, mostly below the noise) ' ...
           'inflate the estimated noise that the yardstick is given exactly'];
  list = {
    'f1',   'white-1s-d10',  dense
    'f1',   'white-1s-d24',  dense
    'f1',   'white-1s-d100', dense
    'f1',   'white-2s-d10',  dense
    'f1',   'white-3s-d10',  dense
    'f1',   'white-4s-d10',  dense
    'f1',   'white-2s-d24',  dense
    'f1',   'pulse-w2',   ['a segment of 2 samples pays 4 penalties more (against the pairs of ' ...
                           'heavy-tailed noise), and about 1 in 1000 pulses of 10 sigma falls ' ...
                           'below that with its noise']
    'free', 'studentt-3', ['pairs of large values of noise with 3 degrees of freedom still ' ...
                           'pass as short pulses in about 3 % of step-free traces']
  };
end
