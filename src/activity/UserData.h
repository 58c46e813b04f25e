// The player as the activity module knows them: a text-to-text dictionary made with sixteen fixed
// keys, all empty, each also readable and writable as a property of its own name. The game's
// other keys stay and travel with the rest. CalculateSign writes "sSign" from the identifiers and
// the build's sign salt; the dump masks both tokens. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/Type.h"
#include "lunex/StringDictionary.h"

namespace com::quorrel::tessaly {

// The sixteen keys in their order.
#define KIV_TESSALY_USER_DATA_KEYS(X)                                                                     \
    X(sRoleId) X(sOpenId) X(sServiceType) X(sAcountType) X(sArea) X(sPartition) X(sAppId) X(sAccessToken) \
        X(sPayToken) X(sGameVer) X(sPlatID) X(sIVOInstalled) X(sTLXInstalled) X(sGameName) X(sSdkVersion) X(sSign)

class UserData : public lunex::StringDictionary {
    KIV_TYPE(UserData, lunex::StringDictionary, "com.quorrel.tessaly.UserData")
public:
#define KIV_TESSALY_KEY_NAME(name) #name,
    static constexpr std::array<const char*, 16> kKeys{KIV_TESSALY_USER_DATA_KEYS(KIV_TESSALY_KEY_NAME)};
#undef KIV_TESSALY_KEY_NAME
    // What the dump shows in place of a token.
    static constexpr const char* kMask = "********";

    UserData();

    // Reading a key that was removed throws as a missing key does.
#define KIV_TESSALY_KEY_PROPERTY(name)                                   \
    const std::string& name() const { return Get(#name); }              \
    void set_##name(const std::string& value) { Set(#name, value); }
    KIV_TESSALY_USER_DATA_KEYS(KIV_TESSALY_KEY_PROPERTY)
#undef KIV_TESSALY_KEY_PROPERTY

    // "sRoleId" missing or empty.
    bool IsRoleEmpty() const;
    // Every entry of the argument, added or overwritten; other keys keep their values.
    void Assign(const lunex::StringDictionary& data);
    // Every value emptied; the keys stay.
    void Clean();
    // "sSign" = MD5 of (the first 8 digits of MD5(sOpenId sArea sPartition sPlatID sRoleId), sAppId,
    // the sign salt), both digests as 32 upper-case hex digits.
    void CalculateSign();
    // The required fields in order, stopping at the first empty one (which is logged).
    bool IsValidate() const;
    bool VerifyField(const std::string& key) const;
    // "<color=#0000ff>UserData: key=value&...</color>" in the dictionary's order, tokens masked.
    std::string ToString() const;

    // The upper-case hex MD5 of a text's bytes.
    static std::string Md5Upper(const std::string& text);
};

// Unix time on the wall clock.
class TimeHelper {
public:
    TimeHelper() = delete;
    static std::int32_t NowSeconds();
    static std::uint64_t NowMilliseconds();
};

}  // namespace com::quorrel::tessaly
