// The player's data: the sign under a test salt, the order of the required-field checks and
// their error line, the dump with masked tokens, and the facade's merge and version text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/Tessaly.h"
#include "activity/TessalySettings.h"
#include "activity/UserData.h"
#include "ActivityTestSupport.h"

namespace {

using namespace com::quorrel::tessaly;

// The tests here drive the player data, first on its own and then through the facade that holds
// it. The fixture installs a fixed sign salt, so whole digests can be written as literals, and it
// collects error lines in one vector. Most cases build or copy a UserData, change one thing and
// compare the sign, the dump or the entry order. The last case hands dictionaries to the facade
// and watches the one live object they are merged into.
class PlayerData : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        // The current deployment values are read first and only the salt is replaced, so every
        // other setting stays as deployed. The literal digests below hold for this salt alone.
        TessalyDeploymentValues values = TessalySettings::Deployment();
        values.signSalt = "saltsalt123";
        TessalySettings::SetDeploymentForTesting(values);
        // The handler captures this fixture and keeps only error lines. Lines of other levels are
        // dropped, so the tests can compare the whole vector.
        Logger::HandleLog = [this](const std::string& message, const std::string&, int level) {
            if (level == Logger::ERROR) errors.push_back(message);
        };
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        activity_test::ResetActivityModule();
    }
    static UserData Player(const std::string& role = "role9") {
        UserData u;
        u.set_sOpenId("open1");
        u.set_sArea("2");
        u.set_sPartition("3");
        u.set_sPlatID("1");
        u.set_sRoleId(role);
        u.set_sAppId("app7");
        return u;
    }
    // The player is taken by value, so signing leaves the caller's object without the new sign.
    static std::string SignOf(UserData u) {
        u.CalculateSign();
        return u.sSign();
    }
    std::vector<std::string> errors;
};

TEST_F(PlayerData, SignFollowsTheFiveIdentifiersTheAppIdAndOnlyEightDigits) {
    EXPECT_EQ(SignOf(Player()), "8C13C1C984C2637A18871BBBE1E85C64");
    EXPECT_EQ(SignOf(Player("role8")), "EE26062521AFAADAA4CC2DB1CAFBF5C5");

    const std::string base = SignOf(Player());
    using Setter = void (UserData::*)(const std::string&);
    // Each setter starts from a fresh player, so a changed sign can only come from that one field.
    for (Setter set : {&UserData::set_sOpenId, &UserData::set_sArea, &UserData::set_sPartition, &UserData::set_sPlatID,
                       &UserData::set_sRoleId, &UserData::set_sAppId}) {
        UserData u = Player();
        (u.*set)("x");
        EXPECT_NE(SignOf(u), base);
    }
    // The identifiers are joined without separators: text moved into the neighbouring field
    // signs the same.
    UserData moved = Player();
    // Area "2" with partition "3" and area "23" with an empty partition both give open1231role9
    // once joined.
    moved.set_sArea("23");
    moved.set_sPartition("");
    EXPECT_EQ(SignOf(moved), base);

    // These two roles' first digests share their first 8 digits and nothing more.
    EXPECT_EQ(SignOf(Player("role10827")), "3CD59DF2148347ACB3E640A871C26972");
    EXPECT_EQ(SignOf(Player("role44561")), "3CD59DF2148347ACB3E640A871C26972");
    // The full digests differ, so the equal signs above come from the cut to 8 digits and not from
    // equal input.
    EXPECT_NE(UserData::Md5Upper("open1231role10827"), UserData::Md5Upper("open1231role44561"));
}

TEST_F(PlayerData, ValidationStopsAtTheFirstEmptyFieldInItsOrder) {
    UserData u;
    const std::vector<std::string> order = {"sAppId", "sOpenId", "sAcountType", "sArea", "sRoleId", "sAccessToken", "sPlatID"};
    // Each round fills just the field that was reported, which moves the next check on by one.
    // Exactly one error line per round shows that checking stops at the first empty field.
    for (const std::string& key : order) {
        errors.clear();
        EXPECT_FALSE(u.IsValidate());
        ASSERT_EQ(errors, std::vector<std::string>{"UserData中 " + key + " 字段内容为空，请检查游戏和Tessaly的对接代码！"});
        u.Set(key, "v");
    }
    errors.clear();
    EXPECT_TRUE(u.IsValidate());
    EXPECT_TRUE(errors.empty());
    // sGameName is still empty although validation passes, so it is not a required field. An
    // unknown key also yields false instead of throwing.
    EXPECT_FALSE(u.VerifyField("sGameName"));
    EXPECT_FALSE(u.VerifyField("notThere"));
}

TEST_F(PlayerData, DumpListsEveryEntryInOrderWithTheTokensMasked) {
    UserData u;
    EXPECT_EQ(u.Count(), 16);
    // Known keys keep their places whatever order they are assigned in, while "extra" is new and
    // goes to the end as entry 17.
    u.Assign(lunex::StringDictionary{{"sAccessToken", "secret-a"}, {"sPayToken", "secret-p"}, {"extra", "e"}, {"sRoleId", "r"}});
    const std::string dump = u.ToString();
    EXPECT_EQ(dump,
              "<color=#0000ff>UserData: sRoleId=r&sOpenId=&sServiceType=&sAcountType=&sArea=&sPartition=&sAppId=&"
              "sAccessToken=********&sPayToken=********&sGameVer=&sPlatID=&sIVOInstalled=&sTLXInstalled=&sGameName=&"
              "sSdkVersion=&sSign=&extra=e&</color>");
    EXPECT_EQ(dump.find("secret"), std::string::npos);

    // Cleaning empties the values but keeps the keys, including the added one, so the count stays
    // at 17.
    u.Clean();
    EXPECT_EQ(u.Count(), 17);
    EXPECT_TRUE(u.IsRoleEmpty());
    EXPECT_EQ(u.Get("extra"), "");
    u.Remove("sRoleId");
    EXPECT_TRUE(u.IsRoleEmpty());
    // IsRoleEmpty accepts a missing key, but the typed getter throws for one.
    EXPECT_THROW(u.sRoleId(), std::out_of_range);
    // The keys behind the removed one are still found where they now stand.
    u.Set("extra", "x");
    u.set_sSign("s");
    EXPECT_EQ(u.Count(), 16);
    EXPECT_EQ(u.Entries().front().first, "sOpenId");
    // sSign stood at index 15 and moves to 14 once the first entry is gone. Setting it overwrites
    // the entry, so the count is 17 - 1 = 16.
    EXPECT_EQ(u.Entries()[14], (lunex::StringDictionary::Entry{"sSign", "s"}));
    EXPECT_EQ(u.Entries().back(), (lunex::StringDictionary::Entry{"extra", "x"}));
}

TEST_F(PlayerData, TwoSetUserDataCallsForOneRoleSignOnceAndVersionTextFollowsVersion) {
    Tessaly t;
    EXPECT_EQ(t.GetSdkVersion(), "KRV-Android-1");
    t.Version = 7;
    EXPECT_EQ(t.GetSdkVersion(), "KRV-Android-7");
    // A negative version falls back to the text for 1.
    t.Version = -3;
    EXPECT_EQ(t.GetSdkVersion(), "KRV-Android-1");
    t.Version = 7;

    auto first = std::make_shared<lunex::StringDictionary>(lunex::StringDictionary{
        {"sOpenId", "open1"}, {"sArea", "2"}, {"sPartition", "3"}, {"sPlatID", "1"}, {"sRoleId", "role9"},
        {"sAppId", "app7"}, {"sAccessToken", "t1"}});
    t.SetUserData(first);
    EXPECT_EQ(first->Get("sSdkVersion"), "KRV-Android-7");  // the caller's dictionary is written
    const std::shared_ptr<UserData> live = t.GetUserData();
    EXPECT_EQ(live->sSign(), "8C13C1C984C2637A18871BBBE1E85C64");
    EXPECT_EQ(live->sSdkVersion(), "KRV-Android-7");

    auto second = std::make_shared<lunex::StringDictionary>(
        lunex::StringDictionary{{"sAccessToken", "t2"}, {"sRoleId", "role9"}, {"sArea", "99"}});
    t.SetUserData(second);
    EXPECT_EQ(live, t.GetUserData());
    EXPECT_EQ(live->sAccessToken(), "t2");
    // The area goes into the sign, yet the sign below stays the same: a second call for the same
    // role merges the values without signing again.
    EXPECT_EQ(live->sArea(), "99");
    EXPECT_EQ(live->sSign(), "8C13C1C984C2637A18871BBBE1E85C64");

    errors.clear();
    // A null dictionary logs one error and leaves the live data as it was.
    t.SetUserData(nullptr);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(live->sAccessToken(), "t2");
}

}  // namespace
