// How a state's bound functions hand back their results. A wrapper's Register is a template over
// the convention, so one member list serves states that follow different conventions:
//
//   template <class Conv = lunex::PlainConvention>
//   static void Register(lunex::LuaState& L) {
//       L.AddFunction("Add", Conv::template Wrap<lunex::Fn<&Thing::Add>>);
//   }
//
// Only functions, methods and constructors take the convention. Property reads and writes keep
// theirs (an index expression keeps one value), and so do metamethods, whose results the
// interpreter reads itself (__eq, __tostring, ...). Functions that yield are registered plain.
#pragma once

#include "lunex/Lua.h"

namespace lunex {

namespace detail {
// Runs F and puts true before its results. An error raised by F passes through unchanged.
template <lua_CFunction F>
int TrueFirst(lua_State* L) {
    int n = F(L);
    if (n < 0) return n;
    lua_pushboolean(L, 1);
    lua_insert(L, -(n + 1));
    return n + 1;
}
}  // namespace detail

// The game's convention: a function returns what its member returns (nothing for void).
struct PlainConvention {
    template <lua_CFunction F>
    static constexpr lua_CFunction Wrap = F;
};

// The convention of states that serve downloaded modules: every function returns true first,
// then its member's results (a void member yields true alone).
struct TrueFirstConvention {
    template <lua_CFunction F>
    static constexpr lua_CFunction Wrap = &detail::TrueFirst<F>;
};

}  // namespace lunex
