// kiv-pack's command line and the errors of a build: a bad map or a bad source file stops the
// build with a message naming the problem, and nothing is written.
#include <gtest/gtest.h>

#include <sstream>

#include "PackTestUtil.h"
#include "engine/AssetBundle.h"
#include "pack/BundleBuilder.h"
#include "pack/Commands.h"

namespace {

namespace fs = std::filesystem;

// Result of one command run: the exit code plus everything written to each stream, kept apart
// because the tests care which stream a message went to.
struct PackRun {
    int code;
    std::string out, err;
};

// Runs the command inside the test process, with string streams in place of the console. The
// arguments begin with the command itself, without a program name.
PackRun Pack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = kivpack::Main(args, out, err);
    return {code, out.str(), err.str()};
}

// The source tree has two folders and no map. Each test writes the map it needs, so a build cannot
// succeed by accident on a shared one.
class PackCommand : public packtest::AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        packtest::WriteText(src_ / "a/one.txt", "1");
        packtest::WriteFile(src_ / "a/pic.png", packtest::SmallPng());
        packtest::WriteText(src_ / "b/two.txt", "2");
    }
    // Just the command and its two required options; callers append the rest.
    std::vector<std::string> Args() const { return {"bundles", "--src", src_.path().string(), "--out", out_.path().string()}; }

    packtest::TempDir src_, out_;
};

TEST_F(PackCommand, BuildsFromTheCommandLine) {
    // Not named bundles.json, so the build works only if --map is honoured. The empty assetRoot
    // removes the usual prefix from asset names.
    packtest::WriteText(src_ / "map.json", R"({"assetRoot": "", "bundles": [{"name": "a", "assets": ["a"]},
        {"name": "b", "assets": ["b"], "dependencies": ["a"]}]})");
    auto args = Args();
    args.insert(args.end(), {"--map", (src_ / "map.json").string(), "--manifest", "Main"});
    const PackRun r = Pack(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Folder a holds one.txt and pic.png, hence 2 assets. The manifest line below counts the two
    // bundles of the map and not the manifest's own file.
    EXPECT_NE(r.out.find("a.data  2 assets  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Main.data  manifest of 2 bundles"), std::string::npos) << r.out;
    // b depends on a, but it can be opened and listed without a being loaded.
    auto b = engine::AssetBundle::LoadFromFile((out_ / "b.data").string());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetAllAssetNames(), std::vector<std::string>{"b/two.txt"});  // empty asset root
    EXPECT_TRUE(fs::exists(out_ / "Main.data"));
}

// Three outcomes are told apart: 0 for help, 2 when the command line itself is wrong, and 1 when
// the command line is well formed but the work fails, as with a source folder that cannot be read.
TEST_F(PackCommand, MisuseIsExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;  // in stdout for 0, stderr otherwise
    } cases[] = {
        {{}, 2, "usage: kiv-pack <command>"},
        {{"--help"}, 0, "bundles"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"bundles", "--help"}, 0, "--manifest NAME"},
        {{"bundles", "--src", "x"}, 2, "--src and --out are required"},
        {{"bundles", "--src"}, 2, "--src needs a value"},
        {{"bundles", "--src", "x", "--out", "y", "--zip"}, 2, "unknown option '--zip'"},
        {{"bundles", "--src", "/nonexistent/kiv", "--out", "y"}, 1, "cannot be read"},
    };
    for (const auto& c : cases) {
        const PackRun r = Pack(c.args);
        EXPECT_EQ(r.code, c.code) << c.text;
        // Help belongs on stdout and complaints on stderr, so the code decides which stream is
        // searched. On failure both are printed, to show text that went to the wrong one.
        EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
    }
}

// All the faulty sources lie in one tree, and each map picks the ones it needs. A fault outside
// the listed assets does not disturb a row, so new rows can add files without affecting the
// others.
TEST_F(PackCommand, BadMapsAndSourcesStopTheBuild) {
    const auto wav = packtest::SmallWav();
    // 30 bytes is less than the usual 44-byte WAV header, so the file ends before any sound data.
    packtest::WriteFile(src_ / "bad/noise.wav", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 30));
    packtest::WriteText(src_ / "bad/odd.docx", "?");
    // The picture exists, so the path itself is good. The error arises when a and c are separate
    // bundles and a does not list c as a dependency.
    packtest::WriteText(src_ / "a/use.mat.json", R"({"textures": {"_MainTex": "../c/far.png"}})");
    packtest::WriteFile(src_ / "c/far.png", packtest::SmallPng());
    // The root has a name and only the child lacks one, so the check must go down the tree.
    packtest::WriteText(src_ / "d/bad.prefab.json", R"({"name": "x", "children": [{"nameless": true}]})");
    // Stricter than for materials: the map for this atlas does declare the dependency on a, and
    // the build still refuses a texture from another bundle.
    packtest::WriteText(src_ / "d/atlas.atlas.json", R"({"texture": "../a/pic.png", "sprites": []})");
    // The sprite spans 0 + 3 = 3 columns, more than the small picture has. The picture is packed
    // in the same bundle, so the rectangle is the only thing wrong.
    packtest::WriteText(src_ / "d/big.atlas.json", R"({"texture": "pic.png", "sprites": [{"name": "x", "rect": [0, 0, 3, 1]}]})");
    packtest::WriteFile(src_ / "d/pic.png", packtest::SmallPng());

    struct Case {
        const char* what;
        // Names are compared after ".data" is added, so "a" and "a.data" are one bundle. That is
        // how the self-dependency and the double listing are caught.
        std::string map;
        const char* reason;
    } cases[] = {
        {"not json", "{", "not a JSON object"},
        {"cycle", R"({"bundles": [{"name": "a", "assets": [], "dependencies": ["b"]},
                                  {"name": "b", "assets": [], "dependencies": ["a"]}]})", "cycle"},
        {"self", R"({"bundles": [{"name": "a", "assets": [], "dependencies": ["a.data"]}]})", "depends on itself"},
        {"unknown dependency", R"({"bundles": [{"name": "a", "assets": [], "dependencies": ["zz"]}]})", "unknown bundle 'zz.data'"},
        {"twice", R"({"bundles": [{"name": "a", "assets": []}, {"name": "a.data", "assets": []}]})", "listed twice"},
        {"escaping path", R"({"bundles": [{"name": "a", "assets": ["../etc"]}]})", "relative"},
        {"absolute name", R"({"bundles": [{"name": "/a", "assets": []}]})", "relative"},
        {"missing file", R"({"bundles": [{"name": "a", "assets": ["a/none.txt"]}]})", "does not exist"},
        {"file in two bundles", R"({"bundles": [{"name": "a", "assets": ["a"]}, {"name": "x", "assets": ["a/one.txt"]}]})", "in both"},
        {"unsupported extension", R"({"bundles": [{"name": "a", "assets": ["bad/odd.docx"]}]})", "no supported extension"},
        {"broken wav", R"({"bundles": [{"name": "a", "assets": ["bad/noise.wav"]}]})", "WAV"},
        {"texture of an unrelated bundle", R"({"bundles": [{"name": "a", "assets": ["a"]}, {"name": "c", "assets": ["c"]}]})",
         "does not depend on"},
        {"broken prefab", R"({"bundles": [{"name": "d", "assets": ["d/bad.prefab.json"]}]})", "without a name"},
        {"atlas texture elsewhere", R"({"bundles": [{"name": "a", "assets": ["a/pic.png"]}, {"name": "d", "assets": ["d/atlas.atlas.json"], "dependencies": ["a"]}]})",
         "its own bundle"},
        {"sprite outside its texture", R"({"bundles": [{"name": "d", "assets": ["d/big.atlas.json", "d/pic.png"]}]})", "outside"},
    };
    for (const auto& c : cases) {
        // Overwrites the default map file, which the build reads because no map path is passed
        // below.
        packtest::WriteText(src_ / "bundles.json", c.map);
        const auto result = kivpack::BuildBundles({src_.path(), out_.path(), std::nullopt, "m"});
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        // The output folder is shared by all rows, so a file left by one failed build would make
        // the later rows fail as well; look at the first failing row.
        EXPECT_TRUE(fs::is_empty(out_.path())) << c.what;
    }
}

}  // namespace
