/*
 * Holds typed values in one process-wide map and moves them to and from a JSON file. The getters,
 * setters, HasKey and the delete calls run Load first, which reads the file once; changes mark the
 * store dirty, and Save writes only a dirty store. In the file a value is an object with a single
 * member whose name gives its kind: "s" text, "b" bytes, "i" int, "f" float. The shared Store has
 * no lock.
 */
#include "engine/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/JsonText.h"

namespace engine {

namespace {

using Value = std::variant<std::string, int, float>;

struct Store {
    bool loaded = false;
    bool dirty = false;
    // The transparent comparator lets find take a string_view without building a std::string for
    // the lookup.
    std::map<std::string, Value, std::less<>> values;
};

Store& S() {
    static Store store;
    return store;
}

std::string FilePath() { return Application::persistentDataPath() + "/" + PlayerPrefs::kFileName; }

// Floats that JSON cannot hold as numbers are kept as text.
nlohmann::json FloatToJson(float f) {
    // The JSON library writes a non-finite number as null, which Load would reject as a bad entry
    // and so drop the whole file.
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return f;
}

bool FloatFromJson(const nlohmann::json& j, float& out) {
    if (j.is_number()) {
        out = j.get<float>();
        return true;
    }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") out = std::nanf("");
        else if (s == "inf") out = INFINITY;
        else if (s == "-inf") out = -INFINITY;
        else return false;
        return true;
    }
    return false;
}

// Uses the JSON writer itself as the checker: in strict mode it throws type_error on a malformed
// sequence, so the answer matches what Save can write.
bool IsUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// A text that is not UTF-8 cannot sit in a JSON string unchanged: it is kept as its bytes.
nlohmann::json StringToJson(const std::string& text) {
    if (IsUtf8(text)) return {{"s", text}};
    return {{"b", std::vector<std::uint8_t>(text.begin(), text.end())}};
}

bool BytesFromJson(const nlohmann::json& j, std::string& out) {
    if (!j.is_array()) return false;
    out.clear();
    out.reserve(j.size());
    for (const auto& b : j) {
        // Parsed non-negative integers count as unsigned, so -1 and 1.5 fail the first test and
        // 256 the second; 0 to 255 pass.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return false;
        out.push_back(static_cast<char>(b.get<std::uint8_t>()));
    }
    return true;
}

void Load() {
    auto& s = S();
    if (s.loaded) return;
    // Set before the file is read, so a missing or corrupt file is not read and reported again on
    // later calls.
    s.loaded = true;
    s.values.clear();
    s.dirty = false;
    const std::string path = FilePath();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // no file yet: no preferences
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Clears entries already taken, so one bad entry leaves an empty store rather than half of the
    // old one.
    auto fail = [&](const std::string& why) {
        Debug::LogError("PlayerPrefs: " + path + " is corrupt (" + why + "); starting with no preferences");
        s.values.clear();
    };
    nlohmann::json doc = ParseJson(buffer.str());
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) return fail("no \"values\" object");
    for (auto& [key, entry] : doc["values"].items()) {
        if (!entry.is_object() || entry.size() != 1) return fail("bad entry for key '" + key + "'");
        std::string bytes;
        if (entry.contains("s") && entry["s"].is_string()) {
            s.values[key] = entry["s"].get<std::string>();
        } else if (entry.contains("b") && BytesFromJson(entry["b"], bytes)) {
            s.values[key] = std::move(bytes);
        } else if (entry.contains("i") && entry["i"].is_number_integer()) {
            auto v = entry["i"].get<long long>();
            // Checked while still a long long: a cast of 2147483648 to int would silently change
            // the value.
            if (v < INT32_MIN || v > INT32_MAX) return fail("integer out of range for key '" + key + "'");
            s.values[key] = static_cast<int>(v);
        } else if (float f = 0; entry.contains("f") && FloatFromJson(entry["f"], f)) {
            s.values[key] = f;
        } else {
            return fail("bad entry for key '" + key + "'");
        }
    }
}

// Loops because write may take only part of the data: if 4 of 10 bytes go out, the next call
// starts at byte 4 with 6 left. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

template <class T>
T Get(std::string_view key, T defaultValue) {
    Load();
    auto& values = S().values;
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    // Kinds are not converted: after SetInt("a", 5), GetFloat("a", 1.5f) returns 1.5.
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

// Loads first, because a Load that ran after the change would clear it. An existing key may change
// its kind, and storing an equal value still marks the store dirty.
void Set(std::string_view key, Value value) {
    Load();
    auto& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    s.dirty = true;
}

}  // namespace

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get<std::string>(key, std::string(defaultValue));
}
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get<float>(key, defaultValue); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }
void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }

bool PlayerPrefs::HasKey(std::string_view key) {
    Load();
    return S().values.find(key) != S().values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Load();
    auto& s = S();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

// The file itself stays: the next Save writes it with an empty "values" object.
void PlayerPrefs::DeleteAll() {
    Load();
    auto& s = S();
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    auto& s = S();
    // With nothing loaded there is nothing to write, and going on would replace the file with an
    // empty set.
    if (!s.loaded || !s.dirty) return true;
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : s.values) {
        if (auto* str = std::get_if<std::string>(&value)) values[key] = StringToJson(*str);
        else if (auto* i = std::get_if<int>(&value)) values[key] = {{"i", *i}};
        else values[key] = {{"f", FloatToJson(std::get<float>(value))}};
    }
    nlohmann::json doc = {{"version", 1}, {"values", std::move(values)}};
    // Values that are not UTF-8 are stored as bytes above; a key that is not UTF-8 is replaced
    // rather than failing the whole save.
    const std::string text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);

    const std::string path = FilePath();
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The data is synced before the rename, so after a crash the final name does not point to a
    // file whose contents never reached the disk.
    bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    const int err = errno;
    // close comes first in the condition so that the descriptor is released even when the write
    // failed.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        Debug::LogError("PlayerPrefs: cannot write " + path + ": " + std::strerror(errno != 0 ? errno : err));
        ::unlink(temp.c_str());
        return false;
    }
    // Cleared only after the rename, so a failed save stays dirty and can be tried again.
    s.dirty = false;
    return true;
}

// Unsaved changes are lost, since dirty is cleared along with the values.
void PlayerPrefs::Reload() {
    auto& s = S();
    s.loaded = false;
    s.dirty = false;
    s.values.clear();
}

}  // namespace engine
