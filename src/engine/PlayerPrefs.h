// Player preferences: small string, int and float values under text keys that survive between
// runs. Kept in memory and written to "<persistentDataPath>/playerprefs.json" by Save() (and at
// quit), atomically: a temporary file in the same folder renamed over the old one. The file is read
// on first use; a corrupt file is reported through Debug::LogError and read as empty. Main thread.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static constexpr const char* kFileName = "playerprefs.json";

    // The stored value of that kind, or `defaultValue` when the key is missing or holds another kind.
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file when anything changed since the last save; false (error log) when it could
    // not be written.
    static bool Save();

    // Forgets the in-memory values so the next use reads the file again (a restart, for tests).
    static void Reload();
};

}  // namespace engine
