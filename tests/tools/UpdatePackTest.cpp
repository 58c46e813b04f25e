// kiv-pack update: the site a content server offers, with an archive built from a "*.zip" folder
// that comes out the same on every run, and the refusals of bad versions, codes and folders.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "PackTestUtil.h"
#include "pack/Commands.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps archive bytes unchanged, so two archives can be compared as strings. A file
// that cannot be opened reads as an empty string, which the JSON parser then rejects with an
// exception.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command inside the test process and returns its exit code. What it writes to the normal
// output is dropped, and the error text is handed over only when the caller passes a string for
// it.
int Pack(const std::vector<std::string>& args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    const int code = kivpack::Main(args, out, errors);
    if (err != nullptr) *err = errors.str();
    return code;
}

// Lists names in the order the archive stores them, so comparing the result checks the entry order
// as well as the names. Each name is copied into a string before zip_close, because the pointers
// belong to the open archive. An archive that cannot be opened gives an empty list.
std::vector<std::string> Entries(const fs::path& archive) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (z == nullptr) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_close(z);
    return names;
}

TEST(UpdatePack, BuildsTheSiteOfOneVersion) {
    packtest::TempDir src, out, again;
    packtest::WriteText(src / "demo/greeting.txt", "hello");
    packtest::WriteText(src / "extra.zip/demo/notes.txt", "notes");
    packtest::WriteText(src / "extra.zip/demo/deeper/more.txt", "more");
    packtest::WriteText(src / ".hidden/skip.txt", "no");
    const std::vector<std::string> args = {"update", "--src", src.path().string(), "--out", out.path().string(), "--version", "1.0.1",
                                           "--app-code", "demo"};
    std::string err;
    ASSERT_EQ(Pack(args, &err), 0) << err;

    const fs::path res = out / "res/1.0.1";
    EXPECT_EQ(Read(res / "demo/greeting.txt"), "hello");
    // The folder's own name becomes the archive's name, and entry names start below it. The
    // expected order is by name, "demo/deeper/more.txt" before "demo/notes.txt", although the
    // notes were written first.
    EXPECT_EQ(Entries(res / "extra.zip"), (std::vector<std::string>{"demo/deeper/more.txt", "demo/notes.txt"}));
    EXPECT_FALSE(fs::exists(res / ".hidden"));

    const auto version = nlohmann::json::parse(Read(out / "manifest/demo/version.manifest"));
    EXPECT_EQ(version["version"], "1.0.1");
    // Both names must carry the same bytes, so only one of the two needs its fields checked.
    EXPECT_EQ(Read(out / "manifest/demo/version_v3.manifest"), Read(out / "manifest/demo/version.manifest"));
    const auto project = nlohmann::json::parse(Read(out / "manifest/demo/project_v2.manifest"));
    EXPECT_EQ(Read(out / "manifest/demo/project_v3.manifest"), Read(out / "manifest/demo/project_v2.manifest"));
    EXPECT_EQ(project["packageUrl"], "${SERVER}/res/1.0.1");
    EXPECT_EQ(project["packageUrl_backup"], "${SERVER}/backup/res/1.0.1");
    // This must stop the test on failure, since indexing a const JSON array past its end is
    // undefined. The two assets are the loose text and the archive; the files packed into the
    // archive get no entries of their own.
    ASSERT_EQ(project["assets"].size(), 2u);
    EXPECT_EQ(project["assets"][0]["path"], "demo/greeting.txt");
    // The digest and the size both cover exactly the five bytes of "hello", which was written
    // without a line end.
    EXPECT_EQ(project["assets"][0]["md5"], "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(project["assets"][0]["size"], 5);
    EXPECT_EQ(project["assets"][1]["path"], "extra.zip");
    // The size is that of the finished archive on disk, not the sum of the 5 and 4 bytes packed
    // into it.
    EXPECT_EQ(project["assets"][1]["size"], fs::file_size(res / "extra.zip"));

    // The same sources give the same archive, so a rebuilt site does not make clients fetch again.
    std::vector<std::string> second = args;
    // Index 4 is the value after "--out": "update" is 0, "--src" 1, its folder 2 and "--out" 3.
    // Inserting an argument before it in the list above would shift this position.
    second[4] = again.path().string();
    ASSERT_EQ(Pack(second), 0);
    EXPECT_EQ(Read(again / "res/1.0.1/extra.zip"), Read(res / "extra.zip"));
}

TEST(UpdatePack, WritesTheInGameManifestBesideTheUpdate) {
    packtest::TempDir src, ingame, out;
    packtest::WriteText(src / "demo/greeting.txt", "hello");
    packtest::WriteText(ingame / "demo/extra/story.txt", "a story");
    // A "*.zip" folder deeper in the tree is packed where it stands, and the paths inside it start
    // again at "demo".
    packtest::WriteText(ingame / "demo/extra/pics.zip/demo/extra/p.txt", "p");
    std::string err;
    ASSERT_EQ(Pack({"update", "--src", src.path().string(), "--out", out.path().string(), "--version", "1.0.1", "--app-code", "demo", "--ingame",
                    ingame.path().string()},
                   &err),
              0)
        << err;
    EXPECT_EQ(Read(out / "res/ingame/1.0.1/demo/extra/story.txt"), "a story");
    EXPECT_EQ(Entries(out / "res/ingame/1.0.1/demo/extra/pics.zip"), (std::vector<std::string>{"demo/extra/p.txt"}));
    const auto manifest = nlohmann::json::parse(Read(out / "manifest/demo/ingameupdate.manifest"));
    EXPECT_EQ(manifest["version"], "1.0.1");
    EXPECT_EQ(manifest["packageUrl"], "${SERVER}/res/ingame/1.0.1");
    EXPECT_EQ(manifest["packageUrl_backup"], "${SERVER}/backup/res/ingame/1.0.1");
    ASSERT_EQ(manifest["assets"].size(), 2u);
    // The story comes second because "pics.zip" sorts before "story.txt". Its size of 7 is the
    // length of "a story".
    EXPECT_EQ(manifest["assets"][1]["path"], "demo/extra/story.txt");
    EXPECT_EQ(manifest["assets"][1]["size"], 7);
    // The hot update's own list does not name them.
    const auto project = nlohmann::json::parse(Read(out / "manifest/demo/project_v2.manifest"));
    EXPECT_EQ(project["assets"].size(), 1u);
    // Without the option there is no in-game manifest.
    packtest::TempDir plain;
    // A fresh output folder is needed here, because the first one already holds the in-game
    // manifest from the run above.
    ASSERT_EQ(Pack({"update", "--src", src.path().string(), "--out", plain.path().string(), "--version", "1.0.1", "--app-code", "demo"}), 0);
    EXPECT_FALSE(fs::exists(plain / "manifest/demo/ingameupdate.manifest"));
}

TEST(UpdatePack, RefusesWhatNoClientCouldUse) {
    packtest::TempDir src, out;
    packtest::WriteText(src / "a.txt", "a");
    // Each row gives only the options that follow the shared source and output folders. In these
    // rows a missing option ends with code 2, while an option that is present but has an unusable
    // value ends with code 1.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    } cases[] = {
        {{"--version", "1.0", "--app-code", "demo"}, 1, "three numbers"},
        {{"--version", "1.0.1", "--app-code", "../demo"}, 1, "application code"},
        {{"--version", "1.0.1"}, 2, "required"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"update", "--src", src.path().string(), "--out", out.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(Pack(args, &err), c.code) << c.text;
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
    }
    std::string err;
    // Version and code are acceptable here, so the missing source folder is the only reason left
    // to refuse.
    EXPECT_EQ(Pack({"update", "--src", (src / "none").string(), "--out", out.path().string(), "--version", "1.0.1", "--app-code", "d"}, &err), 1);
    EXPECT_NE(err.find("not a folder"), std::string::npos);
}

}  // namespace
