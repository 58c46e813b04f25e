// Reading the tuning values of artist behaviours from scene and prefab fields. Each component's
// SetField runs its fields through one FieldSetter:
//   FieldSetter f{name, value};
//   f("column", column)("fps", fps)("curve", curve);
//   return f.handled ? f.ok : Component::SetField(name, value);
// Numbers must be numbers, flags booleans, integers whole numbers in range; a value of the wrong
// kind is refused (the prefab builder then reports it) and the field keeps what it had.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AnimationCurve.h"

namespace Kiv {

struct FieldSetter {
    std::string_view name;
    const nlohmann::json& value;
    bool handled = false;
    bool ok = false;

    template <class T>
    FieldSetter& operator()(std::string_view field, T& out) {
        if (!handled && name == field) {
            handled = true;
            ok = Read(value, out);
        }
        return *this;
    }

    static bool Read(const nlohmann::json& v, float& out) {
        if (!v.is_number()) return false;
        out = v.get<float>();
        return true;
    }
    static bool Read(const nlohmann::json& v, bool& out) {
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
    }
    static bool Read(const nlohmann::json& v, std::int32_t& out) {
        if (!v.is_number_integer()) return false;
        const auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return false;
        out = static_cast<std::int32_t>(n);
        return true;
    }
    // An enumeration as the whole number templates store; values outside the named ones are kept
    // (each component says what they do).
    template <class E>
        requires std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, std::int32_t>
    static bool Read(const nlohmann::json& v, E& out) {
        std::int32_t n = 0;
        if (!Read(v, n)) return false;
        out = static_cast<E>(n);
        return true;
    }
    static bool Read(const nlohmann::json& v, engine::AnimationCurve& out) { return engine::AnimationCurve::FromJson(v, out); }
    // A list of whole numbers; null stands for no list at all.
    static bool Read(const nlohmann::json& v, std::optional<std::vector<std::int32_t>>& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!v.is_array()) return false;
        std::vector<std::int32_t> list;
        list.reserve(v.size());
        for (const auto& e : v) {
            std::int32_t n = 0;
            if (!Read(e, n)) return false;
            list.push_back(n);
        }
        out = std::move(list);
        return true;
    }
};

}  // namespace Kiv
