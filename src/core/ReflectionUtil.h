// Creating an object from its type's full name ("Framework.DirtyWordFilter").
#pragma once

#include <memory>
#include <string_view>

#include "engine/Type.h"

namespace Framework {

class ReflectionUtil {
public:
    ReflectionUtil() = delete;

    // A new default-constructed instance; null when no type has that full name;
    // std::invalid_argument when the type cannot be created without arguments.
    static std::unique_ptr<engine::Typed> CreateInstance(std::string_view fullQulifiedName);
};

}  // namespace Framework
