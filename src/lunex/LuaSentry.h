// The runtime's table of utility functions for served states, "LunexUtil", and the one object it
// makes so far:
//   LunexUtil.CreateSentry(name)   a LuaSentry: a named marker object whose text form is
//                                  "[LuaSentry]: " followed by the name
// Scripts keep a sentry to tell when the runtime let go of something they hold: it has no state
// beyond its name and nothing happens when it is collected.
#pragma once

#include <string>

#include "engine/Type.h"
#include "lunex/LuaState.h"

namespace lunex {

class LuaSentry : public engine::Typed {
    KIV_TYPE(LuaSentry, engine::Typed, "LuaSentry")
public:
    LuaSentry() = default;
    explicit LuaSentry(std::string name) : _name(std::move(name)) {}

    const std::string& name() const { return _name; }
    std::string ToString() const { return "[LuaSentry]: " + _name; }

private:
    std::string _name;
};

// Registers LuaSentry and the global "LunexUtil" table in the state (into the global module).
void RegisterUtilities(LuaState& L);

}  // namespace lunex
