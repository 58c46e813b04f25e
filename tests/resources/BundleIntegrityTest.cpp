// A fetched bundle file is checked against the manifest's hash before it is used.
#include <gtest/gtest.h>

#include "ResTestSupport.h"
#include "resources/BundleIntegrity.h"
#include "resources/WebDownload.h"

namespace {

using Framework::BundleIntegrity;
namespace fs = std::filesystem;

// Packs real bundles from small source trees and compares the hash computed from a file's bytes
// with the one in the build result. Two builds that differ only in the panel text give a matching
// and a differing file for the same bundle name. The check is tried directly, where an empty
// string means the bytes pass and other text is the reason they don't, and through a download
// whose required hash is set before Finish delivers the bytes.
class BundleIntegrityTest : public restest::ResourceTest {
protected:
    // The out name goes into both the source and the output folder, so two builds in one test
    // share no files. The tests rely on the order of the result: index 0 is fx/common and index 1
    // is ui/login.
    kivpack::BuildResult Build(const std::string& out, const std::string& panelText) {
        const fs::path src = dir / ("src-" + out);
        restest::WriteText(src / "ui/login/panel.txt", panelText);
        restest::WriteText(src / "ui/login/meta.json", R"({"b": [1, 2.5, "x"], "a": {"z": null}})");
        restest::WriteBytes(src / "ui/login/click.wav", restest::SmallWav());
        restest::WriteText(src / "fx/common/glow.txt", "glow");
        restest::WriteText(src / "bundles.json", R"({"bundles": [
            {"name": "fx/common", "assets": ["fx/common"]},
            {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["fx/common"]}]})");
        return restest::PackBundles(src, dir / out / "Android");
    }
};

TEST_F(BundleIntegrityTest, DigestOfAFileIsTheManifestHash) {
    const auto built = Build("out", "panel");
    ASSERT_EQ(built.bundles.size(), 2u);
    for (const auto& b : built.bundles) {
        std::string err;
        const auto hash = BundleIntegrity::ContentHash(restest::ReadBytes(b.file), &err);
        ASSERT_TRUE(hash) << b.name << ": " << err;
        EXPECT_EQ(*hash, b.hash) << b.name;
        EXPECT_EQ(BundleIntegrity::Check(restest::ReadBytes(b.file), b.hash), "");
    }
}

TEST_F(BundleIntegrityTest, AlteredOrDamagedFilesAreRefused) {
    const auto good = Build("good", "panel");
    const auto evil = Build("evil", "panel, altered");
    const auto& expected = good.bundles[1].hash;  // ui/login
    // This is a well-formed bundle, so it gets as far as the comparison and fails there, which the
    // message text confirms.
    const auto altered = restest::ReadBytes(evil.bundles[1].file);
    EXPECT_NE(BundleIntegrity::Check(altered, expected).find("differs from the manifest"), std::string::npos);

    auto truncated = restest::ReadBytes(good.bundles[1].file);
    // A zip keeps its directory at the end, so half a file can't be opened as an archive.
    truncated.resize(truncated.size() / 2);
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bad = {
        {"empty", {}}, {"not a zip", restest::Bytes("<html>error page</html>")}, {"truncated", truncated}};
    for (const auto& [what, bytes] : bad) {
        std::string err;
        // These inputs give no hash at all, so the reason comes from reading the file and not from
        // a comparison.
        EXPECT_FALSE(BundleIntegrity::ContentHash(bytes, &err)) << what;
        EXPECT_FALSE(err.empty()) << what;
        EXPECT_FALSE(BundleIntegrity::Check(bytes, expected).empty()) << what;
    }
    // Without a known hash nothing passes.
    EXPECT_FALSE(BundleIntegrity::Check(restest::ReadBytes(good.bundles[1].file), engine::Hash128()).empty());
}

TEST_F(BundleIntegrityTest, ADownloadWithARequiredHashGivesOnlyTheGenuineBundle) {
    const auto good = Build("good", "panel");
    const auto evil = Build("evil", "panel, altered");
    Framework::WebDownload fake("https://cdn.example.com/Android/ui/login.data");
    fake.content().RequireBundleHash(good.bundles[1].hash);
    // The error argument is empty, meaning the transfer itself succeeded; the hash alone keeps the
    // bundle from being loaded or registered.
    fake.Finish(restest::ReadBytes(evil.bundles[1].file), "");
    EXPECT_FALSE(fake.assetBundle());
    EXPECT_NE(fake.content().decodeError().find("differs"), std::string::npos);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());

    Framework::WebDownload genuine("https://cdn.example.com/Android/ui/login.data");
    genuine.content().RequireBundleHash(good.bundles[1].hash);
    genuine.Finish(restest::ReadBytes(good.bundles[1].file), "");
    ASSERT_TRUE(genuine.assetBundle());
    EXPECT_EQ(genuine.assetBundle()->bundleName(), "ui/login.data");
}

}  // namespace
