// Small values that survive between runs (settings and flags keyed by name), kept in the
// engine's player preferences. Objects are stored as the Base64 JSON text of their type (see
// StringUtil::Serialize). Texts come back byte for byte, also when they are not UTF-8; a key that
// is not UTF-8 text is refused by the setters with std::invalid_argument. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Singleton.h"
#include "core/StringUtil.h"

namespace Framework {

class LocalStorage : public Singleton<LocalStorage> {
    KIV_TYPE(LocalStorage, Singleton<LocalStorage>, "Framework.LocalStorage")

    std::string GetString(std::string_view key, std::string_view defValue) const;
    void SetString(std::string_view key, std::string_view value);
    int GetInt(std::string_view key, int defValue) const;
    void SetInt(std::string_view key, int value);
    float GetFloat(std::string_view key, float defValue) const;
    void SetFloat(std::string_view key, float value);
    void DeleteKey(std::string_view key);
    // Removes every key of the application's player preferences, also those of other parts.
    void DeleteAllLocalData();
    // Writes the player preferences now (a failure is logged by the engine).
    void Save();
    bool HasKey(std::string_view key) const;

    template <class T>
    void SetObject(std::string_view key, const T& obj) {
        std::optional<std::string> text = StringUtil::Serialize(obj);
        SetString(key, text ? *text : std::string());
    }
    // nullopt for a missing key, and (with an error log) for text that is not a T.
    template <class T>
    std::optional<T> GetObject(std::string_view key) const {
        return StringUtil::Desrialize<T>(GetString(key, ""), true);
    }
};

}  // namespace Framework
