// Static operations found by class and operation name: how the script host reaches the binding
// registry ("LuaBinder", "Bind") and the delegate factory ("DelegateFactory", "Init",
// "CreateDelegate") without depending on them. An entry is a function pointer of an exact
// signature; operations of one name with different parameters are different entries.
//
// Header-only, so that users need not link the library whose entries they look up. The binding
// library adds its entries at start-up; linking it (kiv_bindings) is what makes them present.
#pragma once

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <typeinfo>

namespace Framework {

class NamedEntries {
public:
    template <class Sig>
    static void Add(std::string className, std::string operation, Sig* fn) {
        std::lock_guard lock(Mutex());
        Table()[Key{std::move(className), std::move(operation), std::type_index(typeid(Sig))}] =
            reinterpret_cast<void (*)()>(fn);
    }

    // The entry, or null when there is none with this name and signature.
    template <class Sig>
    static Sig* Find(std::string_view className, std::string_view operation) {
        std::lock_guard lock(Mutex());
        auto it = Table().find(Key{std::string(className), std::string(operation), std::type_index(typeid(Sig))});
        return it == Table().end() ? nullptr : reinterpret_cast<Sig*>(it->second);
    }

    // The entry; a missing one raises std::runtime_error naming it.
    template <class Sig>
    static Sig* Require(std::string_view className, std::string_view operation) {
        if (Sig* fn = Find<Sig>(className, operation)) return fn;
        throw std::runtime_error("cannot find " + std::string(className) + "." + std::string(operation) +
                                 " with the expected parameters: the binding library (kiv_bindings) is not linked "
                                 "into this program or does not register it");
    }

private:
    struct Key {
        std::string className;
        std::string operation;
        std::type_index signature;
        bool operator<(const Key& o) const {
            return std::tie(className, operation, signature) < std::tie(o.className, o.operation, o.signature);
        }
    };
    static std::map<Key, void (*)()>& Table() {
        static std::map<Key, void (*)()> table;
        return table;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
};

}  // namespace Framework
