// Path roots, resolution per load mode, the remote-root safety rule and the file helpers, on real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ResTestSupport.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"

namespace {

using Framework::FileUtils;
using Framework::ResourceLoadMode;
namespace fs = std::filesystem;

// Exercises the path roots, the resolution of a resource path to a URL and the file helpers,
// against real files. The roots and the OBB index are static state of FileUtils, so tests that try
// many settings call ResetForTesting and then Init before each one. Resolution is checked by
// placing files under the local root and comparing whole URLs; the helpers are judged by what is
// on disk afterwards and by counts of logged messages. Some failures throw and others are logged,
// and the tests pin down which.
class FileUtilsTest : public restest::ResourceTest {
protected:
    // Asks for the root at each call, so it stays right after a reset and a new Init within one
    // test.
    std::string Local() { return FileUtils::LocalResRootPath(); }
};

TEST_F(FileUtilsTest, InitSetsTheRootsFromTheApplicationFolders) {
    const std::string app = dir.str() + "/app";
    const std::string persistent = dir.str() + "/persistent";
    EXPECT_EQ(FileUtils::StreamingAssetsPath(), app + "!/assets/");
    EXPECT_EQ(FileUtils::PackageResRootPath(), app + "!/assets/Android/");
    EXPECT_EQ(FileUtils::LocalResRootPath(), persistent + "/StreamingAssets/Android/");
    EXPECT_EQ(FileUtils::LocalTempResRootPath(), persistent + "/StreamingAssets/Android/Temp/");
    EXPECT_EQ(FileUtils::LocalTempResRootPath2(), persistent + "/StreamingAssets/Android/Temp2/");
    EXPECT_EQ(FileUtils::FILE_SYMBOL(), "jar:file://");
    EXPECT_EQ(FileUtils::OUTER_FILE_SYMBOL(), "file://");
    EXPECT_FALSE(FileUtils::RemoteResRootPath().has_value());
    // A second Init must not build on the first result, for example by adding Android/ twice.
    FileUtils::Init();
    EXPECT_EQ(FileUtils::PackageResRootPath(), app + "!/assets/Android/");
}

// Stands in for the index of files copied out of the OBB. It knows a single path, and the finished
// flag is separate from it, as the resolver asks for both through the interface.
struct FakeObbCopy : Framework::IObbCopyIndex {
    bool finished = false;
    std::string copied;
    bool IsProcessFinish() const override { return finished; }
    bool IsPersistentObbFile(const std::string& path) const override { return path == copied; }
};

TEST_F(FileUtilsTest, FullPathForFileFollowsTheLoadMode) {
    // One case of the table: the state to set up, the path to resolve and the URL it must give.
    struct Row {
        ResourceLoadMode mode;
        std::string hotFile;     // placed under LocalResRootPath first ("" for none)
        std::string remoteRoot;  // given to SetRemoteResRootPath ("" for none)
        bool obbCopied;          // the OBB copy finished and holds ui/login.data
        std::string resPath;
        int type;
        std::string expected;  // {pkg} and {local} stand for the two URL roots
    };
    const std::vector<Row> rows = {
        {ResourceLoadMode::Direct, "", "", false, "ui/login", 0, "Assets/GameAssets/ui/login"},
        {ResourceLoadMode::Direct, "", "", false, "cfg/a.txt", 2, "Assets/GameAssets/cfg/a.txt"},
        {ResourceLoadMode::AssetBundle, "", "", false, "ui/login", 0, "{pkg}ui/login.data"},
        {ResourceLoadMode::AssetBundle, "ui/login.data", "", false, "ui/login", 0, "{local}ui/login.data"},
        {ResourceLoadMode::AssetBundle, "ui/login.data", "", false, "ui/login.data", 0, "{local}ui/login.data"},
        {ResourceLoadMode::AssetBundle, "ui/other.data", "", false, "ui/login", 0, "{pkg}ui/login.data"},
        {ResourceLoadMode::AssetBundle, "", "", false, "cfg/a.txt", 2, "{pkg}cfg/a.txt"},
        {ResourceLoadMode::AssetBundle, "cfg/a.txt", "", false, "cfg/a.txt", 2, "{local}cfg/a.txt"},
        {ResourceLoadMode::AssetBundle, "", "", true, "ui/login", 0, "{local}ui/login.data"},
        {ResourceLoadMode::RemoteAssetBundle, "", "https://cdn.example.com/res", false, "ui/login", 0,
         "https://cdn.example.com/res/Android/ui/login.data"},
        {ResourceLoadMode::RemoteAssetBundle, "ui/login.data", "https://cdn.example.com/res/", false, "ui/login", 0,
         "https://cdn.example.com/res/Android/ui/login.data"},
        {ResourceLoadMode::RemoteAssetBundle, "", "http://127.0.0.1:8080", false, "cfg/a.txt", 2,
         "http://127.0.0.1:8080/Android/cfg/a.txt"},
        {ResourceLoadMode::RemoteAssetBundle, "", "/srv/res", false, "ui/login", 0, "file:///srv/res/Android/ui/login.data"},
        {ResourceLoadMode::RemoteAssetBundle, "", "/srv/res/", false, "ui/login", 0, "file:///srv/res/Android/ui/login.data"},
        {ResourceLoadMode::RemoteAssetBundle, "", "file:///srv/res", false, "ui/login", 0,
         "file:///srv/res/Android/ui/login.data"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.resPath + " mode " + std::to_string(static_cast<int>(row.mode)) + " hot '" + row.hotFile +
                     "' root '" + row.remoteRoot + "'");
        // Settings and files of the previous row would change the result of this one, so the
        // static state is rebuilt and the local folder emptied. Init has to come before Local() is
        // used, since it sets that root.
        FileUtils::ResetForTesting();
        FileUtils::Init();
        fs::remove_all(Local());
        SetMode(row.mode);
        if (!row.hotFile.empty()) restest::WriteText(Local() + row.hotFile, "x");
        if (!row.remoteRoot.empty()) {
            ASSERT_TRUE(FileUtils::SetRemoteResRootPath(row.remoteRoot));
        }
        // Each row installs its own index, which replaces the one from the row before. Without a
        // copy it reports unfinished and holds an empty name.
        auto obb = std::make_shared<FakeObbCopy>();
        obb->finished = row.obbCopied;
        obb->copied = row.obbCopied ? "ui/login.data" : "";
        FileUtils::SetObbCopyIndex(obb);
        std::string expected = row.expected;
        if (expected.rfind("{pkg}", 0) == 0) expected = "jar:file://" + FileUtils::PackageResRootPath() + expected.substr(5);
        if (expected.rfind("{local}", 0) == 0) expected = "file://" + Local() + expected.substr(7);
        EXPECT_EQ(FileUtils::FullPathForFile(row.resPath, row.type), expected);
    }
}

TEST_F(FileUtilsTest, HotUpdatedFileIsPreferredFromTheNextLoadOn) {
    const std::string pkg = "jar:file://" + FileUtils::PackageResRootPath() + "ui/login.data";
    EXPECT_EQ(FileUtils::FullPathForFile("ui/login"), pkg);
    // The same path is resolved before and after the file appears, and again once it is removed,
    // so the answer must come from the disk at each call and not from a remembered result.
    restest::WriteText(Local() + "ui/login.data", "x");
    EXPECT_EQ(FileUtils::FullPathForFile("ui/login"), "file://" + Local() + "ui/login.data");
    fs::remove(Local() + "ui/login.data");
    EXPECT_EQ(FileUtils::FullPathForFile("ui/login"), pkg);
    // A folder of that name is no copy of the file.
    fs::create_directories(Local() + "ui/login.data");
    EXPECT_EQ(FileUtils::FullPathForFile("ui/login"), pkg);
}

TEST_F(FileUtilsTest, RemoteModeWithoutARootResolvesToNothing) {
    SetMode(ResourceLoadMode::RemoteAssetBundle);
    // An empty string is the sign of failure here; nothing is thrown, and no fallback to the
    // package takes place.
    EXPECT_EQ(FileUtils::FullPathForFile("ui/login"), "");
    EXPECT_EQ(log->Errors("no remote resource root"), 1);
}

// Only roots that keep fetched scripts and assets authentic are taken.
TEST_F(FileUtilsTest, RemoteRootMustBeHttpsLocalOrLoopbackHttp) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"https://cdn.example.com", true},
        {"HTTPS://cdn.example.com/res", true},
        {"https://user@cdn.example.com:8443/res", true},
        {"http://127.0.0.1:8080/res", true},
        {"http://127.1.2.3", true},
        {"http://localhost/res", true},
        {"http://[::1]:9000/res", true},
        {"file:///srv/res", true},
        {"/srv/res", true},
        {"res", true},
        {"http://cdn.example.com/res", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://localhost.evil.example/", false},
        {"http://127.0.0.256/", false},
        {"http://[::2]/", false},
        {"https:///res", false},
        {"ftp://files.example.com/res", false},
        {"httpx://cdn.example.com", false},
        {"jar:file:///x.apk!/assets", false},
        {"", false},
    };
    for (const auto& [root, allowed] : rows) {
        SCOPED_TRACE(root);
        FileUtils::ResetForTesting();
        FileUtils::Init();
        // A known root goes in first, so that a refusal can be seen to leave it in place. The log
        // is cleared after that, so the counts below belong to the row's own root.
        ASSERT_TRUE(FileUtils::SetRemoteResRootPath("https://kept.example.com"));
        log->Clear();
        EXPECT_EQ(FileUtils::IsAllowedRemoteRoot(root), allowed);
        EXPECT_EQ(FileUtils::SetRemoteResRootPath(root), allowed);
        if (allowed) {
            EXPECT_EQ(log->Errors(), 0);
        } else {
            EXPECT_EQ(*FileUtils::RemoteResRootPath(), "https://kept.example.com/Android/");
            EXPECT_EQ(log->Errors("SetRemoteResRootPath refused"), 1);
        }
        // The script property is held to the same rule.
        EXPECT_EQ(FileUtils::AssignRemoteResRootPath(root), allowed);
    }
    // No value clears the root and counts as success, unlike the empty string, which is refused
    // above.
    EXPECT_TRUE(FileUtils::AssignRemoteResRootPath(std::nullopt));
    EXPECT_FALSE(FileUtils::RemoteResRootPath().has_value());
}

TEST_F(FileUtilsTest, NamesAndExtensions) {
    // The added prefix is lower case, but the given path keeps its case: "Login" stays as it is.
    EXPECT_EQ(FileUtils::GetAssetNameInBundle("ui/Login/bg.png"), "assets/gameassets/ui/Login/bg.png");
    EXPECT_EQ(FileUtils::UnifyPath("a\\b\\c/d"), "a/b/c/d");
    // The extension runs from the last dot to the end, even across a slash: "a.b/c" gives ".b/c",
    // and "x.tar.gz" gives just ".gz". Without a dot it is empty.
    const std::vector<std::pair<std::string, std::string>> ext = {
        {"a.b/c", ".b/c"}, {"ui/bg.png", ".png"}, {"noext", ""}, {"x.tar.gz", ".gz"}, {"dir/", ""}};
    for (const auto& [file, want] : ext) EXPECT_EQ(FileUtils::GetFileExtention(file), want) << file;

    // The extension is matched without regard to case, as BG.PNG and hero.FBX show. An extension
    // with no known type gives null, which callers have to expect: .json and .asset are such
    // cases.
    const std::vector<std::pair<std::string, const engine::TypeInfo*>> types = {
        {"ui/BG.PNG", &engine::Texture2D::StaticType()},
        {"fx/glow.tga", &engine::Texture2D::StaticType()},
        {"fx/sky.exr", &engine::Texture2D::StaticType()},
        {"ui/panel.prefab", &engine::Prefab::StaticType()},
        {"chars/hero.FBX", &engine::Prefab::StaticType()},
        {"fx/glow.mat", &engine::Material::StaticType()},
        {"cfg/a.txt", &engine::TextAsset::StaticType()},
        {"cfg/b.xml", &engine::TextAsset::StaticType()},
        {"cfg/c.json", nullptr},
        {"skelta/hero_skeletondata.asset", nullptr},
        {"noext", nullptr},
    };
    for (const auto& [file, want] : types) EXPECT_EQ(FileUtils::GetAssetTypeByExtension(file), want) << file;
}

TEST_F(FileUtilsTest, LocalNewFlags) {
    auto& fu = FileUtils::Instance();
    EXPECT_FALSE(fu.IsLocalNew("ui/a"));
    fu.SetLocalNew("ui/a");
    EXPECT_TRUE(fu.IsLocalNew("ui/a"));
    // Names are compared exactly, so the flag for "ui/a" does not cover "ui/A".
    EXPECT_FALSE(fu.IsLocalNew("ui/A"));
}

TEST_F(FileUtilsTest, WriteFileReplacesOrAppends) {
    const std::string file = dir.str() + "/out/sub/data.bin";
    // The folders out/sub don't exist yet; the write creates them.
    FileUtils::WriteFile(std::string(10, 'x'), file);
    EXPECT_EQ(FileUtils::GetFileLength(file), 10);
    const std::vector<std::uint8_t> three = {1, 2, 3};
    // Replacing shortens the file from 10 bytes to 3, with no old tail left. The append that
    // follows then makes 3 + 10 = 13.
    FileUtils::WriteFile(three, file);
    EXPECT_EQ(restest::ReadBytes(file), three);
    FileUtils::WriteFile(std::string(10, 'y'), file, true);
    EXPECT_EQ(FileUtils::GetFileLength(file), 13);
    // Appending to a file that doesn't exist creates it, along with its folder.
    FileUtils::WriteFile(std::string("tail"), dir.str() + "/fresh/append.txt", true);
    EXPECT_EQ(FileUtils::GetFileLength(dir.str() + "/fresh/append.txt"), 4);
    // Nothing but the two files is left behind.
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(FileUtilsTest, FailedWriteLeavesNoPartialFile) {
    // The target is a folder: the write cannot be put in place.
    const std::string target = dir.str() + "/out/taken";
    // The inner folder gives the target some content, so the check after the failed write can show
    // that it survived.
    fs::create_directories(target + "/inner");
    EXPECT_THROW(FileUtils::WriteFile(std::string("data"), target), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(target + "/inner"));
    // A temporary file is written beside its target, so one left over would be listed here as a
    // second name.
    for (const auto& e : fs::directory_iterator(dir.str() + "/out")) EXPECT_EQ(e.path().filename(), "taken");
    // A path with no folder part is rejected as a bad argument, a different exception from the one
    // for a failed write.
    EXPECT_THROW(FileUtils::WriteFile(std::string("data"), "nofolder.txt"), std::invalid_argument);
}

// A write killed half-way leaves its temporary file; the next write of that file clears the ones
// of earlier processes, and leaves other files (and this process's own) alone.
TEST_F(FileUtilsTest, StaleTemporariesOfAnInterruptedWriteAreCleared) {
    const std::string target = dir.str() + "/out/save.dat";
    // A temporary is named after its target, then ".tmp-", the process id and a number. The id is
    // what sets this process's files apart from those of others.
    const std::string own = target + ".tmp-" + std::to_string(::getpid()) + "-999";
    const std::vector<std::string> stale = {target + ".tmp-1-0", target + ".tmp-4194304-17"};
    // Each name misses the rule for a different reason: the first has this process's id, the
    // second has no id and number after ".tmp-", and the third belongs to another target.
    const std::vector<std::string> kept = {own, target + ".tmp-notes", dir.str() + "/out/other.dat.tmp-1-0"};
    for (const auto& f : stale) restest::WriteText(f, "half");
    for (const auto& f : kept) restest::WriteText(f, "keep");
    FileUtils::WriteFile(std::string("whole"), target);
    EXPECT_EQ(restest::ReadBytes(target), restest::Bytes("whole"));
    for (const auto& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(FileUtilsTest, FolderHelpers) {
    const std::string base = dir.str() + "/h";
    // A bare name has no folder to create, and the helper must not create the file itself.
    FileUtils::CheckDirExistsForFile("bare-name.txt");
    EXPECT_FALSE(fs::exists("bare-name.txt"));
    FileUtils::CheckDirExistsForFile(base + "/a/b/file.txt");
    EXPECT_TRUE(fs::is_directory(base + "/a/b"));
    FileUtils::CheckDirExists(base + "/c/d");
    EXPECT_TRUE(fs::is_directory(base + "/c/d"));

    // A missing file has length 0, so the length alone can't tell it from an empty one.
    EXPECT_EQ(FileUtils::GetFileLength(base + "/missing"), 0);
    FileUtils::DeleteFile(base + "/missing");
    restest::WriteText(base + "/a/b/file.txt", "12345");
    EXPECT_EQ(FileUtils::GetFileLength(base + "/a/b/file.txt"), 5);
    FileUtils::DeleteFile(base + "/a/b/file.txt");
    EXPECT_FALSE(fs::exists(base + "/a/b/file.txt"));
    // A failing delete (a non-empty folder given as a file) is logged, not raised.
    restest::WriteText(base + "/c/d/keep.txt", "k");
    FileUtils::DeleteFile(base + "/c/d");
    EXPECT_TRUE(fs::exists(base + "/c/d/keep.txt"));
    // The count of one also shows that deleting the missing file earlier logged no such error.
    EXPECT_EQ(log->Errors("DeleteFile"), 1);

    // A missing folder is no error. An existing one goes with its contents, here d/keep.txt, which
    // DeleteFile could not do.
    FileUtils::DeleteDir(base + "/missing");
    FileUtils::DeleteDir(base + "/c");
    EXPECT_FALSE(fs::exists(base + "/c"));
}

TEST_F(FileUtilsTest, CopyDirectoryCopiesTheTreeAndNeverOverwrites) {
    const std::string src = dir.str() + "/src", dst = dir.str() + "/dst";
    restest::WriteText(src + "/a.txt", "a");
    restest::WriteText(src + "/sub/b.txt", "b");
    restest::WriteText(src + "/sub/deeper/c.txt", "c");
    FileUtils::CopyDirectory(src, dst);
    EXPECT_EQ(restest::ReadBytes(dst + "/a.txt"), restest::Bytes("a"));
    EXPECT_EQ(restest::ReadBytes(dst + "/sub/deeper/c.txt"), restest::Bytes("c"));
    // The copy is changed first, so that an overwrite by the second run would show.
    restest::WriteText(dst + "/sub/b.txt", "changed");
    EXPECT_THROW(FileUtils::CopyDirectory(src, dst), fs::filesystem_error);
    EXPECT_EQ(restest::ReadBytes(dst + "/sub/b.txt"), restest::Bytes("changed"));
    EXPECT_THROW(FileUtils::CopyDirectory(dir.str() + "/nosuch", dir.str() + "/dst2"), fs::filesystem_error);
}

TEST_F(FileUtilsTest, DeleteDirectoryKeepsIgnoredFiles) {
    const std::string root = dir.str() + "/res";
    for (const char* f : {"a.data", "ui/b.data", "language/cn/audioout/v1.bank", "language/cn/audioout/v2.bank",
                          "ingame/manifest.json", "Temp/part.zip"}) {
        restest::WriteText(root + "/" + f, "x");
    }
    // The folder is given relative to the root and with backslashes, so separators must be made
    // alike before comparing. The ignored file, by contrast, is given with its full path.
    const std::vector<std::string> ignoreDirs = {"language\\cn\\audioout"};
    const std::vector<std::string> ignoreFiles = {root + "/ingame/manifest.json"};
    // With false as the second argument, the emptied folders stay, as the checks on ui and Temp
    // show.
    FileUtils::DeleteDirectory(root, false, &ignoreDirs, &ignoreFiles);
    EXPECT_TRUE(fs::exists(root + "/language/cn/audioout/v1.bank"));
    EXPECT_TRUE(fs::exists(root + "/language/cn/audioout/v2.bank"));
    EXPECT_TRUE(fs::exists(root + "/ingame/manifest.json"));
    EXPECT_FALSE(fs::exists(root + "/a.data"));
    EXPECT_FALSE(fs::exists(root + "/ui/b.data"));
    EXPECT_FALSE(fs::exists(root + "/Temp/part.zip"));
    EXPECT_TRUE(fs::is_directory(root + "/ui"));
    EXPECT_TRUE(fs::is_directory(root + "/Temp"));
    // One warning for each file kept: the two banks through their folder, and the manifest through
    // the file list.
    EXPECT_EQ(log->Warnings("file is in [ignoreDir], keeps====="), 2);
    EXPECT_EQ(log->Warnings("file is in [ignoreFiles], keeps====="), 1);

    // With the default arguments nothing is spared: the files kept above go too, and so does the
    // root folder.
    FileUtils::DeleteDirectory(root);
    EXPECT_FALSE(fs::exists(root));
    FileUtils::DeleteDirectory(root);  // gone already: nothing
}

}  // namespace
