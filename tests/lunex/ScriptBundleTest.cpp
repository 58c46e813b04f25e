// Script packs: the writer's record format, `kiv-pack scripts`, and a state started from the
// runtime's own scripts packed into a bundle.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "lunex/TestBindings.h"
#include "pack/Commands.h"
#include "pack/ScriptPack.h"

namespace {

namespace fs = std::filesystem;
using lunex_test::Contains;

// Reads scripts out of the packs of registered bundles, keyed by bundle and file name.
class PackLoader : public lunex::LuaFileLoader {
public:
    // Matches on the file name alone and drops the folder, so a request for "ui/main" looks for
    // "main.lua.bytes". The first match in the search order wins, and no match gives nullopt.
    std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& name) override {
        std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        if (!file.ends_with(".lua")) file += ".lua";
        file += ".bytes";
        for (const auto& [bundleName, bundle] : SearchBundles()) {
            if (!bundle) continue;
            for (const auto& asset : bundle->LoadAllAssets(&engine::TextAsset::StaticType())) {
                const auto& bytes = asset.As<engine::TextAsset>()->GetBytes();
                std::size_t pos = 0;
                // Walks the records from front to back: path length in two bytes, path, data size
                // in four bytes, data. There is no index, so reaching a record means stepping over
                // those before it.
                while (pos + 2 <= bytes.size()) {
                    // The path length is stored low byte first: the bytes 13, 0 mean 13.
                    std::size_t n = bytes[pos] | (bytes[pos + 1] << 8);
                    std::string path(bytes.begin() + pos + 2, bytes.begin() + pos + 2 + n);
                    pos += 2 + n;
                    // The data size, unlike the path length, is stored high byte first: 0, 0, 0, 3
                    // means 3. The top byte is widened before the shift because a value of 128 or
                    // more shifted by 24 would not fit an int.
                    std::size_t size = (std::size_t(bytes[pos]) << 24) | (bytes[pos + 1] << 16) | (bytes[pos + 2] << 8) | bytes[pos + 3];
                    pos += 4;
                    // For a path without a slash, rfind gives npos and adding 1 wraps to 0, so the
                    // whole path is compared.
                    if (path.substr(path.rfind('/') + 1) == file) {
                        return std::vector<std::uint8_t>(bytes.begin() + pos, bytes.begin() + pos + size);
                    }
                    pos += size;
                }
            }
        }
        return std::nullopt;
    }
};

class ScriptBundleTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folders.
    // Removing the folder first clears what an aborted run with the same id may have left.
    ScriptBundleTest() : dir(fs::temp_directory_path() / ("lunex-pack-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ScriptBundleTest() override { fs::remove_all(dir); }
    // Creates the parent folders first, since ofstream does not. The stream is a temporary, so the
    // file is closed before the next statement reads it.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // Calls the subcommand directly and returns its exit code. Error output is handed back on
    // request, and normal output is dropped.
    int Run(std::vector<std::string> args, std::string* errText = nullptr) {
        std::ostringstream out, err;
        int code = kivpack::RunScripts(args, out, err);
        if (errText != nullptr) *errText = err.str();
        return code;
    }
    fs::path dir;
};

TEST_F(ScriptBundleTest, RecordFormat) {
    std::vector<std::uint8_t> pack;
    std::string error;
    ASSERT_TRUE(kivpack::AppendScriptRecord(pack, "a/b.lua.bytes", {'x', 'y', 'z'}, error));
    // "a/b.lua.bytes" is 13 characters long, so the record starts with 13, 0.
    std::vector<std::uint8_t> expect = {13, 0};
    for (char c : std::string("a/b.lua.bytes")) expect.push_back(static_cast<std::uint8_t>(c));
    // The size 3 in four bytes, high byte first, followed by the three data bytes.
    for (int b : {0, 0, 0, 3, int('x'), int('y'), int('z')}) expect.push_back(static_cast<std::uint8_t>(b));
    EXPECT_EQ(pack, expect);
    EXPECT_FALSE(kivpack::AppendScriptRecord(pack, "", {}, error));
    // 40000 would fit an unsigned two-byte length, but the writer's limit is 32767, the largest
    // signed 16-bit value.
    EXPECT_FALSE(kivpack::AppendScriptRecord(pack, std::string(40000, 'p'), {}, error));
    EXPECT_TRUE(Contains(error, "longer than 32767"));
}

TEST_F(ScriptBundleTest, StateStartsFromThePackedRuntimeScripts) {
    fs::path bundleFile = dir / "out" / "lunex.data";
    std::ostringstream out, err;
    // Goes through the tool's main entry, so the choice of the `scripts` subcommand is tested
    // along with the packing.
    ASSERT_EQ(kivpack::Main({"scripts", "--src", lunex_test::RuntimeScriptFolder(), "--out", bundleFile.string(),
                             "--name", "lunex"},
                            out, err),
              0)
        << err.str();
    engine::Ref<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(bundleFile.string());
    ASSERT_TRUE(bundle);
    // The state below is never handed this loader and has to find it process-wide. The loader and
    // its bundle must therefore be in place before Start runs the runtime scripts.
    PackLoader loader;
    loader.SetBundleMode(true);
    loader.AddSearchBundle("lunex", bundle);
    lunex::LuaState L;
    L.Start();
    // The magnitude is the square root of 1 + 4 + 4, exactly 3, so comparing with == is fine here.
    L.DoString("v = Vector3.New(1, 2, 2) assert(v.magnitude == 3) assert(UpdateBeat ~= nil)");
    bundle->Unload(true);
}

TEST_F(ScriptBundleTest, RefusesWhatReadersCannotTellApart) {
    Write("scripts/ui/main.lua", "return 1");
    Write("scripts/battle/main.lua", "return 2");
    std::string err;
    // Readers look scripts up by file name alone, so the two main.lua files would be
    // indistinguishable once packed. The command refuses the whole job and leaves no output file.
    EXPECT_EQ(Run({"--src", (dir / "scripts").string(), "--out", (dir / "x.data").string()}, &err), 1);
    EXPECT_TRUE(Contains(err, "two scripts named main.lua in bundle scripts: battle/main.lua and ui/main.lua")) << err;
    EXPECT_FALSE(fs::exists(dir / "x.data"));
    // Leaving out --out gives exit code 2, while the other refusals in this test give 1.
    EXPECT_EQ(Run({"--src", (dir / "scripts").string()}, &err), 2);
    EXPECT_EQ(Run({"--src", (dir / "scripts").string(), "--out", "y", "--bits", "16"}, &err), 1);
    EXPECT_TRUE(Contains(err, "--bits must be 64 or 32"));
    EXPECT_EQ(Run({"--src", (dir / "none").string(), "--out", "y"}, &err), 1);
}

}  // namespace
