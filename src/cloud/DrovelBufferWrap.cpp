/*
 * Exposes the records' common base to Lua: Register opens the class, adds its functions and closes
 * it again. Encode is a raw Lua function that reads the stack itself, because its number of
 * results depends on its arguments. Decode chooses between two small adapters, and WriteTo and
 * ReadFrom turn a null pointer into an error before the record is reached.
 */
#include "cloud/DrovelBufferWrap.h"

#include <vector>

#include "lunex/Exceptions.h"
#include "lunex/Wrap.h"

namespace Halvane::wrap {

void WriteTo(DrovelBufferBase& self, DrovelBufferWriter* writer) {
    // The check has to come before *writer, since forming a reference from a null pointer is
    // undefined behaviour.
    if (writer == nullptr) throw lunex::NullReferenceError("WriteTo needs a writer");
    self.WriteTo(*writer);
}

void ReadFrom(DrovelBufferBase& self, DrovelBufferReader* reader) {
    if (reader == nullptr) throw lunex::NullReferenceError("ReadFrom needs a reader");
    self.ReadFrom(*reader);
}

}  // namespace Halvane::wrap

namespace {

using Halvane::DrovelBufferBase;
using Halvane::DrovelBufferReader;
using Halvane::DrovelBufferWriter;

// Encode(): the flag and the bytes (nil when it failed); Encode(writer): the flag.
int Encode(lua_State* L) {
    // The count includes self: obj:Encode() arrives with n = 1 and obj:Encode(writer) with n = 2.
    const int n = lua_gettop(L);
    if (n == 1 && lunex::Stack<DrovelBufferBase*>::Test(L, 1)) {
        const DrovelBufferBase& self = lunex::detail::RequireObject<DrovelBufferBase>(L, 1);
        std::vector<std::uint8_t> bytes;
        const bool ok = self.Encode(bytes);
        lua_pushboolean(L, ok ? 1 : 0);
        // Both outcomes push a second value, so the fixed count of 2 returned below matches the
        // stack even when encoding fails.
        if (ok) {
            lunex::Stack<std::vector<std::uint8_t>>::Push(L, bytes);
        } else {
            lua_pushnil(L);
        }
        return 2;
    }
    if (n == 2 && lunex::Stack<DrovelBufferBase*>::Test(L, 1) && lunex::Stack<DrovelBufferWriter*>::Test(L, 2)) {
        const DrovelBufferBase& self = lunex::detail::RequireObject<DrovelBufferBase>(L, 1);
        DrovelBufferWriter* writer = lunex::Stack<DrovelBufferWriter*>::Get(L, 2);
        lua_pushboolean(L, self.Encode(writer) ? 1 : 0);
        return 1;
    }
    lunex::Throw(L, "invalid arguments to method: Halvane.DrovelBufferBase.Encode");
}

// A missing reader answers false, as missing bytes do.
bool DecodeReader(DrovelBufferBase& self, DrovelBufferReader* reader) { return self.Decode(reader); }
bool DecodeBytes(DrovelBufferBase& self, std::vector<std::uint8_t> data) { return self.Decode(data); }

}  // namespace

void Halvane_DrovelBufferBaseWrap::Register(lunex::LuaState& L) {
    using T = DrovelBufferBase;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("Encode", lunex::RawFn<&Encode>);
    // A reader first: nil reads as no reader (false), a byte string as the bytes.
    L.AddFunction("Decode", lunex::Overloads<T, "Decode", &DecodeReader, &DecodeBytes>);
    AddWriteReadFunctions<T>(L);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
