#include "core/ReflectionUtil.h"

#include <stdexcept>
#include <string>

namespace Framework {

std::unique_ptr<engine::Typed> ReflectionUtil::CreateInstance(std::string_view fullQulifiedName) {
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(fullQulifiedName);
    // The registry also answers unique simple names; only the qualified name counts here.
    if (type == nullptr || type->FullName() != fullQulifiedName) {
        return nullptr;
    }
    if (!type->CanCreate()) {
        throw std::invalid_argument("ReflectionUtil.CreateInstance: " + type->FullName() +
                                    " has no public parameterless constructor");
    }
    return type->Create();
}

}  // namespace Framework
