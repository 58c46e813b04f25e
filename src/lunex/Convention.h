// How a state's bound functions hand back their results. The convention belongs to the state:
// a wrapper's member list is written once and registered into states of either convention, and
// AddFunction applies the convention that is set when the function is added.
//
// Only functions, methods and constructors take the convention. Property reads and writes keep
// theirs (an index expression keeps one value), and so do metamethods, whose results the
// interpreter reads itself (__eq, __tostring, ...).
#pragma once

namespace lunex {

enum class Convention {
    // The game's: a function returns what its member returns (nothing for void).
    Plain,
    // The one of states that serve downloaded modules: every function returns true first, then
    // its member's results (a void member yields true alone). An error raised inside stays a
    // script error.
    TrueFirst,
};

}  // namespace lunex
