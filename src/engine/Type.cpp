/*
 * Builds type records and the registry that finds them by name. Constructing a TypeInfo splits its
 * name and adds it to the single registry, which keeps plain pointers, so a record must live as
 * long as look-ups can return it. Find and All first have the engine's types register, then read
 * under the lock.
 */
#include "engine/Type.h"

#include "engine/EngineTypes.h"

namespace engine {

TypeInfo::TypeInfo(std::string fullName, const TypeInfo* base, Factory factory)
    : fullName_(std::move(fullName)), base_(base), factory_(factory) {
    std::string_view full = fullName_;
    auto dot = full.rfind('.');
    // "Framework.List`1" splits into namespace "Framework" and name "List"; without a dot the
    // namespace is empty.
    std::string_view simple = dot == std::string_view::npos ? full : full.substr(dot + 1);
    namespace_ = dot == std::string_view::npos ? std::string() : std::string(full.substr(0, dot));
    auto tick = simple.find('`');
    if (tick != std::string_view::npos) simple = simple.substr(0, tick);
    name_ = std::string(simple);
    // Comes last, because Add indexes the record by the names set above.
    TypeRegistry::Instance().Add(*this);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
        if (t == &other) return true;
    }
    return false;
}

std::unique_ptr<Typed> TypeInfo::Create() const {
    if (factory_ == nullptr) return nullptr;
    return factory_();
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo& info) {
    std::lock_guard lock(mutex_);
    info.id_ = static_cast<int>(types_.size());
    types_.push_back(&info);
    // emplace keeps the first record when a full name is registered twice; the later one still
    // gets an id and a place in types_.
    byFullName_.emplace(info.fullName_, &info);
    bySimpleName_.emplace(info.name_, &info);
}

namespace {
// Before the first answer by name, every engine type joins (outside the registry's lock: each one
// adds itself through Add).
void EnsureEngineTypes() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterEngineTypes(); });
}
}  // namespace

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    EnsureEngineTypes();
    std::lock_guard lock(mutex_);
    std::string key(name);
    if (auto it = byFullName_.find(key); it != byFullName_.end()) return it->second;
    auto [first, last] = bySimpleName_.equal_range(key);
    // True for exactly one match; an ambiguous simple name gives null rather than an arbitrary
    // type.
    if (first != last && std::next(first) == last) return first->second;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    EnsureEngineTypes();
    std::lock_guard lock(mutex_);
    return types_;
}

const TypeInfo& Typed::StaticType() {
    static const TypeInfo info("System.Object", nullptr, nullptr);
    return info;
}

}  // namespace engine
