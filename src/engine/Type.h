// Run-time type information for every class that scripts, component look-ups, prefabs or log
// messages know by name. A class declares its full name and base once with KIV_TYPE; the
// registry then answers by name, tests derivation and creates default-constructible types.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class Typed;

class TypeInfo {
public:
    using Factory = std::unique_ptr<Typed> (*)();

    // Registers itself with the TypeRegistry. `base` is null only for the root type.
    TypeInfo(std::string fullName, const TypeInfo* base, Factory factory);
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    // "Framework.SocketMgr"
    const std::string& FullName() const { return fullName_; }
    // "SocketMgr": the last segment of the full name, without a generic arity ("List`1" -> "List").
    const std::string& Name() const { return name_; }
    // "Framework" (empty for a type in the global namespace).
    const std::string& Namespace() const { return namespace_; }
    const TypeInfo* Base() const { return base_; }
    // Dense index in registration order, for per-type tables.
    int Id() const { return id_; }

    // True when this type is `other` or derives from it.
    bool IsA(const TypeInfo& other) const;

    bool CanCreate() const { return factory_ != nullptr; }
    // A new default-constructed instance, or null when the type cannot be created that way.
    std::unique_ptr<Typed> Create() const;

private:
    friend class TypeRegistry;
    std::string fullName_;
    std::string name_;
    std::string namespace_;
    const TypeInfo* base_;
    Factory factory_;
    int id_ = -1;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    // By full name ("Framework.SocketMgr"); falls back to the simple name when exactly one
    // registered type has it. Null when unknown.
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    friend class TypeInfo;
    void Add(TypeInfo& info);

    mutable std::mutex mutex_;
    std::vector<const TypeInfo*> types_;
    std::unordered_map<std::string, const TypeInfo*> byFullName_;
    std::unordered_multimap<std::string, const TypeInfo*> bySimpleName_;
};

// Root of every class that carries run-time type information.
class Typed {
public:
    virtual ~Typed() = default;
    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const { return StaticType(); }
};

namespace detail {
template <class T>
std::unique_ptr<Typed> CreateDefault() {
    return std::make_unique<T>();
}
template <class T>
constexpr TypeInfo::Factory FactoryFor() {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        return &CreateDefault<T>;
    } else {
        return nullptr;
    }
}
}  // namespace detail

// Makes sure a type is known to the registry by name (type information is created lazily on
// first use, so code that must find a type by name before any use calls this first).
template <class T>
const TypeInfo& RegisterType() {
    return T::StaticType();
}

}  // namespace engine

// Place first in the class body of every class derived from engine::Typed; access is public
// after it. Example: class SocketMgr : public Component { KIV_TYPE(SocketMgr, Component, "Framework.SocketMgr") ... };
#define KIV_TYPE(Self, BaseClass, FullNameText)                                                   \
public:                                                                                           \
    static const ::engine::TypeInfo& StaticType() {                                               \
        static const ::engine::TypeInfo info_(FullNameText, &BaseClass::StaticType(),             \
                                              ::engine::detail::FactoryFor<Self>());              \
        return info_;                                                                             \
    }                                                                                             \
    const ::engine::TypeInfo& GetType() const override { return StaticType(); }
