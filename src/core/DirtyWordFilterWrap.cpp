/*
 * Exposes the word filter to Lua. Small adapters stand between the script calls and the overloaded
 * C++ methods, and Register binds them by name next to the methods and fields that need no
 * adapter. CheckWithoutFilter handles the Lua stack by hand because it returns two values from one
 * by-reference text.
 */
#include "core/DirtyWordFilterWrap.h"

#include <optional>
#include <string>
#include <string_view>

#include "lunex/Wrap.h"

namespace {

using Framework::DirtyWordFilter;

// The filter overloads these names for UTF-8 and UTF-16, so a bare method address would be
// ambiguous; each adapter settles on the UTF-8 form.
void AddT2SChinese(std::string_view content) { DirtyWordFilter::AddT2SChinese(content); }
void AddContent(DirtyWordFilter& self, std::string_view content) { self.AddContent(content); }
void AddKey(DirtyWordFilter& self, std::string_view word) { self.AddKey(word); }

// The text is a by-reference parameter: the cleaned text comes back after the flag.
int CheckWithoutFilter(lua_State* L) {
    // The count is 2 because the filter object itself is argument 1.
    if (lua_gettop(L) != 2) lunex::Throw(L, lunex::detail::CountMessage(lua_gettop(L)));
    DirtyWordFilter& self = lunex::detail::RequireObject<DirtyWordFilter>(L, 1);
    std::string word = lunex::Stack<std::string>::Get(L, 2);
    const bool found = self.CheckWithoutFilter(word);
    lua_pushboolean(L, found ? 1 : 0);
    lunex::Stack<std::string>::Push(L, word);
    // Tells Lua how many pushed values are results; the flag was pushed first, so it arrives
    // first.
    return 2;
}

// Two placeholders follow the text; the flag and the masked text (nil without a match) return.
void Filter(DirtyWordFilter& self, std::string_view word, lunex::Out<bool> isMatched,
            lunex::Out<std::optional<std::string>> resultStr) {
    self.Filter(word, isMatched.Get(), resultStr.Get());
}

}  // namespace

void Framework_DirtyWordFilterWrap::Register(lunex::LuaState& L) {
    using T = DirtyWordFilter;
    // The functions and variables below attach to this class until CloseClass, so they must stay
    // between the two calls.
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("AddT2SChinese", lunex::Fn<&AddT2SChinese>);
    L.AddFunction("AddT2SChineseTextAsset", lunex::Fn<&T::AddT2SChineseTextAsset>);
    L.AddFunction("AddContent", lunex::Fn<&AddContent>);
    L.AddFunction("AddContentTextAsset", lunex::Fn<&T::AddContentTextAsset>);
    L.AddFunction("AddKey", lunex::Fn<&AddKey>);
    L.AddFunction("CheckWithoutFilter", lunex::RawFn<&CheckWithoutFilter>);
    L.AddFunction("Filter", lunex::Fn<&Filter>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("SplitStr", lunex::Getter<&T::SplitStr>, lunex::Setter<&T::SplitStr>);
    // A script can change the mask character at any time; the next Filter call reads the new
    // value.
    L.AddVariable("ReplacementChar", lunex::Getter<&T::ReplacementChar>, lunex::Setter<&T::ReplacementChar>);
    L.CloseClass();
}
