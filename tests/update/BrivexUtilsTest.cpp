// The publisher update path's local state on a temporary persistent root: the resource version it
// starts from, the clean-ups that go with it, the program version and the service's folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "resources/FileUtils.h"
#include "resources/MD5Hash.h"
#include "sdk/JavaClass.h"
#include "sdk/JavaPlayer.h"
#include "update/BrivexDateImp.h"
#include "update/BrivexFunction.h"
#include "update/BrivexUtils.h"
#include "update/VersionTestSupport.h"

extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using Framework::FileUtils;
using Framework::MD5Hash;
using versiontest::Read;
using versiontest::Write;

// The helpers read and write the files directly, so the expectations do not depend on the code
// under test. Res() is the persistent root, while the package's texts live under the temporary
// folder's package/Resources.
class BrivexUtilsTest : public versiontest::VersionTestBase {
protected:
    fs::path Res() const { return FileUtils::LocalResRootPath(); }
    void BuiltIn(const std::string& name, const std::string& version) {
        Write(dir.path() / "package" / "Resources" / (name + ".txt"), R"({"version":")" + version + R"("})");
    }
    // No value means no file, which differs from a file with an empty version. The file must hold
    // valid JSON, as the parsed result is dereferenced.
    std::optional<std::string> Saved() const {
        if (!fs::exists(Res() / "brivex_source_version")) return std::nullopt;
        return BrivexVersionManifestData::FromJson(Read(Res() / "brivex_source_version"))->version;
    }
    // The record's file name is the MD5 of this text. Most clean-ups in the table below spare that
    // file.
    std::string InGameManifest() const { return MD5Hash::Get("ingameupdate_localdownloadmanifestdatafile"); }
    // Paths are relative to the root and sorted, because directory iteration has no fixed order.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        if (!fs::exists(Res())) return out;
        for (const auto& e : fs::recursive_directory_iterator(Res())) {
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Res()).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(BrivexUtilsTest, SourceVersionRule) {
    struct Row {
        std::optional<std::string> saved;  // none: no saved file
        const char* package;               // empty: the package has no version text
        bool ownRecord;
        const char* result;
        std::vector<std::string> left;  // besides the saved file
    };
    const std::string ingame = InGameManifest();
    // Listed in the order in which Files() sorts, since the comparison is by position.
    const std::vector<std::string> all{"a.ab", ingame};
    for (const Row& row : std::vector<Row>{
             {"1.2.3.5", "1.2.3.4", false, "1.2.3.5", all},
             {"1.2.3.4", "1.2.3.4", false, "1.2.3.4", all},
             {"1.2.3.3", "1.2.3.4", false, "1.2.3.4", {ingame}},
             {"1.2.4.0", "1.2.3.9", false, "1.2.3.9", {ingame}},
             {"1.2.4.9", "1.2.3.1", false, "1.2.3.1", {ingame}},
             {"1.3.0.0", "1.2.0.0", false, "1.2.0.0", {ingame}},
             {"2.2.3.5", "1.2.3.4", false, "1.2.3.4", {ingame}},
             {std::nullopt, "1.2.3.4", false, "1.2.3.4", {}},
             {"1.2.3.4", "1.2.3.4", true, "1.2.3.4", {}},
             {"1.2.3", "1.2.3.4", false, "1.2.3.4", {ingame}},
             {"1.2.3", "0.0.0.0", false, "1.2.3", all},
             {"1.2.3", "", false, "1.2.3", all},
             {"not json", "2.0.0.0", false, "2.0.0.0", {}},
         }) {
        SCOPED_TRACE((row.saved ? *row.saved : "none") + " / " + row.package + (row.ownRecord ? " / own record" : ""));
        // Both folders are emptied so that no row inherits files from the one before.
        fs::remove_all(Res());
        fs::remove_all(dir.path() / "package" / "Resources");
        if (*row.package != '\0') BuiltIn("brivex_source_version", row.package);
        Write(Res() / "a.ab", "x");
        Write(Res() / ingame, "{}");
        // This file alone forces the full clean-up, even though the two versions in its row are
        // equal. It is removed as well.
        if (row.ownRecord) Write(Res() / "version", "{}");
        if (row.saved) {
            Write(Res() / "brivex_source_version",
                  *row.saved == "not json" ? *row.saved : R"({"version":")" + *row.saved + R"("})");
        }

        EXPECT_EQ(BrivexUtils::Instance().GetSourceVersion(), row.result);
        std::vector<std::string> files = Files();
        // The saved file is there after every row, so it is taken out of the list and its content
        // checked on its own.
        std::erase(files, std::string("brivex_source_version"));
        EXPECT_EQ(files, row.left);
        EXPECT_EQ(Saved(), row.result) << "the saved file holds the version in use";
    }
}

TEST_F(BrivexUtilsTest, ProgramVersionSaveAndFolders) {
    EXPECT_EQ(BrivexUtils::Instance().GetProgramVersion(), "1.0.0.0");
    BuiltIn("brivex_program_version", "3.1.0.7");
    BrivexDateImp data;
    EXPECT_EQ(data.GetCurrentProgramVersion(), "3.1.0.7");

    BrivexUtils::Instance().SaveSourceVersion("4.0.0.1");
    // The whole text is compared, so a new field or a changed default in the record shows up here.
    EXPECT_EQ(Read(Res() / "brivex_source_version"), R"({"version":"4.0.0.1","zoneId":0,"review":false,"loginUrl":"","force":0})");

    const std::string root = FileUtils::LocalResRootPath();
    ASSERT_EQ(root.back(), '/');
    // The save path drops the root's closing slash, while the temp path is built on the root with
    // it.
    EXPECT_EQ(data.GetUpdateSourceSavePath(), root.substr(0, root.size() - 1));
    EXPECT_EQ(data.GetUpdateTempPath(), root + "BrivexTemp");
    EXPECT_EQ(data.GetUpdateDrovelPath(), root + "../BrivexDrovelPath");
    EXPECT_EQ(data.GetUserDateString(), "BrivexDemo_ApkUpdate");
    for (const auto& folder : {data.GetUpdateTempPath(), data.GetUpdateDrovelPath()}) EXPECT_TRUE(fs::is_directory(folder)) << folder;
    // Closing separators of both kinds are stripped, however they are mixed: "x/\/" becomes "x".
    EXPECT_EQ(BrivexDateImp::HandlePath((Res() / "x").string() + "/\\/"), (Res() / "x").string());
}

TEST_F(BrivexUtilsTest, InstallApkHandsThePathAndActivityToJava) {
    struct Row {
        bool activity;
        bool helper;
        std::int32_t answer;
        bool result;
    };
    // Success needs all three: an activity, the Java method and the answer 0. The other rows break
    // one condition each.
    for (const Row& row : std::vector<Row>{{true, true, 0, true}, {true, true, 3, false}, {false, true, 0, false}, {true, false, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << "activity " << row.activity << ", helper " << row.helper << ", answer " << row.answer);
        // Clears the method defined by the previous row; otherwise the row without a helper would
        // still find one.
        sdk::JavaClass::Reset();
        sdk::JavaPlayer::SetCurrentActivity(row.activity ? std::optional(sdk::JavaPlayer::DefaultActivity()) : std::nullopt);
        sdk::JavaArgs seen;
        if (row.helper) {
            sdk::JavaClass::DefineStatic(Halvane::Brivex::BrivexFunction::kUpdateHelperClass, "installAPK", sdk::JavaKind::Int,
                                         [&](const sdk::JavaArgs& args) {
                                             seen = args;
                                             return sdk::JavaResult(row.answer);
                                         });
        }
        EXPECT_EQ(BrivexUtils::Instance().InstallApk("/sdcard/new.apk"), row.result);
        if (row.activity && row.helper) {
            EXPECT_EQ(seen, (sdk::JavaArgs{std::string("/sdcard/new.apk"), sdk::JavaPlayer::DefaultActivity()}));
        }
    }
    // The last lambda refers to locals of the loop that are gone by now, so it must not stay
    // registered.
    sdk::JavaClass::Reset();
}

}  // namespace
