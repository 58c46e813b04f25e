// Resource: payloads, the single-asset rule, the asynchronous asset routines, reference counts
// and destruction, over bundles written by the packer's library.
#include <gtest/gtest.h>

#include "ResTestSupport.h"
#include "engine/AssetBundleManifest.h"
#include "engine/SceneObject.h"
#include "engine/TextAsset.h"
#include "resources/WebDownload.h"

namespace {

using engine::Ref;
using Framework::AssetBundleDependency;
using Framework::Resource;
using Framework::ResourceType;
using restest::AudioAssetInput;
using restest::TextAssetInput;

// An empty component: StartRoutine belongs to components, so the tests need one on a scene object
// to drive the asynchronous routines.
class Host : public engine::Component {
    KIV_TYPE(Host, engine::Component, "ResTest.Host")
};

class ResourceBehaviour : public restest::ResourceTest {
protected:
    // The base set-up runs first because it resets the engine and creates the player; the host has
    // to belong to that fresh state for Frame to advance its routines.
    void SetUp() override {
        ResourceTest::SetUp();
        host = engine::SceneObject::Create("host")->AddComponent<Host>();
    }
    // Installs a manifest in which `dependants` bundles list `bundle` as a dependency.
    void InstallManifest(const std::string& bundle, int dependants) {
        // Manifest entries carry the ".data" ending, while GetReferencedCount is asked without it.
        // For "x/single5" and 2 dependants the entries are x/single5.data, parent0.data and
        // parent1.data, the parents each listing x/single5.data, and the count for "x/single5" is
        // 2.
        std::vector<engine::AssetBundleManifest::Entry> entries;
        entries.push_back({bundle + ".data", {}, {}});
        for (int i = 0; i < dependants; ++i) entries.push_back({"parent" + std::to_string(i) + ".data", {}, {bundle + ".data"}});
        std::string err;
        auto manifest = engine::AssetBundleManifest::FromEntries(std::move(entries), &err);
        ASSERT_TRUE(manifest) << err;
        const std::string json = manifest->ToJson();
        // The counter gives each manifest bundle its own file, so a test that installs several
        // does not write over a bundle that is still loaded.
        auto res = BundleResource("manifest" + std::to_string(++manifests_),
                                  {{"assetbundlemanifest", "manifest", restest::Bytes(json), nullptr}});
        AssetBundleDependency::Instance().InitMainManifest(res);
        ASSERT_EQ(AssetBundleDependency::Instance().GetReferencedCount(bundle), dependants);
    }
    // Runs the routine until it calls back (at most `frames` frames); the assets it delivered.
    std::vector<Ref<engine::Object>> RunAsync(const std::shared_ptr<Resource>& res, std::optional<std::string> name = {},
                                              int frames = 10) {
        // Deliveries are counted by the size of the list, so a callback with an empty Ref still
        // ends the wait and shows as one element. An empty list means that the routine did not
        // call back within the frames allowed.
        std::vector<Ref<engine::Object>> got;
        host->StartRoutine(res->GetAssetAsync(std::move(name), nullptr, [&](Ref<engine::Object> a) { got.push_back(a); }));
        for (int i = 0; i < frames && got.empty(); ++i) Frame();
        Frames(2);  // a second call would show here
        return got;
    }

    Host* host = nullptr;
    int manifests_ = 0;
};

// Done and error are separate: an error set on a finished resource takes away its success, and its
// asset getters then answer with nothing.
TEST_F(ResourceBehaviour, SuccessNeedsDoneAndNoError) {
    auto res = Resource::New();
    EXPECT_FALSE(res->IsSuccess());
    res->SetIsDone(true);
    EXPECT_TRUE(res->IsSuccess());
    res->SetErrorText("Load resource [x] failed");
    EXPECT_FALSE(res->IsSuccess());
    EXPECT_FALSE(res->GetMainAsset());
    EXPECT_FALSE(res->GetAllAssets().has_value());
    // Only bundles can have their data released.
    for (int type : {1, 2, 3, 4}) {
        // These types hold no bundle data, so the flag is true from the start and does not prove
        // that something was unloaded.
        res->SetResType(type);
        EXPECT_TRUE(res->bytesUnloaded()) << type;
    }
    // The answer follows the current type, and for a bundle type it is false even before a bundle
    // has been set.
    res->SetResType(ResourceType::ASSET_BUNDLE);
    EXPECT_FALSE(res->bytesUnloaded());
}

// The early Release is dropped, not kept as a debt: after two Retains and one Release the count is
// 1, where a count that had gone to -1 would end at 0.
TEST_F(ResourceBehaviour, RetainAndReleaseNeverGoBelowZero) {
    auto res = Resource::New();
    res->Release();
    EXPECT_EQ(res->RefCount(), 0);
    res->Retain();
    res->Retain();
    res->Release();
    EXPECT_EQ(res->RefCount(), 1);
}

// A one-asset bundle keeps its asset unless two or more bundles depend on it, and drops its data
// when none does, except for audio clips.
TEST_F(ResourceBehaviour, SingleAssetRule) {
    struct Row {
        int dependants;
        bool audio;
        bool cached;
        bool unloaded;
    };
    // With no dependants a text asset is cached and the data goes; with one the asset is cached
    // but the data stays, as that other bundle may still need it; with two neither happens. Audio
    // differs in the first case, where its data stays.
    const std::vector<Row> rows = {{0, false, true, true}, {0, true, true, false}, {1, false, true, false},
                                   {1, true, true, false}, {2, false, false, false}, {2, true, false, false}};
    int n = 0;
    for (const auto& row : rows) {
        // The blocking and the asynchronous path must come to the same result, so each row runs
        // through both.
        for (bool async : {false, true}) {
            SCOPED_TRACE(std::to_string(row.dependants) + " dependants" + (row.audio ? " audio" : "") + (async ? " async" : ""));
            // Six rows in two ways give the paths x/single1 to x/single12, so no run meets the
            // file or the dependants of another.
            const std::string path = "x/single" + std::to_string(++n);
            // The manifest must be in place before the asset is read, because the number of
            // dependants decides at that moment whether to cache and unload.
            InstallManifest(path, row.dependants);
            auto res = BundleResource(path, {row.audio ? AudioAssetInput("assets/gameassets/" + path + "/v.wav")
                                                       : TextAssetInput("assets/gameassets/" + path + "/a.txt", "A")});
            Ref<engine::Object> first;
            if (async) {
                const auto got = RunAsync(res);
                ASSERT_EQ(got.size(), 1u);
                first = got[0];
            } else {
                first = res->GetMainAsset();
            }
            ASSERT_TRUE(first);
            EXPECT_EQ(static_cast<bool>(res->AssetObject()), row.cached);
            EXPECT_EQ(res->bytesUnloaded(), row.unloaded);
            // The resource's own flag is compared with the state of the bundle itself, so the two
            // cannot drift apart.
            EXPECT_EQ(res->assetBundle()->isUnloaded(), row.unloaded);
            // Cached: any name answers the cached asset; otherwise the bundle is read again.
            EXPECT_EQ(res->GetMainAsset(), first);
            if (row.cached) {
                // The cached asset is returned without looking at the name, so a wrong name does
                // not show as a miss once a single-asset bundle has been read.
                EXPECT_EQ(res->GetAsset(std::string("no/such")), first);
            }
            res->Destroy();
        }
    }
    EXPECT_EQ(log->Errors(), 0);
}

// The data may be dropped after a hit, not after a miss: if the first wrong name released it, the
// correct request at the end would have nothing left to read. The three requests run in that order
// on one resource to show this.
TEST_F(ResourceBehaviour, AMissOnAOneAssetBundleKeepsItsData) {
    auto res = BundleResource("ui/one", {TextAssetInput("assets/gameassets/ui/one/a.txt", "A")});
    EXPECT_FALSE(res->GetAsset(std::string("ui/one/nosuch.txt")));
    EXPECT_FALSE(res->bytesUnloaded());
    // A miss still calls back once, with an empty Ref, so a caller waiting for the routine is not
    // left hanging.
    EXPECT_EQ(RunAsync(res, std::string("ui/one/nosuch.txt")), std::vector<Ref<engine::Object>>{Ref<engine::Object>()});
    EXPECT_FALSE(res->bytesUnloaded());
    // The name is given without the "assets/gameassets/" prefix that the asset has in the bundle.
    auto asset = res->GetAsset(std::string("ui/one/a.txt"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset.As<engine::TextAsset>()->GetText(), "A");
    EXPECT_TRUE(res->bytesUnloaded());
}

TEST_F(ResourceBehaviour, MainAssetOfABundleOfSeveral) {
    // Named after the resource path: that one.
    auto login = BundleResource("ui/login", {TextAssetInput("assets/gameassets/ui/a.txt", "first"),
                                             TextAssetInput("assets/gameassets/ui/login.txt", "main")});
    // No asset named after the path: the first asset.
    auto other = BundleResource("ui/other", {TextAssetInput("assets/gameassets/ui/other/b.txt", "b"),
                                             TextAssetInput("assets/gameassets/ui/other/a.txt", "a")});
    auto text = [](const Ref<engine::Object>& o) { return o ? o.As<engine::TextAsset>()->GetText() : "<none>"; };
    EXPECT_EQ(text(login->GetMainAsset()), "main");
    // Asset b was handed to the packer first, yet a is the main asset, so "first" does not mean
    // the order in which the inputs were given.
    EXPECT_EQ(text(other->GetMainAsset()), "a");
    EXPECT_EQ(text(login->GetAsset(std::string("ui/a.txt"))), "first");
    // The name matches but the asset is text, so asking for an audio clip gives nothing rather
    // than an object of the wrong type.
    EXPECT_EQ(text(login->GetAsset(std::string("ui/a.txt"), &engine::AudioClip::StaticType())), "<none>");
    // With several assets an unknown name is a miss; it does not fall back to the main asset.
    EXPECT_EQ(text(login->GetAsset(std::string("nosuch"))), "<none>");
    // The single-asset rule does not apply here: nothing is cached and the data stays, so later
    // requests can still reach the other asset.
    EXPECT_FALSE(login->AssetObject());
    EXPECT_FALSE(login->bytesUnloaded());
    ASSERT_TRUE(login->GetAllAssets().has_value());
    EXPECT_EQ(login->GetAllAssets()->size(), 2u);

    auto got = RunAsync(login);
    ASSERT_EQ(got.size(), 1u);
    // Both paths return the same object, not two copies with equal text.
    EXPECT_EQ(got[0], login->GetMainAsset());
    got = RunAsync(other);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(got[0]), "a");
    got = RunAsync(login, std::string("ui/a.txt"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(got[0]), "first");
}

TEST_F(ResourceBehaviour, AsyncAssetWaitsForEveryDependency) {
    auto res = BundleResource("ui/panel", {TextAssetInput("assets/gameassets/ui/panel.txt", "p")});
    auto d1 = Resource::New(), d2 = Resource::New();
    // A null entry is allowed and keeps its place in the list, so the size below is 3; each real
    // dependency is retained once.
    res->SetDependencies({d1, nullptr, d2});
    EXPECT_EQ(d1->RefCount(), 1);
    EXPECT_EQ(res->GetDependencies().size(), 3u);
    EXPECT_EQ(res->GetDependencies(""), d1);  // the first of that real path
    d2->SetRealPath("fx/common");
    EXPECT_EQ(res->GetDependencies("fx/common"), d2);
    EXPECT_FALSE(res->GetDependencies("nope"));

    int calls = 0;
    Ref<engine::Object> got;
    host->StartRoutine(res->GetAssetAsync(std::nullopt, nullptr, [&](Ref<engine::Object> a) {
        ++calls;
        got = a;
    }));
    Frames(3);
    // The later dependency finishes first. The routine must go on waiting for d1, so looking at
    // the last entry alone would call back too early.
    d2->SetIsDone(true);
    Frames(3);
    EXPECT_EQ(calls, 0);
    d1->SetIsDone(true);
    d1->SetErrorText("failed");  // a failed dependency is done all the same
    Frames(5);
    // The callback came once, although more frames ran after the last dependency finished.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got.As<engine::TextAsset>()->GetText(), "p");
}

// Both halves check results straight after StartRoutine with no Frame between, so neither the
// failed resource nor the direct one may wait for a frame before calling back.
TEST_F(ResourceBehaviour, AsyncAssetOfAFailedOrForeignResource) {
    auto failed = Resource::New();
    failed->SetIsDone(true);
    failed->SetErrorText("Load resource [x] failed");
    int calls = 0;
    host->StartRoutine(failed->GetAssetAsync(std::nullopt, nullptr, [&](Ref<engine::Object> a) {
        ++calls;
        EXPECT_FALSE(a);
    }));
    EXPECT_EQ(calls, 1);  // at once, in the routine's first step

    auto direct = Resource::New();
    direct->SetIsDone(true);
    auto store = engine::AssetStore::Add(std::make_unique<engine::TextAsset>("t", restest::Bytes("direct")));
    direct->SetDirectAsset(store);
    // SetMode replaces the registry. The resource came from Resource::New and is held by the test,
    // so it outlives the change.
    SetMode(Framework::ResourceLoadMode::Direct);
    EXPECT_EQ(direct->GetMainAsset(), store);
    Ref<engine::Object> got;
    host->StartRoutine(direct->GetAssetAsync(std::string("any"), nullptr, [&](Ref<engine::Object> a) { got = a; }));
    // The requested name "any" matches nothing and plays no part, as a direct resource has a
    // single object to give.
    EXPECT_EQ(got, store);
}

TEST_F(ResourceBehaviour, TwoAsyncRequestsShareOneBundleInTurn) {
    // One asset, nothing depends on it: the second request finds the asset the first cached.
    auto single = BundleResource("ui/single", {TextAssetInput("assets/gameassets/ui/single.txt", "s")});
    std::vector<Ref<engine::Object>> got;
    for (int i = 0; i < 2; ++i) {
        host->StartRoutine(single->GetAssetAsync(std::nullopt, nullptr, [&](Ref<engine::Object> a) { got.push_back(a); }));
    }
    // Both routines have started but no frame has run, so the first request is still in flight and
    // the second has to wait its turn.
    EXPECT_TRUE(single->HasAsyncRequest());
    Frames(6);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0]);
    // The first request caches the asset and drops the bundle's data, so the second must take the
    // cached object; a new read of the bundle would fail.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_TRUE(single->bytesUnloaded());

    // Several assets: the second starts its own request after the first one.
    auto multi = BundleResource("ui/multi", {TextAssetInput("assets/gameassets/ui/multi/a.txt", "a"),
                                             TextAssetInput("assets/gameassets/ui/multi/b.txt", "b")});
    got.clear();
    // The two requests ask for different names in one bundle. Each must get its own asset, so the
    // second cannot reuse the result of the request it waited for.
    host->StartRoutine(multi->GetAssetAsync(std::string("ui/multi/a.txt"), nullptr, [&](Ref<engine::Object> a) { got.push_back(a); }));
    host->StartRoutine(multi->GetAssetAsync(std::string("ui/multi/b.txt"), nullptr, [&](Ref<engine::Object> a) { got.push_back(a); }));
    Frames(6);
    ASSERT_EQ(got.size(), 2u);
    // Results arrive in the order the routines were started.
    EXPECT_EQ(got[0].As<engine::TextAsset>()->GetText(), "a");
    EXPECT_EQ(got[1].As<engine::TextAsset>()->GetText(), "b");
}

TEST_F(ResourceBehaviour, PreloadLoadsTheSingleAssetAhead) {
    auto res = BundleResource("ui/pre", {TextAssetInput("assets/gameassets/ui/pre.txt", "p")});
    int calls = 0;
    // The callback receives the resource itself, and it comes even when no preload was asked for,
    // so a caller can chain on it without checking the flag.
    host->StartRoutine(res->PreloadAssetBundleAsset([&](const std::shared_ptr<Resource>& r) {
        ++calls;
        EXPECT_EQ(r, res);
    }));
    EXPECT_EQ(calls, 1);  // not asked for a preload: at once
    EXPECT_FALSE(res->AssetObject());

    res->SetNeedPreLoad(true);
    calls = 0;
    host->StartRoutine(res->PreloadAssetBundleAsset([&](const std::shared_ptr<Resource>&) { ++calls; }));
    // With the preload flag set the load takes at least one frame, unlike the immediate call
    // above.
    EXPECT_EQ(calls, 0);
    Frames(4);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(res->AssetObject());
    // Preloading follows the single-asset rule: with no dependants the text asset is cached and
    // the bundle's data is dropped.
    EXPECT_TRUE(res->bytesUnloaded());
    EXPECT_EQ(log->Infos("ui/pre instance: @"), 1);

    // An audio clip keeps the bundle's data.
    auto clip = BundleResource("ui/clip", {AudioAssetInput("assets/gameassets/ui/clip.wav")});
    clip->SetNeedPreLoad(true);
    host->StartRoutine(clip->PreloadAssetBundleAsset([&](const std::shared_ptr<Resource>&) { ++calls; }));
    Frames(4);
    // The counter was not reset after the previous preload, so 2 means one more call.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(clip->AssetObject().As<engine::AudioClip>());
    EXPECT_FALSE(clip->bytesUnloaded());
}

TEST_F(ResourceBehaviour, TextBytesAndObjectPayloads) {
    auto text = Resource::New();
    text->SetResType(ResourceType::TEXT);
    text->SetText("hello");
    // The text is already stored, but the getter holds it back until the resource is marked done.
    EXPECT_FALSE(text->GetText().has_value());  // not done yet
    text->SetIsDone(true);
    EXPECT_EQ(text->GetText(), "hello");
    EXPECT_EQ(text->GetBytes(), nullptr);  // wrong type

    auto bytes = Resource::New();
    bytes->SetResType(ResourceType::BYTES);
    bytes->SetIsDone(true);
    // Done but without a payload gives a null pointer, not an empty array, so callers must check
    // before they dereference.
    EXPECT_EQ(bytes->GetBytes(), nullptr);
    auto asset = engine::AssetStore::Add(std::make_unique<engine::TextAsset>("b", restest::Bytes("raw")));
    // Without bytes of its own the resource answers with the content of the direct text asset.
    bytes->SetDirectAsset(asset);
    ASSERT_NE(bytes->GetBytes(), nullptr);
    EXPECT_EQ(*bytes->GetBytes(), restest::Bytes("raw"));
    // The resource's own bytes now come before those of the direct asset, which stays in place and
    // is still the main asset below.
    bytes->SetBytes({1, 2});
    EXPECT_EQ(*bytes->GetBytes(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(bytes->GetMainAsset(), asset);  // no object payload: the direct object
}

// The dependency's count goes from 1, held by the test, to 2 with SetDependencies and back to 1
// with the first Destroy. A second Destroy that released again would bring it to 0, which is what
// the repeated call guards against.
TEST_F(ResourceBehaviour, DestroyReleasesOnceAndFreesThePayload) {
    auto res = BundleResource("ui/gone", {TextAssetInput("assets/gameassets/ui/gone/a.txt", "a"),
                                          TextAssetInput("assets/gameassets/ui/gone/b.txt", "b")});
    auto dep = Resource::New();
    dep->Retain();
    res->SetDependencies({dep});
    res->SetErrorText("");
    // Two assets keep the bundle's data loaded, so Destroy has a live bundle and a live asset to
    // free.
    auto asset = res->GetMainAsset();
    auto bundle = res->assetBundle();
    ASSERT_TRUE(asset);
    res->Destroy();
    res->Destroy();
    EXPECT_TRUE(res->IsDestroy());
    EXPECT_EQ(dep->RefCount(), 1);
    // A Ref turns false when its object is destroyed, so the copies held by the test show what
    // Destroy freed.
    EXPECT_FALSE(asset);   // assets loaded from the bundle went with it
    EXPECT_FALSE(bundle);  // and so did the bundle
    // The done flag and the path outlast Destroy, while the payload and the dependency list are
    // gone.
    EXPECT_TRUE(res->IsDone());
    EXPECT_EQ(res->RealPath(), "ui/gone");
    EXPECT_FALSE(res->GetMainAsset());
    EXPECT_TRUE(res->GetDependencies().empty());
    EXPECT_TRUE(res->bytesUnloaded());

    auto tex = Resource::New();
    tex->SetResType(ResourceType::TEXTURE);
    auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(2, 2));
    tex->SetTexture(texture);
    tex->SetIsDone(true);
    EXPECT_EQ(tex->GetMainAsset(), texture);
    // A texture set without a bundle is destroyed with the resource as well, so other holders of
    // the Ref are left with an empty one.
    tex->Destroy();
    EXPECT_FALSE(texture);
    EXPECT_FALSE(tex->GetMainAsset());
}

// A 1 x 1 24-bit BMP of one red pixel.
std::vector<std::uint8_t> RedBmp() {
    std::vector<std::uint8_t> v = {'B', 'M'};
    // Writes the low n bytes of x, lowest first, as BMP stores its numbers: put(2835, 4) gives 19,
    // 11, 0, 0, since 11 * 256 + 19 = 2835.
    auto put = [&](std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // The file size: 14 bytes of file header, 40 of info header and 4 of pixel data. It has to
    // change with the image, as do the size fields below.
    put(58, 4);
    put(0, 4);
    // The offset of the pixel data, 14 + 40, just past both headers.
    put(54, 4);
    put(40, 4);
    put(1, 4);
    put(1, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    // The size of the pixel data: one row of 3 colour bytes padded to a multiple of 4.
    put(4, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // Colours are stored as blue, green, red, so 0, 0, 255 is red; the last zero is the row's
    // padding.
    v.insert(v.end(), {0, 0, 255, 0});
    return v;
}

TEST_F(ResourceBehaviour, DownloadsFillTheResourceByType) {
    // The bundle is written to disk and read back, so the download carries the bytes of a real
    // bundle file.
    auto bundleFile = restest::ReadBytes(MakeBundle("dl/b.data", {TextAssetInput("assets/gameassets/dl/b.txt", "b")}));
    struct Row {
        int type;
        std::vector<std::uint8_t> body;
    };
    const std::vector<Row> rows = {{ResourceType::ASSET_BUNDLE, bundleFile},
                                   {ResourceType::BYTES, {0, 1, 2}},
                                   {ResourceType::TEXT, restest::Bytes("text")},
                                   {ResourceType::TEXTURE, RedBmp()},
                                   {ResourceType::AUDIO_CLIP, restest::SmallWav()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        Framework::WebDownload download("https://cdn.example.com/dl/file.bin");
        download.Finish(row.body, "");
        auto res = Resource::New();
        // The type must be set before the download is handed over, because it decides which
        // payload the body becomes; the done flag follows, since the getters give nothing before
        // it.
        res->SetResType(row.type);
        res->SetWWWAsset(download);
        res->SetIsDone(true);
        switch (row.type) {
            case ResourceType::ASSET_BUNDLE:
                EXPECT_TRUE(res->assetBundle());
                break;
            case ResourceType::BYTES:
                EXPECT_EQ(*res->GetBytes(), row.body);
                break;
            case ResourceType::TEXT:
                EXPECT_EQ(res->GetText(), "text");
                break;
            case ResourceType::TEXTURE:
                ASSERT_TRUE(res->AssetObject().As<engine::Texture2D>());
                // The width of 1 comes from the BMP itself, so it shows that the body was decoded
                // and not just stored.
                EXPECT_EQ(res->AssetObject().As<engine::Texture2D>()->width(), 1);
                break;
            case ResourceType::AUDIO_CLIP:
                EXPECT_TRUE(res->AssetObject().As<engine::AudioClip>());
                break;
        }
        res->Destroy();
    }

    // A web request's handler must be of the kind the type needs.
    using Kind = Framework::DownloadHandler::Kind;
    Framework::DownloadHandler buffer(Kind::Buffer);
    buffer.Finish(restest::Bytes("abc"));
    auto text = Resource::New();
    text->SetResType(ResourceType::TEXT);
    EXPECT_TRUE(text->SetWWWAsset(buffer));
    text->SetIsDone(true);
    EXPECT_EQ(text->GetText(), "abc");
    auto tex = Resource::New();
    tex->SetResType(ResourceType::TEXTURE);
    // A buffer handler cannot supply a texture: the call returns false, leaves the payload empty
    // and logs one error instead of throwing.
    EXPECT_FALSE(tex->SetWWWAsset(buffer));
    EXPECT_FALSE(tex->AssetObject());
    EXPECT_EQ(log->Errors("does not fit"), 1);
    Framework::DownloadHandler texHandler(Kind::Texture);
    texHandler.Finish(RedBmp());
    // The refused attempt does not spoil the resource, which takes a handler of the right kind
    // afterwards.
    EXPECT_TRUE(tex->SetWWWAsset(texHandler));
    EXPECT_TRUE(tex->AssetObject());
}

}  // namespace
