// Script wrapper of the records' common base (module Halvane): Encode, Decode, WriteTo, ReadFrom
// and the text form, inherited by every record that scripts see.
#pragma once

#include "cloud/DrovelBuffer.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace Halvane::wrap {
// A missing writer or reader is a null-reference error.
void WriteTo(DrovelBufferBase& self, DrovelBufferWriter* writer);
void ReadFrom(DrovelBufferBase& self, DrovelBufferReader* reader);
}  // namespace Halvane::wrap

struct Halvane_DrovelBufferBaseWrap {
    static void Register(lunex::LuaState& L);
    // WriteTo and ReadFrom under a record's own class name, for its wrapper.
    template <class T>
    static void AddWriteReadFunctions(lunex::LuaState& L) {
        L.AddFunction("WriteTo", lunex::Overloads<T, "WriteTo", &Halvane::wrap::WriteTo>);
        L.AddFunction("ReadFrom", lunex::Overloads<T, "ReadFrom", &Halvane::wrap::ReadFrom>);
    }
};
