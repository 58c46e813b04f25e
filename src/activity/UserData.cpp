/*
 * Fills, signs, checks and prints the player's record. CalculateSign works from the values present
 * at that moment, so it must run again after an identifier changes. IsValidate only reports: it
 * logs the first gap and leaves the reaction to the caller.
 */
#include "activity/UserData.h"

#include <cctype>

#include "activity/Logger.h"
#include "activity/TessalySettings.h"
#include "engine/WallClock.h"
#include "resources/MD5Hash.h"

namespace com::quorrel::tessaly {

UserData::UserData() {
    // A property read throws on a missing key; with the keys added here it gives empty text
    // instead.
    for (const char* key : kKeys) Add(key, "");
}

bool UserData::IsRoleEmpty() const {
    const auto role = TryGetValue("sRoleId");
    return !role || role->empty();
}

void UserData::Assign(const lunex::StringDictionary& data) {
    // A copy first: the argument may be this very object.
    const std::vector<Entry> entries = data.Entries();
    for (const auto& [key, value] : entries) Set(key, value);
}

void UserData::Clean() {
    // The keys are collected first, so that Set does not write to the entries while they are being
    // walked.
    std::vector<std::string> keys;
    for (const auto& entry : Entries()) keys.push_back(entry.first);
    for (const std::string& key : keys) Set(key, "");
}

std::string UserData::Md5Upper(const std::string& text) {
    std::string hex = Framework::MD5Hash::Get(text);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

void UserData::CalculateSign() {
    // Joined without separators in this fixed order: "a", "1", "2", "3" and "b" give "a123b".
    const std::string ids = sOpenId() + sArea() + sPartition() + sPlatID() + sRoleId();
    const std::string first = Md5Upper(ids).substr(0, 8);
    set_sSign(Md5Upper(first + sAppId() + TessalySettings::Deployment().signSalt));
}

bool UserData::IsValidate() const {
    // Fields not listed may stay empty, even sPartition, which goes into the sign.
    for (const char* key : {"sAppId", "sOpenId", "sAcountType", "sArea", "sRoleId", "sAccessToken", "sPlatID"}) {
        if (!VerifyField(key)) return false;
    }
    return true;
}

bool UserData::VerifyField(const std::string& key) const {
    const auto value = TryGetValue(key);
    if (value && !value->empty()) return true;
    Logger::LogError("UserData中 " + key + " 字段内容为空，请检查游戏和Tessaly的对接代码！");
    return false;
}

std::string UserData::ToString() const {
    std::string dump = "<color=#0000ff>UserData: ";
    for (const auto& [key, value] : Entries()) {
        // A further secret key must be named here, or its value is printed in full.
        const bool secret = key == "sAccessToken" || key == "sPayToken";
        dump += key + "=" + (secret ? std::string(kMask) : value) + "&";
    }
    return dump + "</color>";
}

// The division drops the milliseconds: 1999 gives 1.
std::int32_t TimeHelper::NowSeconds() { return static_cast<std::int32_t>(engine::WallClock::NowUtcMs() / 1000); }

std::uint64_t TimeHelper::NowMilliseconds() { return static_cast<std::uint64_t>(engine::WallClock::NowUtcMs()); }

}  // namespace com::quorrel::tessaly
