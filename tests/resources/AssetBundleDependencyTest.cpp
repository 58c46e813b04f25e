// The bundle manifest over a fixture set built by the packer: dependencies, counts, hashes, and
// what a second or a failed manifest load does.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ResTestSupport.h"

namespace {

using Framework::AssetBundleDependency;
using Framework::Resource;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class BundleManifestTest : public restest::ResourceTest {
protected:
    // Builds the bundles of `map` from a small source tree into <out>/Android; returns the result.
    kivpack::BuildResult Build(const std::string& out, const std::string& map) {
        // Each output name gets its own source tree, so a second build in one test does not
        // overwrite the first one's map.
        const fs::path src = dir / ("src-" + out);
        for (const char* f : {"fx/common/glow.txt", "ui/shared/frame.txt", "ui/login/panel.txt", "ui/datamap/panel.txt",
                              "ui/map/grid.txt", "audio/bgm.txt"}) {
            restest::WriteText(src / f, std::string("content of ") + f);
        }
        restest::WriteText(src / "bundles.json", map);
        return restest::PackBundles(src, dir / out / "Android");
    }
    // Builds the state of a finished load by hand: the resource gets its path, the bundle opened
    // from the built manifest file and the done flag, and no loader takes part.
    std::shared_ptr<Resource> LoadManifestResource(const kivpack::BuildResult& built) {
        auto res = Resource::New();
        res->SetRealPath("Android");
        res->SetAssetBundle(engine::AssetBundle::LoadFromFile(built.manifestFile.string()));
        res->SetIsDone(true);
        return res;
    }

    // Three bundles list fx/common themselves: ui/shared, ui/login and ui/.datamap/panel. ui/map
    // reaches it only through ui/.datamap/panel. The folder .datamap begins with the letters of
    // the .data extension, which catches a removal of that text inside a name.
    static constexpr const char* kMap = R"({"bundles": [
        {"name": "fx/common", "assets": ["fx/common"]},
        {"name": "ui/shared", "assets": ["ui/shared"], "dependencies": ["fx/common"]},
        {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["ui/shared", "fx/common"]},
        {"name": "ui/.datamap/panel", "assets": ["ui/datamap"], "dependencies": ["fx/common"]},
        {"name": "ui/map", "assets": ["ui/map"], "dependencies": ["ui/.datamap/panel"]},
        {"name": "audio/bgm", "assets": ["audio"]}]})";
    AssetBundleDependency& dep = AssetBundleDependency::Instance();
};

TEST_F(BundleManifestTest, BundleFileNames) {
    // The extension is added unless the path already ends with it; another dot in the name, as in
    // ui/main.panel, does not count as one.
    EXPECT_EQ(AssetBundleDependency::GetAssetBundleNameByAssetPath("ui/login"), "ui/login.data");
    EXPECT_EQ(AssetBundleDependency::GetAssetBundleNameByAssetPath("ui/login.data"), "ui/login.data");
    EXPECT_EQ(AssetBundleDependency::GetAssetBundleNameByAssetPath("ui/main.panel"), "ui/main.panel.data");
}

TEST_F(BundleManifestTest, NothingIsKnownBeforeTheManifest) {
    EXPECT_FALSE(dep.MainManifest());
    // Without a manifest there is no value at all, while a loaded manifest answers an unknown
    // bundle with an empty list.
    EXPECT_FALSE(dep.GetDirectDependencies("ui/login").has_value());
    EXPECT_FALSE(dep.GetAllDependencies("ui/login").has_value());
    EXPECT_EQ(dep.GetReferencedCount("fx/common"), 0);
    // The hash starts valid so that the failed lookup can be seen to clear it.
    engine::Hash128 hash = engine::Hash128::Parse("0123456789abcdef0123456789abcdef").value();
    EXPECT_FALSE(dep.GetAssetBundleHash128("fx/common.data", hash));
    EXPECT_FALSE(hash.IsValid());
    EXPECT_EQ(dep.GetAssetBundleHash("fx/common.data"), "");
}

TEST_F(BundleManifestTest, AnswersDependenciesCountsAndHashesOfTheBuild) {
    const auto built = Build("out", kMap);
    auto res = LoadManifestResource(built);
    dep.InitMainManifest(res);
    ASSERT_TRUE(dep.MainManifest());
    EXPECT_EQ(res->RefCount(), 1);  // held for the run

    EXPECT_EQ(dep.GetDirectDependencies("ui/login"), Names({"ui/shared", "fx/common"}));
    EXPECT_EQ(dep.GetDirectDependencies("ui/login.data"), Names({"ui/shared", "fx/common"}));
    // fx/common is reached both directly and through ui/shared, and is listed once.
    EXPECT_EQ(dep.GetAllDependencies("ui/login"), Names({"fx/common", "ui/shared"}));
    EXPECT_EQ(dep.GetDirectDependencies("fx/common"), Names{});
    EXPECT_EQ(dep.GetDirectDependencies("no/such"), Names{});
    // Only the trailing extension goes: the ".data" folder stays part of the name.
    EXPECT_EQ(dep.GetDirectDependencies("ui/map"), Names({"ui/.datamap/panel"}));
    EXPECT_EQ(dep.GetAllDependencies("ui/map"), Names({"fx/common", "ui/.datamap/panel"}));

    // Only direct references count: ui/map needs fx/common through another bundle, so the count is
    // 3 and not 4. The name works with or without its extension, and a bundle nobody lists counts
    // 0, just as an unknown one does.
    const std::vector<std::pair<std::string, int>> counts = {
        {"fx/common", 3}, {"fx/common.data", 3}, {"ui/shared", 1}, {"ui/.datamap/panel", 1},
        {"ui/login", 0},  {"audio/bgm", 0},      {"no/such", 0}};
    for (const auto& [name, n] : counts) EXPECT_EQ(dep.GetReferencedCount(name), n) << name;

    for (const auto& b : built.bundles) {
        engine::Hash128 hash;
        // The names of the build carry the extension, which this lookup needs as it is;
        // dependencies and counts accept both forms.
        EXPECT_TRUE(dep.GetAssetBundleHash128(b.name, hash)) << b.name;
        EXPECT_EQ(hash, b.hash) << b.name;
        EXPECT_EQ(dep.GetAssetBundleHash(b.name), b.hash.ToString());
    }
    engine::Hash128 hash;
    EXPECT_FALSE(dep.GetAssetBundleHash128("ui/login", hash));  // the exact name only
    EXPECT_FALSE(dep.GetAssetBundleHash128("no/such.data", hash));
}

TEST_F(BundleManifestTest, ASecondManifestIsCountedAfreshNotOnTop) {
    const auto first = Build("out", kMap);
    auto res = LoadManifestResource(first);
    dep.InitMainManifest(res);
    // Loading the same resource again must leave the count at 3, not 6, and the references at 1,
    // not 2.
    dep.InitMainManifest(res);
    EXPECT_EQ(dep.GetReferencedCount("fx/common"), 3);
    EXPECT_EQ(res->RefCount(), 1);

    const auto second = Build("out2", R"({"bundles": [
        {"name": "fx/common", "assets": ["fx/common"]},
        {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["fx/common"]}]})");
    engine::AssetBundle::UnloadAllAssetBundles(false);  // the same manifest bundle name loads again
    auto res2 = LoadManifestResource(second);
    dep.InitMainManifest(res2);
    // In the second map ui/login alone lists fx/common, and ui/shared no longer exists.
    EXPECT_EQ(dep.GetReferencedCount("fx/common"), 1);
    EXPECT_EQ(dep.GetReferencedCount("ui/shared"), 0);
    EXPECT_EQ(dep.GetDirectDependencies("ui/login"), Names({"fx/common"}));
    EXPECT_EQ(res2->RefCount(), 1);
    EXPECT_EQ(res->RefCount(), 0);  // the replaced manifest may be freed
}

TEST_F(BundleManifestTest, FailedOrWrongManifestResource) {
    const auto built = Build("out", kMap);
    // A good manifest comes first, so that there is something to keep or lose.
    dep.InitMainManifest(LoadManifestResource(built));

    auto failed = Resource::New();
    failed->SetIsDone(true);
    failed->SetErrorText("Load resource [x] failed");
    // A failed resource and a null one are both ignored: the old counts stay, and the failed one
    // gets no reference.
    dep.InitMainManifest(failed);
    dep.InitMainManifest(nullptr);
    EXPECT_EQ(dep.GetReferencedCount("fx/common"), 3);
    EXPECT_EQ(failed->RefCount(), 0);

    auto notManifest = BundleResource("ui/other", {restest::TextAssetInput("assets/gameassets/ui/other.txt", "x")});
    // A bundle that loads but holds no manifest has a harsher effect than a failed load: the call
    // throws, and the former manifest and its counts are gone afterwards.
    EXPECT_THROW(dep.InitMainManifest(notManifest), std::runtime_error);
    EXPECT_FALSE(dep.MainManifest());
    EXPECT_EQ(dep.GetReferencedCount("fx/common"), 0);
    EXPECT_FALSE(dep.GetDirectDependencies("ui/login").has_value());
}

}  // namespace
