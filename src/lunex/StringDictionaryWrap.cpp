/*
 * Makes the dictionary usable from scripts by registering small adapter functions under script
 * names. The adapters take the dictionary as their first argument and forward to its methods,
 * taking std::string keys where the lookups themselves accept string views.
 */
#include "lunex/StringDictionaryWrap.h"

#include <string>

#include "lunex/StringDictionary.h"
#include "lunex/Wrap.h"

namespace {

using D = lunex::StringDictionary;

void Add(D& self, const std::string& key, const std::string& value) { self.Add(key, value); }
bool Remove(D& self, const std::string& key) { return self.Remove(key); }
bool ContainsKey(D& self, const std::string& key) { return self.ContainsKey(key); }
bool ContainsValue(D& self, const std::string& value) { return self.ContainsValue(value); }
// The out value is assigned only when the key exists, so the returned flag tells a missing key
// from an empty text.
bool TryGetValue(D& self, const std::string& key, lunex::Out<std::string> value) {
    auto found = self.TryGetValue(key);
    if (found) value = *found;
    return found.has_value();
}
// A missing key throws std::out_of_range here, unlike in TryGetValue.
std::string GetItem(D& self, const std::string& key) { return self.Get(key); }
// Overwrites an existing key, where Add throws.
void SetItem(D& self, const std::string& key, const std::string& value) { self.Set(key, value); }

}  // namespace

void System_Collections_Generic_Dictionary_string_stringWrap::Register(lunex::LuaState& L) {
    // The functions up to CloseClass belong to the class opened here.
    L.OpenClass(D::StaticType(), &engine::Typed::StaticType(), "Dictionary_string_string");
    L.AddFunction("New", lunex::Ctor<D>);
    L.AddFunction("Add", lunex::Fn<&Add>);
    L.AddFunction("Remove", lunex::Fn<&Remove>);
    L.AddFunction("Clear", lunex::Fn<&D::Clear>);
    L.AddFunction("ContainsKey", lunex::Fn<&ContainsKey>);
    L.AddFunction("ContainsValue", lunex::Fn<&ContainsValue>);
    L.AddFunction("TryGetValue", lunex::Fn<&TryGetValue>);
    L.AddFunction("get_Item", lunex::Fn<&GetItem>);
    L.AddFunction("set_Item", lunex::Fn<&SetItem>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Count", lunex::Getter<&D::Count>, nullptr);
    L.CloseClass();
}
