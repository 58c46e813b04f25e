/*
 * Publishes the walkable-cell map to scripts, partly through small adapters that fit the C++
 * methods to script arguments. New returns a shared pointer, which gives Load the shared ownership
 * its weak link depends on. Map bytes cross as plain byte vectors in both directions, so what
 * Encode returns can be passed to Decode.
 */
#include "world/MapDataWrap.h"

#include <memory>
#include <string>
#include <vector>

#include "lunex/Wrap.h"
#include "world/MapData.h"

namespace {

using Framework::MapData;

std::shared_ptr<MapData> New() { return MapData::New(); }
void Load2(MapData& self, std::string path, lunex::LuaFunctionPtr handler) { self.Load(path, std::move(handler), nullptr); }
void Load3(MapData& self, std::string path, lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target) {
    self.Load(path, std::move(handler), std::move(target));
}
void Decode(MapData& self, std::vector<std::uint8_t> bytes) { self.Decode(bytes); }
// Scripts get the file's bytes, as they do from Resource.GetBytes.
std::vector<std::uint8_t> Encode(MapData& self) {
    Framework::ByteArray file = self.Encode();
    const auto& buff = file.Buff();
    // Takes the first Length bytes rather than the whole buffer, so that nothing beyond the
    // written data reaches the script.
    return std::vector<std::uint8_t>(buff.begin(), buff.begin() + file.Length());
}
std::string ToText(MapData& self) { return self.GetType().FullName(); }

}  // namespace

void Framework_MapDataWrap::Register(lunex::LuaState& L) {
    using T = MapData;
    L.OpenClass(T::StaticType());
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("Clear", lunex::Fn<&T::Clear>);
    L.AddFunction("SetWalkable", lunex::Fn<&T::SetWalkable>);
    L.AddFunction("IsWalkable", lunex::Fn<&T::IsWalkable>);
    L.AddFunction("Load", lunex::Overloads<T, "Load", &Load2, &Load3>);
    L.AddFunction("Encode", lunex::Fn<&Encode>);
    L.AddFunction("Decode", lunex::Fn<&Decode>);
    L.AddFunction("__tostring", lunex::Fn<&ToText>);
    // Scripts write these fields directly, and a later Encode stores whatever they set.
    L.AddVariable("gridWidth", lunex::Getter<&T::gridWidth>, lunex::Setter<&T::gridWidth>);
    L.AddVariable("gridHeight", lunex::Getter<&T::gridHeight>, lunex::Setter<&T::gridHeight>);
    L.CloseClass();
}
