// Scripts reach the update service's values through the binding registry in a real state: the
// new-version record and the three enumerations.
#include <gtest/gtest.h>

#include "bindings/BindingsTestSupport.h"
#include "update/BrivexWrap.h"
#include "update/ZorvatMobileVersionWrap.h"

namespace {

using Halvane::Brivex::NewVersionInfo;
using Halvane::Brivex::UpdateType;

// Runs Lua chunks against the bound tables and checks the outcome from both sides. The asserts
// inside a chunk test what the script sees, and a failed one comes back as the text of Error, so
// an empty text means the chunk ran to its end. Values then cross in both directions: C++ reads a
// global the script left behind, and a script function receives a C++ value.
class BrivexScriptTest : public bindings_test::BoundStateTest {};

TEST_F(BrivexScriptTest, NewVersionInfoStartsAtZeroAndKeepsEveryField) {
    // The script sets fields to values that differ from their starting ones, so a setter that does
    // nothing is noticed. It leaves the record in the global "kept" for the checks below; a local
    // would be gone when the chunk ends.
    EXPECT_EQ(Error(R"(
        local B = Halvane.Brivex
        local v = B.NewVersionInfo.New()
        assert(v.versionStr == '' and v.needDownloadSize == 0 and v.isForce == false)
        assert(v.userDefineStr == '' and v.isCurrentNewest == false)
        assert(v.updateType == B.UpdateType.IntToEnum(0))
        v.versionStr = '1.0.2.7'
        v.needDownloadSize = 3145728
        v.isForce = true
        v.updateType = B.UpdateType.UpdateType_Source
        v.userDefineStr = 'notice'
        v.isCurrentNewest = true
        assert(v.versionStr == '1.0.2.7' and v.needDownloadSize == 3145728 and v.isForce)
        assert(v.updateType == B.UpdateType.UpdateType_Source and v.userDefineStr == 'notice' and v.isCurrentNewest)
        assert(type(tostring(v)) == 'string')
        kept = v
    )"), "");
    const auto v = Global<NewVersionInfo>("kept");
    EXPECT_EQ(v.versionStr, "1.0.2.7");
    EXPECT_EQ(v.needDownloadSize, 3145728u);
    EXPECT_EQ(v.updateType, UpdateType::UpdateType_Source);
    EXPECT_TRUE(v.isForce && v.isCurrentNewest);

    // A value handed to a script is a copy: the script's changes stay with it.
    NewVersionInfo given;
    given.versionStr = "2.0.0.0";
    auto fn = Function("local v = ... ; local before = v.versionStr ; v.versionStr = 'changed' ; return before");
    // The function returns the text it read before its own change, so this proves that the value
    // arrived; the check after Dispose proves that the change did not travel back.
    EXPECT_EQ(fn->Invoke<std::string>(given), "2.0.0.0");
    fn->Dispose();
    EXPECT_EQ(given.versionStr, "2.0.0.0");
    // The constructor takes no arguments, and the error for a surplus one must name it.
    EXPECT_TRUE(bindings_test::Contains(Error("Halvane.Brivex.NewVersionInfo.New(1)"), "NewVersionInfo.New"));
}

TEST_F(BrivexScriptTest, TheEnumerationsAndIntToEnum) {
    // A number turned into an enumeration value must equal the named member. The stage loop passes
    // the name as the assert message, so a failure tells which one is wrong. The count of 24
    // covers the test's own table, so a new stage has to be added there and counted. The last
    // assert guards against an equality that holds for any two stages.
    EXPECT_EQ(Error(R"(
        local B = Halvane.Brivex
        assert(B.UpdateType.IntToEnum(1) == B.UpdateType.UpdateType_Source)
        assert(B.UpdateType.IntToEnum(2) == B.UpdateType.UpdateType_Program)
        assert(B.MessageBoxType.IntToEnum(1) == B.MessageBoxType.MessageBoxType_Normal)
        assert(B.MessageBoxType.IntToEnum(2) == B.MessageBoxType.MessageBoxType_Retry)
        local S = ZorvatMobile.ZorvatMobileVersionCallBack.VERSIONSTAGE
        local stages = {VS_Start = 0, VS_SelfDataCheck = 1, VS_SelfDataRepair = 2, VS_GetVersionInfo = 3,
            VS_FirstExtract = 10, VS_Brivex_Version = 69, VS_ApkUpdate = 70, VS_ApkUpdateDownConfig = 71,
            VS_ApkUpdateDownDiffFile = 72, VS_ApkUpdateDownFullApk = 73, VS_ApkUpdateCheckCompletedApk = 74,
            VS_ApkUpdateCheckLocalApk = 75, VS_ApkUpdateCheckConfig = 76, VS_ApkUpdateCheckDiff = 77,
            VS_ApkUpdateMergeDiff = 78, VS_ApkUpdateCheckFull = 79, VS_SourceUpdateCures = 90,
            VS_SourceUpdateDownloadList = 91, VS_SourcePrepareUpdate = 92, VS_SourceAnalyseDiff = 93,
            VS_SourceDownload = 94, VS_SourceExtract = 95, VS_Success = 99, VS_Fail = 100}
        local n = 0
        for name, value in pairs(stages) do
            assert(S[name] ~= nil, name)
            assert(S.IntToEnum(value) == S[name], name)
            n = n + 1
        end
        assert(n == 24)
        assert(S.VS_SourceDownload ~= S.VS_SourceExtract)
    )"), "");
}

}  // namespace
