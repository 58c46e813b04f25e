#include "startup/LocalStorage.h"

#include <stdexcept>

#include "core/StringUtf.h"
#include "engine/PlayerPrefs.h"

namespace Framework {

namespace {

// Keys are stored as JSON text, which holds only UTF-8: a key that is not would come back under
// another name, so it is refused (a script error for a script caller). Values keep their bytes.
void CheckKey(std::string_view key) {
    if (Utf16ToUtf8(Utf8ToUtf16(key)) != key) {
        throw std::invalid_argument("LocalStorage: the key is not valid UTF-8 text and cannot be stored");
    }
}

}  // namespace

std::string LocalStorage::GetString(std::string_view key, std::string_view defValue) const {
    return engine::PlayerPrefs::GetString(key, defValue);
}
void LocalStorage::SetString(std::string_view key, std::string_view value) {
    CheckKey(key);
    engine::PlayerPrefs::SetString(key, value);
}
int LocalStorage::GetInt(std::string_view key, int defValue) const { return engine::PlayerPrefs::GetInt(key, defValue); }
void LocalStorage::SetInt(std::string_view key, int value) {
    CheckKey(key);
    engine::PlayerPrefs::SetInt(key, value);
}
float LocalStorage::GetFloat(std::string_view key, float defValue) const {
    return engine::PlayerPrefs::GetFloat(key, defValue);
}
void LocalStorage::SetFloat(std::string_view key, float value) {
    CheckKey(key);
    engine::PlayerPrefs::SetFloat(key, value);
}
void LocalStorage::DeleteKey(std::string_view key) { engine::PlayerPrefs::DeleteKey(key); }
void LocalStorage::DeleteAllLocalData() { engine::PlayerPrefs::DeleteAll(); }
void LocalStorage::Save() { engine::PlayerPrefs::Save(); }
bool LocalStorage::HasKey(std::string_view key) const { return engine::PlayerPrefs::HasKey(key); }

}  // namespace Framework
