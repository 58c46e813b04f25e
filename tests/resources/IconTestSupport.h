// Icon bundles for the icon cache tests: bundles of one texture written by the packer's library
// and served through a web layer the test drives, with a registry in bundle mode.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FakeWebLayer.h"
#include "ResTestSupport.h"
#include "resources/FileUtils.h"

namespace restest {

// The one asset of an icon bundle: a w x h picture.
inline std::vector<kivpack::AssetInput> IconAssets(const std::string& path, int w, int h) {
    engine::Texture2D picture(w, h);
    picture.SetPixel(0, 0, {1, 0, 0, 1});
    return {{"assets/gameassets/" + path + ".png", "texture", picture.EncodeToPNG(), nullptr}};
}

class IconBundleTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        web = std::make_shared<FakeWebLayer>();
        Framework::IBundleWebLayer::SetCurrent(web);
        SetMode(Framework::ResourceLoadMode::AssetBundle);
    }
    void TearDown() override {
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        ResourceTest::TearDown();
    }
    std::string Url(const std::string& path) const { return Framework::FileUtils::FullPathForFile(path); }
    // Serves the bundle of `path` (an icon unless other assets are given); returns its address.
    std::string Serve(const std::string& path, int w = 16, int h = 8, std::vector<kivpack::AssetInput> assets = {}) {
        if (assets.empty()) assets = IconAssets(path, w, h);
        const std::string url = Url(path);
        web->bodies[url] = ReadBytes(MakeBundle(path + ".data", std::move(assets)));
        return url;
    }
    // Lets the loaders run, finishing each fetch as it starts.
    void Pump(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            web->FinishAll();
        }
        Frames(2);
    }

    std::shared_ptr<FakeWebLayer> web;
};

}  // namespace restest
