#include "startup/LocalStorage.h"

#include "engine/PlayerPrefs.h"

namespace Framework {

std::string LocalStorage::GetString(std::string_view key, std::string_view defValue) const {
    return engine::PlayerPrefs::GetString(key, defValue);
}
void LocalStorage::SetString(std::string_view key, std::string_view value) { engine::PlayerPrefs::SetString(key, value); }
int LocalStorage::GetInt(std::string_view key, int defValue) const { return engine::PlayerPrefs::GetInt(key, defValue); }
void LocalStorage::SetInt(std::string_view key, int value) { engine::PlayerPrefs::SetInt(key, value); }
float LocalStorage::GetFloat(std::string_view key, float defValue) const {
    return engine::PlayerPrefs::GetFloat(key, defValue);
}
void LocalStorage::SetFloat(std::string_view key, float value) { engine::PlayerPrefs::SetFloat(key, value); }
void LocalStorage::DeleteKey(std::string_view key) { engine::PlayerPrefs::DeleteKey(key); }
void LocalStorage::DeleteAllLocalData() { engine::PlayerPrefs::DeleteAll(); }
void LocalStorage::Save() { engine::PlayerPrefs::Save(); }
bool LocalStorage::HasKey(std::string_view key) const { return engine::PlayerPrefs::HasKey(key); }

}  // namespace Framework
