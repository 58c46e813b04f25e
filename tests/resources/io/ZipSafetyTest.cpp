// Extraction against a hostile target folder and names the archive stores in a local code page.
#include <gtest/gtest.h>

#include <zip.h>

#include "resources/ResTestSupport.h"
#include "resources/ZipUtil.h"
#include "resources/io/ZipTestSupport.h"

namespace {

using Framework::UnzipStatus;
using Framework::ZipUtil;
using restest::ZipEntry;
namespace fs = std::filesystem;

class ZipSafetyTest : public restest::ResourceTest {
protected:
    fs::path Archive(const std::vector<ZipEntry>& entries, const std::string& name) {
        const fs::path path = dir / "zips" / name;
        restest::MakeZip(path, entries);
        return path;
    }
    std::string Read(const fs::path& p) {
        const auto b = restest::ReadBytes(p);
        return {b.begin(), b.end()};
    }
    std::vector<std::string> names{"stale"};
};

TEST_F(ZipSafetyTest, AnEmptyOrRootTargetFolderIsRefused) {
    const auto archive = Archive({{"zip-safety-probe.txt", "x"}}, "root.zip");
    for (const std::string folder : {"", "/", "\\", "//"}) {
        SCOPED_TRACE(folder);
        log->Clear();
        EXPECT_EQ(ZipUtil::UnZip(archive.string(), folder, names), UnzipStatus::Exception);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(log->Errors("no target folder"), 1);
    }
    EXPECT_FALSE(fs::exists("/zip-safety-probe.txt"));
}

// A link already inside the target, to a folder or in a file's place, is never written through.
TEST_F(ZipSafetyTest, SymbolicLinksInTheTargetAreNotFollowed) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    restest::WriteText(outside / "victim.txt", "keep");

    struct Case {
        const char* link;
        fs::path to;
        const char* entry;
    };
    const Case cases[] = {
        {"linked", outside, "linked/new.txt"},               // a linked folder
        {"deep/linked", outside, "deep/linked/sub/new.txt"},  // deeper, with folders still to make
        {"file.txt", outside / "victim.txt", "file.txt"},     // a link where the file goes
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        log->Clear();
        const fs::path target = dir / ("box" + std::to_string(n));
        fs::create_directories((target / c.link).parent_path());
        fs::create_symlink(c.to, target / c.link);
        const auto archive = Archive({{c.entry, "payload"}}, "link" + std::to_string(n++) + ".zip");
        EXPECT_EQ(ZipUtil::UnZip(archive.string(), target.string(), names), UnzipStatus::Exception);
        EXPECT_EQ(log->Errors("symbolic link"), 1);
        EXPECT_EQ(Read(outside / "victim.txt"), "keep");
        EXPECT_FALSE(fs::exists(outside / "new.txt"));
        EXPECT_FALSE(fs::exists(outside / "sub"));
    }

    // The target folder itself may be reached through a link (the caller chose it).
    const fs::path real = dir / "real";
    fs::create_directories(real);
    fs::create_symlink(real, dir / "alias");
    names = {};
    ASSERT_EQ(ZipUtil::UnZip(Archive({{"a/b.txt", "fine"}}, "alias.zip").string(), (dir / "alias").string(), names),
              UnzipStatus::Success);
    EXPECT_EQ(Read(real / "a/b.txt"), "fine");
}

// A name without the UTF-8 flag keeps its bytes: "中文.txt" as GBK stays those bytes on disk and
// in the names reported, while a UTF-8 name stays UTF-8.
TEST_F(ZipSafetyTest, NamesAreWrittenAsTheArchiveStoresTheirBytes) {
    const std::string gbk = "\xD6\xD0\xCE\xC4.txt";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";
    const fs::path path = dir / "zips/gbk.zip";
    fs::create_directories(path.parent_path());
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(archive, nullptr);
    const std::string content = "gbk";
    const std::string content2 = "utf8";
    ASSERT_GE(zip_file_add(archive, gbk.c_str(), zip_source_buffer(archive, content.data(), content.size(), 0),
                           ZIP_FL_ENC_RAW),
              0);
    ASSERT_GE(zip_file_add(archive, utf8.c_str(), zip_source_buffer(archive, content2.data(), content2.size(), 0),
                           ZIP_FL_ENC_UTF_8),
              0);
    ASSERT_EQ(zip_close(archive), 0);

    const fs::path out = dir / "out";
    ASSERT_EQ(ZipUtil::UnZip(path.string(), out.string(), names), UnzipStatus::Success);
    EXPECT_EQ(names, (std::vector<std::string>{gbk, utf8}));
    EXPECT_EQ(Read(out / gbk), "gbk");
    EXPECT_EQ(Read(out / utf8), "utf8");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 2);
}

}  // namespace
