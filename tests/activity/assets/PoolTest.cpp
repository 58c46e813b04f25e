// The module's asset pool and its manager over a real HTTP server and real bundles: reference
// counts, release times and sweeps; templates, texts, images and portraits fetched through the
// cache; the "wwwLoader" switch; script bundles of a group and their check when opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "activity/AssetManager.h"
#include "activity/CachedFileMd5Helper.h"
#include "engine/AssetStore.h"
#include "engine/Prefab.h"
#include "engine/Time.h"
#include "pack/BundleWriter.h"
#include "AssetTestSupport.h"

namespace activity_asset_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A bundle file's bytes.
std::string Bundle(const fs::path& folder, const std::string& name, std::vector<kivpack::AssetInput> assets) {
    // The file takes the bundle's own name, while Serve later chooses the URL path separately: the
    // bundle "raw" is served as "b.bundle". Two calls with the same name use the same file, so the
    // bytes are read back and returned before the next call can replace them.
    const fs::path file = folder / (name + ".bundle");
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(kivpack::WriteBundle(file, name, std::move(assets), error)) << error;
    // Binary mode keeps line-end translation out of the bytes; Info and the MD5 checks depend on
    // them being exactly what was written.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

kivpack::AssetInput Prefab(const std::string& name) {
    // The raw strings join around the name, so "Button" becomes {"name": "Button"}. That inner
    // name, not the URL, is what the instance shows later as "Button(Clone)".
    return {"assets/" + name + ".prefab", "prefab", Bytes(R"({"name": ")" + name + R"("})"), nullptr};
}

kivpack::AssetInput Script(const std::string& name, const std::string& code) {
    // A script named "Main" is stored as assets/lua/Main.lua.bytes, and the pool knows it
    // afterwards as "main.lua": no folder, no .bytes, lower case.
    return {"assets/lua/" + name + ".lua.bytes", "text", Bytes(code), nullptr};
}

std::string Png() {
    // The width of 3 tells this picture apart from the GIF below, which is 1 pixel wide.
    engine::Texture2D texture(3, 2);
    const std::vector<std::uint8_t> png = texture.EncodeToPNG();
    return std::string(png.begin(), png.end());
}

// The smallest GIF: one transparent pixel on a 1 x 1 screen.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);

// Fixture that puts the cache and the asset manager on top of the HTTP server from AssetTest. The
// manager answers through callbacks while frames run, so the helpers start a request, turn frames
// until the callback has come and hand back its value as a plain result.
class ModuleAssets : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        config = std::make_shared<RemoteConfig>();
        // The delegate returns the same config object on every call, so a test can flip a switch
        // in it after SetUp and the manager sees the change.
        DelegateAggregator::SetGetRemoteConfigDelegate([this] { return config; });
        CacheManager::Initialize();
        AssetManager::Initialize();
    }
    float Now() const { return static_cast<float>(engine::Time::realtimeSinceStartup()); }
    template <class T, class Start>
    T Await(Start start) {
        // The outer optional records whether the callback ran, separately from what it delivered.
        // A null pointer or an inner nullopt still counts as an answer, so a test that expects
        // "none" also proves that the callback came. If it doesn't come, the expectation below
        // fails and T{} is returned. T has to be named by the caller, since it can't be deduced
        // from the start function.
        std::optional<T> answer;
        start([&answer](T value) { answer = value; });
        EXPECT_TRUE(FramesUntil([&] { return answer.has_value(); }));
        return answer.value_or(T{});
    }
    engine::SceneObject* SceneNode(const std::string& url, bool cache) {
        return Await<engine::SceneObject*>([&](auto done) { AssetManager::GetSceneNode(url, cache, done); });
    }
    engine::Texture2D* Portrait(const std::string& url) {
        return Await<engine::Texture2D*>([&](auto done) { AssetManager::GetPortrait(url, false, done); });
    }
    std::optional<bool> LoadGroup(const CacheLoader::AssetInfoList& list) {
        // Stays empty if no answer arrives in time, so comparing the result with true fails both
        // for a refused group and for a silent one.
        std::optional<bool> ok;
        AssetManager::LoadProgramAssetList("g", list, [&](auto&, auto&, bool loaded) { ok = loaded; });
        FramesUntil([&] { return ok.has_value(); });
        return ok;
    }

    std::shared_ptr<RemoteConfig> config;
};

TEST_F(ModuleAssets, CountsMoveReleaseTimesAndSweepsDropWhatIsDue) {
    auto text = [](const char* t) { return AssetPool::Value(std::string(t)); };
    ASSERT_TRUE(AssetPool::AddAsset("strong", text("s"), 0, true));
    ASSERT_TRUE(AssetPool::AddAsset("weak", text("w"), 5, false));
    ASSERT_TRUE(AssetPool::AddAsset("lua", text("l"), AssetPool::LUA_INIT_REFERENCE_COUNT, true));
    // A key is refused if either dictionary holds it. The second call asks for a strong entry, yet
    // the error names WeakAssetDict, where the key was found.
    EXPECT_FALSE(AssetPool::AddAsset("strong", text("other"), 0, true));
    EXPECT_FALSE(AssetPool::AddAsset("weak", text("other"), 0, true));
    EXPECT_EQ(Lines(Logger::ERROR, "StrongAssetDict 重复资源： strong").size(), 1u);
    EXPECT_EQ(Lines(Logger::ERROR, "WeakAssetDict 重复资源： weak").size(), 1u);
    EXPECT_EQ(std::get<std::string>(*AssetPool::GetAsset("strong")), "s");  // the first object stays

    // The GetAsset in the line above raised the count from 0 to 1, and a referenced entry has no
    // release time.
    EXPECT_EQ(AssetPool::Find("strong")->ReferenceCount(), 1);
    EXPECT_EQ(AssetPool::Find("strong")->ReleaseTime, AssetPool::kNever);
    EXPECT_EQ(AssetPool::Find("weak")->ReferenceCount(), 0);  // weak entries count nothing
    AssetPool::GetAsset("weak");
    EXPECT_EQ(AssetPool::Find("weak")->ReferenceCount(), 0);
    // Back from 1 to 0: the entry becomes due 60 s from now.
    AssetPool::ReleaseAsset("strong");
    EXPECT_FLOAT_EQ(AssetPool::Find("strong")->ReleaseTime, Now() + 60);
    AssetPool::ReleaseAsset("strong");
    EXPECT_EQ(AssetPool::Find("strong")->ReferenceCount(), -1);
    EXPECT_EQ(AssetPool::Find("strong")->ReleaseTime, AssetPool::kNever);  // negative: never
    // Lifts the count from -1 to 0 again, which gives the entry a release time once more; without
    // this the sweep below would leave it in the pool.
    AssetPool::GetAsset("strong");

    // Ten frames of 5.9 s make 59 s, one short of the 60 s wait. The 2 s frame after it brings the
    // total to 61 s, past both the release time and the loader's sweep interval.
    Frames(10, 5.9);  // 59 s
    EXPECT_TRUE(AssetPool::DeleteZeroReferenceAsset(false).empty());
    // The asset loader's own sweep, once 60 s have passed since its last one.
    Frame(2.0);
    EXPECT_FALSE(AssetPool::HasAsset("strong"));
    EXPECT_FALSE(AssetPool::HasAsset("weak"));
    // The forced sweep finds nothing to take, as the one entry left has a count far from zero.
    EXPECT_TRUE(AssetPool::DeleteZeroReferenceAsset(true).empty());  // 999 stays
    EXPECT_EQ((AssetPool::GetAssetReferenceCountDict()),
              (std::vector<std::pair<std::string, std::int32_t>>{{"lua", 999}}));

    // Textures: only an unreferenced one is destroyed with its entry.
    const engine::Ref<engine::Texture2D> held = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(1, 1));
    // These Refs don't keep their textures alive: they turn false once the object is destroyed,
    // which is how the checks below see whether the pool destroyed it.
    const engine::Ref<engine::Texture2D> idle = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(1, 1));
    AssetPool::AddAsset("held", engine::Ref<engine::Object>(held), 1, true);
    AssetPool::AddAsset("idle", engine::Ref<engine::Object>(idle), 0, true);
    EXPECT_TRUE(AssetPool::DeleteZeroReferenceTexture("held").empty());
    EXPECT_TRUE(held);
    EXPECT_EQ(AssetPool::DeleteZeroReferenceTexture("idle"), std::vector<std::string>{"idle"});
    EXPECT_FALSE(idle);
    EXPECT_FALSE(AssetPool::HasAsset("idle"));
}

TEST_F(ModuleAssets, TemplatesComeThroughTheCacheAndATwoAssetBundleIsRefusedAndDeleted) {
    Serve("one.prefab.bundle", Bundle(dir.path(), "one", {Prefab("Button")}));
    Serve("two.prefab.bundle", Bundle(dir.path(), "two", {Prefab("A"), Prefab("B")}));
    const std::string one = Url("one.prefab.bundle");
    engine::SceneObject* first = SceneNode(one, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Button(Clone)");
    engine::SceneObject* second = SceneNode(one, true);
    ASSERT_NE(second, nullptr);
    // Both calls build their own instance from one pooled template. That is why the file is
    // fetched once, while the template's count is 2, one for each instance.
    EXPECT_NE(second, first);
    EXPECT_EQ(Hits("one.prefab.bundle"), 1);
    EXPECT_EQ(AssetPool::Find(CacheManager::GetCachedAssetUrl(one))->ReferenceCount(), 2);

    // The callback does run and brings null. The report names the cached address rather than the
    // remote one, and the refused file does not stay in the cache.
    EXPECT_EQ(SceneNode(Url("two.prefab.bundle"), true), nullptr);
    EXPECT_EQ(Reports(ErrorCode::ASSET_PARSE_FAILED), 1);
    EXPECT_EQ(reports.back().second,
              "资源打包不符合规范，一个AssetBundle中只能有一个Prefab， " + CacheManager::GetCachedAssetUrl(Url("two.prefab.bundle")));
    EXPECT_FALSE(CacheManager::IsAssetExists(Url("two.prefab.bundle")));
}

TEST_F(ModuleAssets, TheWwwLoaderSwitchLoadsCachedBundlesThroughWebRequests) {
    Serve("b.bundle", Bundle(dir.path(), "raw", {Prefab("Inside")}));
    config->functionSwitchDict["wwwLoader"] = true;
    EXPECT_FALSE(AssetManager::CanUseBundleLoader());
    engine::AssetBundle* bundle = Await<engine::AssetBundle*>([&](auto done) { AssetManager::GetAssetBundle(Url("b.bundle"), done); });
    ASSERT_NE(bundle, nullptr);
    // The name comes from inside the bundle, so it is "raw" although the URL says "b.bundle".
    EXPECT_EQ(bundle->bundleName(), "raw");
    const std::string key = CacheManager::GetCachedAssetUrl(Url("b.bundle"));
    // Each loader keeps its own set of loaded keys, so these two checks show which route the
    // bundle took. With the switch on, it is the asset loader's.
    EXPECT_TRUE(AssetManager::GetAssetLoader()->IsLoaded(key));
    EXPECT_FALSE(AssetManager::GetBundleLoader()->IsLoaded(key));
    EXPECT_TRUE(AssetPool::IsInWeakDict(key));
}

TEST_F(ModuleAssets, TextsImagesAndPortraitsAnswerTheirAssetOrNone) {
    Serve("hello.txt", "héllo");
    Serve("broken.gz", "not compressed at all");
    Serve("pic.png", Png());
    Serve("face.gif", kGif);
    Serve("face.png", Png());
    Serve("junk.png", "no picture");
    EXPECT_EQ(Await<std::optional<std::string>>([&](auto done) { AssetManager::GetText(Url("hello.txt"), done); }), "héllo");
    // The name promises compressed data and the content isn't, so unpacking fails. The answer is
    // an explicit nullopt, not a missing callback.
    EXPECT_EQ(Await<std::optional<std::string>>([&](auto done) { AssetManager::GetText(Url("broken.gz"), done); }),
              std::nullopt);
    EXPECT_EQ(Reports(ErrorCode::ASSET_PARSE_FAILED), 1);
    EXPECT_EQ(reports.back().second, "资源解压失败： " + CacheManager::GetCachedAssetUrl(Url("broken.gz")));

    engine::Texture2D* image = Await<engine::Texture2D*>([&](auto done) { AssetManager::GetImage(Url("pic.png"), true, done); });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 3);
    EXPECT_EQ(image->GetName(), CacheManager::GetCachedAssetUrl(Url("pic.png")));

    engine::Texture2D* gif = Portrait(Url("face.gif"));
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->GetName(), CacheManager::GetCachedAssetUrl(Url("face.gif")));
    EXPECT_EQ(gif->width(), 1);
    // GetPortrait also accepts a picture that is not a GIF; the width of 3 shows that the PNG was
    // really decoded.
    engine::Texture2D* fallback = Portrait(Url("face.png"));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->width(), 3);

    // No picture: reported, the cached file deleted, and the callback gets none.
    EXPECT_EQ(Portrait(Url("junk.png")), nullptr);
    // Reports add up over the whole test: the first came from broken.gz, the second from junk.png.
    EXPECT_EQ(Reports(ErrorCode::ASSET_PARSE_FAILED), 2);
    EXPECT_FALSE(CacheManager::IsAssetExists(Url("junk.png")));
    // A text asked for as an image: another type, so none.
    EXPECT_EQ(Await<engine::Texture2D*>([&](auto done) { AssetManager::GetImage(Url("hello.txt"), false, done); }), nullptr);
}

TEST_F(ModuleAssets, AScriptGroupLoadsIntoThePoolAndAForcedSweepKeepsIt) {
    const std::string scripts = Bundle(dir.path(), "main_lua", {Script("Main", "return 1"), Script("util", "return 2")});
    const std::string panel = Bundle(dir.path(), "panel", {Prefab("Panel")});
    Serve("main_lua.bundle", scripts);
    Serve("panel.bundle", panel);
    // Info is built from the same bytes that are served, so the downloaded files pass their MD5
    // check.
    const CacheLoader::AssetInfoList list{Info("main_lua.bundle", scripts), Info("panel.bundle", panel)};
    EXPECT_EQ(LoadGroup(list), true);
    EXPECT_TRUE(AssetManager::GetBundleLoader()->IsLoaded(CacheManager::GetCachedProgramAssetUrl(list[0]->url)));
    // Scripts start with a high reference count, so a forced sweep does not see them as unused and
    // the lookups below still find them.
    AssetManager::DeleteZeroReferenceAsset(true);
    EXPECT_EQ(AssetManager::GetLuaBytes("main"), Bytes("return 1"));
    EXPECT_EQ(AssetManager::GetLuaBytes("Main"), Bytes("return 1"));  // names compared in lower case
    EXPECT_EQ(AssetManager::GetLuaBytes("missing"), std::nullopt);
    // One above the 999 of LUA_INIT_REFERENCE_COUNT, although two lookups have found this script
    // by now: a lookup doesn't add a reference each time.
    EXPECT_EQ(AssetPool::Find("main.lua")->ReferenceCount(), 1000);

    engine::SceneObject* shown = Await<engine::SceneObject*>([&](auto done) { AssetManager::GetPanelSceneNode(list[1], done); });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetName(), "Panel(Clone)");
    // The panel was downloaded with the group, so showing it needs no second request.
    EXPECT_EQ(Hits("panel.bundle"), 1);
    EXPECT_TRUE(AssetPool::IsInStrongDict(CacheManager::GetCachedProgramAssetUrl(list[1]->url)));
}

TEST_F(ModuleAssets, AScriptBundleChangedOnDiskAfterItsDownloadIsRefusedBeforeItRuns) {
    const std::string scripts = Bundle(dir.path(), "main_lua", {Script("main", "return 1")});
    const std::string tampered = Bundle(dir.path(), "main_lua", {Script("main", "os.exit()")});
    Serve("main_lua.bundle", scripts);
    const auto info = Info("main_lua.bundle", scripts);
    ASSERT_EQ(LoadGroup({info}), true);
    // The pool and the loader's set of loaded bundles must both forget the scripts. Otherwise the
    // next load could be answered from memory and the changed bytes on disk would not be read.
    AssetPool::Clear();
    AssetManager::GetBundleLoader()->RemoveFormLoadedSet(CacheManager::GetCachedProgramAssetUrl(info->url));

    // Both loading routes have to make the check, so the same steps run once with the bundle
    // loader and once with web requests.
    for (const bool www : {false, true}) {
        SCOPED_TRACE(www ? "web request" : "bundle file");
        config->functionSwitchDict["wwwLoader"] = www;
        // This is the path on disk, used to write and look up the file; GetCachedProgramAssetUrl
        // above gives the key used by the loaders and the pool.
        const std::string path = CacheManager::GetCachedProgramAssetPath(info->url);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the load starts. It is written anew in each pass because a refused load deletes it.
        std::ofstream(path, std::ios::binary) << tampered;
        // The record still matches: only the bytes tell.
        ASSERT_TRUE(CacheManager::IsProgramAssetExists(info->name, info->md5));
        std::optional<bool> ok;
        AssetManager::LoadLuaAssetList("g", {info}, [&](auto&, auto&, bool loaded) { ok = loaded; });
        // ASSERT, because the next line reads *ok and needs a value there.
        ASSERT_TRUE(FramesUntil([&] { return ok.has_value(); }));
        EXPECT_FALSE(*ok);
        EXPECT_EQ(AssetManager::GetLuaBytes("main"), std::nullopt);
        EXPECT_FALSE(fs::exists(path));
    }
    // One report for each of the two routes.
    EXPECT_EQ(Reports(ErrorCode::MD5_VALIDATE_FAILED), 2);
    // Not cached any more: no fallback to the remote file.
    std::optional<bool> ok;
    AssetManager::LoadLuaAssetList("g", {info}, [&](auto&, auto&, bool loaded) { ok = loaded; });
    // No frame runs between the call and this check, so the refusal must come from inside the call
    // itself. The single hit counted below is the download made by LoadGroup.
    EXPECT_EQ(ok, false);
    EXPECT_EQ(Hits("main_lua.bundle"), 1);
}

}  // namespace
}  // namespace activity_asset_test
