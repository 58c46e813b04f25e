/*
 * Gives scripts the base object, the string map and the string list by registering free functions
 * as class members. For the map and the list, the shared wrapper registers first and the same
 * class is then opened again for the additional members. List functions check indexes and
 * callbacks before they change anything, and report bad arguments by throwing. Callbacks run
 * script code that may change the list being walked, so the search loops here read the count again
 * at each step and pass copies of the items.
 */
#include "activity/ModuleCollectionsWrap.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "activity/LuaDelegation.h"
#include "lunex/List.h"
#include "lunex/StringDictionary.h"
#include "lunex/StringDictionaryWrap.h"
#include "lunex/Wrap.h"

namespace {

namespace LD = com::quorrel::tessaly::LuaDelegation;
using Strings = lunex::List<std::string>;
using Map = lunex::StringDictionary;
using Predicate = lunex::CheckedArg<LD::StringPredicate>;

// --- the base object --------------------------------------------------------------------------

std::shared_ptr<engine::Typed> NewObject() { return std::make_shared<engine::Typed>(); }

// The same object (or both nil): one script value. Values that are not references never match.
int ReferenceEqualsBody(lua_State* L) {
    // Checked by hand because this body works on the raw stack, without typed argument conversion.
    if (lua_gettop(L) != 2) throw std::invalid_argument("ReferenceEquals takes two arguments");
    const int a = lua_type(L, 1);
    // Two nils are the same; otherwise the first value must be a userdata, table or function
    // before raw equality is asked, which bypasses any __eq metamethod. Two equal strings or
    // numbers therefore give false.
    bool same = a == LUA_TNIL ? lua_isnil(L, 2)
                              : (a == LUA_TUSERDATA || a == LUA_TTABLE || a == LUA_TFUNCTION) && lua_rawequal(L, 1, 2);
    lua_pushboolean(L, same ? 1 : 0);
    return 1;
}

// --- the map ----------------------------------------------------------------------------------

std::shared_ptr<Strings> MapKeys(Map& self) {
    // Builds a new list on each call, so later changes to the map do not show in it and changes to
    // it do not reach the map. A script that reads Keys inside a loop pays for a full walk each
    // time.
    auto keys = std::make_shared<Strings>();
    for (const auto& [k, v] : self.Entries()) keys->Add(k);
    return keys;
}
std::shared_ptr<Strings> MapValues(Map& self) {
    auto values = std::make_shared<Strings>();
    for (const auto& [k, v] : self.Entries()) values->Add(v);
    return values;
}

// --- the list ---------------------------------------------------------------------------------

std::size_t At(const Strings& self, int index, bool end = false) {
    // With end set, the position just past the last item is allowed too, as insertion needs: a
    // list of three accepts 0 to 2 normally and 0 to 3 with end.
    const int limit = self.Count() + (end ? 1 : 0);
    if (index < 0 || index >= limit) {
        throw std::out_of_range("index " + std::to_string(index) + " is out of range (Count " +
                                std::to_string(self.Count()) + ")");
    }
    return static_cast<std::size_t>(index);
}
void CheckRange(const Strings& self, int index, int count) {
    // Written as a subtraction because index + count could overflow an int; the sign of count is
    // tested first so the subtraction stays in range. In a list of three, 1+2 passes, 2+2 throws,
    // and the empty range 3+0 passes.
    if (index < 0 || count < 0 || index > self.Count() - count) {
        throw std::out_of_range("range " + std::to_string(index) + "+" + std::to_string(count) +
                                " is out of range (Count " + std::to_string(self.Count()) + ")");
    }
}
template <class D>
const D& Need(const lunex::CheckedArg<D>& arg, const char* what) {
    // The result refers into the argument, so it is valid only while that argument lives. Callers
    // that keep the callback copy it.
    if (!arg.callback) throw std::invalid_argument(std::string(what) + " needs a function");
    return arg.callback;
}
// The predicate as the list's own callback type.
Strings::Predicate Match(const Predicate& arg, const char* what) {
    // The callback is copied into the lambda, which therefore does not depend on the argument
    // object staying alive.
    LD::StringPredicate p = Need(arg, what);
    return [p](const std::string& s) { return p(s); };
}

void AddRange(Strings& self, Strings* other) {
    if (other == nullptr) throw std::invalid_argument("AddRange needs a list");
    // The copy matters when a list is added to itself: inserting a vector's own range into it is
    // not allowed, since growth would invalidate the source iterators.
    const std::vector<std::string> copy = other->Items();
    auto& items = self.MutableItems();
    items.insert(items.end(), copy.begin(), copy.end());
}
// A copy: the module's scripts read it and never change the original through it.
std::shared_ptr<Strings> AsReadOnly(Strings& self) { return std::make_shared<Strings>(self.Items()); }
// The index of the item in the sorted list, or the bitwise complement of where it would go.
int BinarySearch(Strings& self, const std::string& item) {
    const auto& items = self.Items();
    // The list must be in the byte order that SortPlain gives; after a SortBy with another order
    // the answer means nothing. In {a, c}, looking for b stops at 1 and returns ~1 = -2, and
    // applying ~ again gives the insertion place. With duplicates the first one is found.
    auto it = std::lower_bound(items.begin(), items.end(), item);
    const int index = static_cast<int>(it - items.begin());
    return it != items.end() && *it == item ? index : ~index;
}
bool Exists(Strings& self, Predicate match) { return self.Exists(Match(match, "Exists")); }
// Find and FindLast give nil when nothing matches.
std::optional<std::string> Find(Strings& self, Predicate match) {
    auto m = Match(match, "Find");
    for (int i = 0; i < self.Count(); ++i) {
        // The item is copied before the call, so it can still be returned if the predicate removes
        // it from the list.
        std::string item = self.Get(i);
        if (m(item)) return item;
    }
    return std::nullopt;
}
std::shared_ptr<Strings> FindAll(Strings& self, Predicate match) { return self.FindAll(Match(match, "FindAll")); }
int FindIndex(Strings& self, Predicate match) {
    auto m = Match(match, "FindIndex");
    for (int i = 0; i < self.Count(); ++i) {
        if (m(std::string(self.Get(i)))) return i;
    }
    return -1;
}
int FindLastIndex(Strings& self, Predicate match) {
    auto m = Match(match, "FindLastIndex");
    for (int i = self.Count() - 1; i >= 0; --i) {
        // The predicate may have shortened the list since the loop began, so the index is tested
        // against the current count before the read.
        if (i < self.Count() && m(std::string(self.Get(i)))) return i;
    }
    return -1;
}
std::optional<std::string> FindLast(Strings& self, Predicate match) {
    auto m = Match(match, "FindLast");
    for (int i = self.Count() - 1; i >= 0; --i) {
        // Steps down past positions that vanished while the predicate ran, rather than ending the
        // search.
        if (i >= self.Count()) continue;
        std::string item = self.Get(i);
        if (m(item)) return item;
    }
    return std::nullopt;
}
void ForEach(Strings& self, lunex::CheckedArg<LD::StringAction> action) {
    LD::StringAction a = Need(action, "ForEach");
    self.ForEach([a](const std::string& s) { a(s); });
}
std::shared_ptr<Strings> GetRange(Strings& self, int index, int count) {
    // The check has to come before the iterator arithmetic, which is undefined outside the vector.
    // A count of zero yields a new empty list.
    CheckRange(self, index, count);
    const auto& items = self.Items();
    return std::make_shared<Strings>(std::vector<std::string>(items.begin() + index, items.begin() + index + count));
}
void Insert(Strings& self, int index, std::string item) {
    // The place is validated before the items are touched, so a bad index leaves the list as it
    // was. An index equal to the count appends.
    const std::size_t at = At(self, index, true);
    auto& items = self.MutableItems();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}
void InsertRange(Strings& self, int index, Strings* other) {
    if (other == nullptr) throw std::invalid_argument("InsertRange needs a list");
    const std::size_t at = At(self, index, true);
    // Copied first so that a list can be inserted into itself: {a, b} at 1 becomes {a, a, b, b}.
    const std::vector<std::string> copy = other->Items();
    auto& items = self.MutableItems();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
}
int LastIndexOf(Strings& self, const std::string& item) {
    const auto& items = self.Items();
    auto it = std::find(items.rbegin(), items.rend(), item);
    // The distance to rend counts the items up to and including the match, hence the minus one.
    // For x in {x, y, x} the match is at rbegin, the distance is 3 and the result is 2.
    return it == items.rend() ? -1 : static_cast<int>(std::distance(it, items.rend()) - 1);
}
// The predicate sees every element before anything is removed, so a failing one loses nothing.
int RemoveAll(Strings& self, Predicate match) {
    auto m = Match(match, "RemoveAll");
    const std::vector<std::string> items = self.Items();
    std::vector<std::string> kept;
    for (const std::string& s : items) {
        if (!m(s)) kept.push_back(s);
    }
    const int removed = static_cast<int>(items.size() - kept.size());
    // Replaces the whole content with the kept items, so a change the predicate itself made to the
    // list does not survive.
    self.MutableItems() = std::move(kept);
    return removed;
}
void RemoveAt(Strings& self, int index) {
    const std::size_t at = At(self, index);
    auto& items = self.MutableItems();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
}
void RemoveRange(Strings& self, int index, int count) {
    CheckRange(self, index, count);
    // Items after the range move down to close the gap, so indexes a script holds past it are
    // lowered by count.
    auto& items = self.MutableItems();
    items.erase(items.begin() + index, items.begin() + index + count);
}
void Reverse(Strings& self) {
    auto& items = self.MutableItems();
    std::reverse(items.begin(), items.end());
}
void SortPlain(Strings& self) {
    auto& items = self.MutableItems();
    // Compares bytes, not the rules of a language, so "B" comes before "a". BinarySearch expects
    // this order.
    std::stable_sort(items.begin(), items.end());
}
void SortBy(Strings& self, lunex::CheckedArg<LD::StringComparison> comparison) {
    LD::StringComparison c = Need(comparison, "Sort");
    self.Sort([c](const std::string& a, const std::string& b) { return c(a, b); });
}
std::vector<std::string> ToArray(Strings& self) { return self.Items(); }
// The standard library treats this as a request, so the capacity may stay larger than the count;
// the items are unchanged.
void TrimExcess(Strings& self) { self.MutableItems().shrink_to_fit(); }
bool TrueForAll(Strings& self, Predicate match) {
    auto m = Match(match, "TrueForAll");
    // Stops at the first item that fails; an empty list gives true.
    for (int i = 0; i < self.Count(); ++i) {
        if (!m(std::string(self.Get(i)))) return false;
    }
    return true;
}
std::string GetItem(Strings& self, int index) { return self.Get(index); }
void SetItem(Strings& self, int index, std::string item) { self.Set(index, std::move(item)); }

}  // namespace

void Module_System_ObjectWrap::Register(lunex::LuaState& L) {
    // No base type is given, as this is the root that the map and the list name as their base.
    L.OpenClass(engine::Typed::StaticType(), nullptr, "Object");
    L.AddFunction("New", lunex::Fn<&NewObject>);
    L.AddFunction("ReferenceEquals", lunex::RawFn<&ReferenceEqualsBody>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Module_System_Collections_Generic_Dictionary_string_stringWrap::Register(lunex::LuaState& L) {
    // The game's members, then the ones only the module's scripts use.
    System_Collections_Generic_Dictionary_string_stringWrap::Register(L);
    // Must name the same type and class as the registration above, so that the members below join
    // the existing map class.
    L.OpenClass(Map::StaticType(), &engine::Typed::StaticType(), "Dictionary_string_string");
    // GetObjectData and OnDeserialization take the platform's serialization records, which
    // nothing here models; the map compares its keys by their bytes and has no Comparer object.
    L.AddVariable("Keys", lunex::Getter<&MapKeys>, nullptr);
    L.AddVariable("Values", lunex::Getter<&MapValues>, nullptr);
    L.CloseClass();
}

void Module_System_Collections_Generic_List_stringWrap::Register(lunex::LuaState& L) {
    using lunex::Fn;
    // The generic list's members (New, Add, Remove, Clear, Contains, IndexOf, Count, Capacity and
    // the indexer), then the rest, with the module's callbacks where a member takes one.
    lunex::ListWrap<std::string>::Register(L, "List_string");
    // Opens the list class a second time under the name just used, to add to the generic members.
    L.OpenClass(Strings::StaticType(), &engine::Typed::StaticType(), "List_string");
    L.AddFunction("AddRange", Fn<&AddRange>);
    L.AddFunction("AsReadOnly", Fn<&AsReadOnly>);
    L.AddFunction("BinarySearch", Fn<&BinarySearch>);
    L.AddFunction("Exists", Fn<&Exists>);
    L.AddFunction("Find", Fn<&Find>);
    L.AddFunction("FindAll", Fn<&FindAll>);
    L.AddFunction("FindIndex", Fn<&FindIndex>);
    L.AddFunction("FindLast", Fn<&FindLast>);
    L.AddFunction("FindLastIndex", Fn<&FindLastIndex>);
    L.AddFunction("ForEach", Fn<&ForEach>);
    L.AddFunction("GetRange", Fn<&GetRange>);
    L.AddFunction("Insert", Fn<&Insert>);
    L.AddFunction("InsertRange", Fn<&InsertRange>);
    L.AddFunction("LastIndexOf", Fn<&LastIndexOf>);
    L.AddFunction("RemoveAll", Fn<&RemoveAll>);
    L.AddFunction("RemoveAt", Fn<&RemoveAt>);
    L.AddFunction("RemoveRange", Fn<&RemoveRange>);
    L.AddFunction("Reverse", Fn<&Reverse>);
    // One script name serves both forms: without a function the byte order applies, with one the
    // comparison decides.
    L.AddFunction("Sort", lunex::Overloads<Strings, "Sort", &SortPlain, &SortBy>);
    L.AddFunction("ToArray", Fn<&ToArray>);
    L.AddFunction("TrimExcess", Fn<&TrimExcess>);
    L.AddFunction("TrueForAll", Fn<&TrueForAll>);
    L.AddFunction("get_Item", Fn<&GetItem>);
    L.AddFunction("set_Item", Fn<&SetItem>);
    L.CloseClass();
}
