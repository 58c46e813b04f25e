// The platform's generic list over a client type, as scripts see it (List_<element> wrappers):
// Count, Capacity, element access by 0-based index (read and assign), Add, Remove, Clear, Contains,
// IndexOf, Find, FindAll, Exists, ForEach and Sort, the last five taking script functions as
// predicate, action and comparison.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Type.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace lunex {

// A script function where a client callback is expected: nil gives an empty callback; the
// callback calls the function in protected mode (a script error surfaces as ScriptException at
// the caller) and releases it, at the state's next Collect(), once the last copy is gone.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    static std::string Name() { return "function"; }
    static std::function<R(A...)> Get(lua_State* L, int idx) {
        LuaFunctionPtr fn = Stack<LuaFunctionPtr>::Get(L, idx);
        if (!fn) return {};
        return [fn](A... args) -> R { return fn->template Invoke<R>(args...); };
    }
    static bool Test(lua_State* L, int idx) { return Stack<LuaFunctionPtr>::Test(L, idx); }
};

template <class T>
class List : public engine::Typed {
public:
    using Predicate = std::function<bool(const T&)>;
    using Action = std::function<void(const T&)>;
    using Comparison = std::function<int(const T&, const T&)>;

    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info("System.Collections.Generic.List`1[" + Stack<T>::Name() + "]",
                                           &engine::Typed::StaticType(), nullptr);
        return info;
    }
    const engine::TypeInfo& GetType() const override { return StaticType(); }

    List() = default;
    explicit List(std::vector<T> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity) {
        if (capacity < Count()) throw std::out_of_range("capacity " + std::to_string(capacity) + " is less than Count");
        items_.reserve(static_cast<std::size_t>(capacity));
    }

    const T& Get(int index) const { return items_[Checked(index)]; }
    void Set(int index, T value) {
        items_[Checked(index)] = std::move(value);
        ++version_;
    }

    void Add(T item) {
        items_.push_back(std::move(item));
        ++version_;
    }
    bool Remove(const T& item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it == items_.end()) return false;
        items_.erase(it);
        ++version_;
        return true;
    }
    void Clear() {
        items_.clear();
        ++version_;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int IndexOf(const T& item) const {
        auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }

    // The callbacks may change the list: each element is copied before it is handed over, and
    // the walk re-checks the length at every step.
    T Find(const Predicate& match) const {
        Require(match, "Find");
        for (std::size_t i = 0; i < items_.size(); ++i) {
            T item = items_[i];
            if (match(item)) return item;
        }
        return T{};
    }
    std::shared_ptr<List> FindAll(const Predicate& match) const {
        Require(match, "FindAll");
        auto found = std::make_shared<List>();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            T item = items_[i];
            if (match(item)) found->Add(std::move(item));
        }
        return found;
    }
    bool Exists(const Predicate& match) const {
        Require(match, "Exists");
        for (std::size_t i = 0; i < items_.size(); ++i) {
            T item = items_[i];
            if (match(item)) return true;
        }
        return false;
    }
    // A change of the list by the action ends the walk with an error.
    void ForEach(const Action& action) const {
        Require(action, "ForEach");
        unsigned version = version_;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            T item = items_[i];
            action(item);
            if (version != version_) throw std::logic_error("the list was changed during ForEach");
        }
    }
    // Orders by the comparison (negative: a before b). The elements are ordered on the side and
    // put in place only when the comparison finished without error and without changing the list,
    // so an inconsistent or failing comparison loses nothing.
    void Sort(const Comparison& compare) {
        Require(compare, "Sort");
        unsigned version = version_;
        std::vector<T> snapshot = items_;
        std::vector<std::size_t> order(snapshot.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return compare(snapshot[a], snapshot[b]) < 0; });
        if (version != version_) throw std::logic_error("the list was changed during Sort");
        std::vector<T> sorted;
        sorted.reserve(order.size());
        for (std::size_t i : order) sorted.push_back(std::move(snapshot[i]));
        items_.swap(sorted);
        ++version_;
    }

    const std::vector<T>& Items() const { return items_; }
    // The elements for client code that fills the list in place (a decoder); counts as a change.
    std::vector<T>& MutableItems() {
        ++version_;
        return items_;
    }

private:
    std::size_t Checked(int index) const {
        if (index < 0 || index >= Count()) {
            throw std::out_of_range("index " + std::to_string(index) + " is out of range (Count " +
                                    std::to_string(Count()) + ")");
        }
        return static_cast<std::size_t>(index);
    }
    template <class F>
    static void Require(const F& f, const char* what) {
        if (!f) throw std::invalid_argument(std::string(what) + " needs a function");
    }

    std::vector<T> items_;
    unsigned version_ = 0;
};

// Registers List<T> as a class named scriptName ("List_Halvane_NodeWrapper") in the open module.
template <class T>
struct ListWrap {
    using L = List<T>;
    // Indexer accessors: (list, index) and (list, value, index).
    static int IndexGetBody(lua_State* S) {
        L& self = detail::RequireObject<L>(S, 1);
        detail::PushResult<const T&>(S, self.Get(Stack<int>::Get(S, 2)));
        return 1;
    }
    static int IndexSetBody(lua_State* S) {
        L& self = detail::RequireObject<L>(S, 1);
        int index = Stack<int>::Get(S, 3);
        self.Set(index, Stack<T>::Get(S, 2));
        return 0;
    }

    static void Register(LuaState& state, const char* scriptName) {
        state.OpenClass(L::StaticType(), &engine::Typed::StaticType(), scriptName);
        state.AddFunction("New", Ctor<L>);
        state.AddFunction("Add", Fn<&L::Add>);
        state.AddFunction("Remove", Fn<&L::Remove>);
        state.AddFunction("Clear", Fn<&L::Clear>);
        state.AddFunction("Contains", Fn<&L::Contains>);
        state.AddFunction("IndexOf", Fn<&L::IndexOf>);
        state.AddFunction("Find", Fn<&L::Find>);
        state.AddFunction("FindAll", Fn<&L::FindAll>);
        state.AddFunction("Exists", Fn<&L::Exists>);
        state.AddFunction("ForEach", Fn<&L::ForEach>);
        state.AddFunction("Sort", Fn<&L::Sort>);
        state.AddFunction("__tostring", ToString);
        state.AddVariable("Count", Getter<&L::Count>, nullptr);
        state.AddVariable("Capacity", Getter<&L::Capacity>, Setter<&L::SetCapacity>);
        state.AddIndexer(&detail::Guarded<&IndexGetBody>, &detail::Guarded<&IndexSetBody>);
        state.CloseClass();
    }
};

}  // namespace lunex
