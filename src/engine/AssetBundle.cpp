/*
 * Opens asset bundles, which are zip archives with a JSON index, and makes engine objects from
 * their entries on demand. Both LoadFrom functions open the archive and hand it to Open, which
 * checks the index before a bundle exists. A look-up goes through Impl::Resolve to a place in the
 * asset list, and LoadEntry builds that asset or returns the one still alive. Built objects go to
 * AssetStore and the bundle keeps Refs to them. Loaded() lists the open bundles, where materials
 * and data assets search for what they refer to. Unload closes the archive and destroys the loaded
 * objects or remembers them in kept_.
 */
#include "engine/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/AssetBundleManifest.h"
#include "engine/AudioClip.h"
#include "engine/DataAsset.h"
#include "engine/Debug.h"
#include "engine/Font.h"
#include "engine/JsonText.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/ServiceLoop.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "engine/ZipRead.h"

namespace engine {

namespace {

// Caps on what a bundle may ask us to hold in memory at once; real assets are far smaller.
constexpr zip_uint64_t kMaxIndexBytes = 64ull * 1024 * 1024;
constexpr zip_uint64_t kMaxEntryBytes = 1024ull * 1024 * 1024;

enum class Kind { Text, Texture, Audio, Material, Shader, Atlas, Font, Prefab, Manifest, Data };

// Ties together the name used in the index, the value LoadEntry switches on and the engine type
// that look-ups compare with. The type is held as a function, so no type object is needed while
// the table is set up.
struct KindInfo {
    const char* name;
    Kind kind;
    const TypeInfo& (*type)();
};

// A new kind needs a row here and a case in LoadEntry; with the row alone its assets would be
// listed but fail to load.
const KindInfo kKinds[] = {
    {"text", Kind::Text, &TextAsset::StaticType},
    {"texture", Kind::Texture, &Texture2D::StaticType},
    {"audio", Kind::Audio, &AudioClip::StaticType},
    {"material", Kind::Material, &Material::StaticType},
    {"shader", Kind::Shader, &Shader::StaticType},
    {"atlas", Kind::Atlas, &SpriteAtlas::StaticType},
    {"font", Kind::Font, &Font::StaticType},
    {"prefab", Kind::Prefab, &Prefab::StaticType},
    {"manifest", Kind::Manifest, &AssetBundleManifest::StaticType},
    {"data", Kind::Data, &DataAsset::StaticType},
};

const KindInfo* FindKind(std::string_view name) {
    for (const auto& k : kKinds) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

// Index names and queries both pass through here, which makes look-ups blind to case and to the
// direction of slashes: "UI\Icon.PNG" becomes "ui/icon.png".
std::string Normalize(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c == '\\') c = '/';
        // tolower is undefined for negative values, which a plain char above 127 may have, hence
        // the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string_view FileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view WithoutExtension(std::string_view path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot counts only in the last part of the path: "ui.v2/icon.png" loses ".png", while
    // "ui.v2/icon" stays whole.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

std::string ZipErrorText(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// One entry into memory; false and `error` set when it is missing, oversized or damaged.
bool ReadEntry(zip_t* zip, zip_uint64_t index, zip_uint64_t maxBytes, std::vector<std::uint8_t>& out,
               std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in `valid` which fields it could fill. Without a known size neither the limit
    // nor the full read below could be checked.
    if (zip_stat_index(zip, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        error = std::string("cannot stat entry: ") + zip_strerror(zip);
        return false;
    }
    // Refused before anything is read, so an oversized entry costs no memory.
    if (st.size > maxBytes) {
        error = "entry of " + std::to_string(st.size) + " bytes is larger than allowed";
        return false;
    }
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (file == nullptr) {
        error = std::string("cannot open entry: ") + zip_strerror(zip);
        return false;
    }
    const bool whole = ReadZipEntryFully(file, st.size, out);
    // Closed whatever the read gave, or the handle would stay open. A failure to close counts as
    // damage as well.
    const int closed = zip_fclose(file);
    if (!whole || closed != 0) {
        error = "entry is truncated or damaged";
        return false;
    }
    return true;
}

// Never destroyed, like the asset store, so a bundle destroyed late at exit can still leave it.
std::vector<AssetBundle*>& Loaded() {
    static auto& loaded = *new std::vector<AssetBundle*>();
    // The pointers do not own. Open adds a bundle; Unload and the destructor take it out, so none
    // is left dangling.
    return loaded;
}

}  // namespace

// The open archive and its index. It lasts from Open to Unload, after which impl_ is null, so code
// that uses it must first know that the bundle is still loaded.
struct AssetBundle::Impl {
    struct Asset {
        std::string name;
        const KindInfo* kind = nullptr;
        zip_uint64_t entry = 0;
        nlohmann::json meta;
        // Only a Ref: the object may be destroyed elsewhere, and LoadEntry then builds it again
        // from the archive.
        Ref<Object> loaded;
        std::vector<Ref<Object>> subAssets;  // an atlas's sprites
        bool loading = false;                // guards against a reference cycle inside the bundle
    };

    std::string source;               // for messages: the path, or "<memory>"
    std::vector<std::uint8_t> bytes;  // a bundle loaded from memory reads its archive from here
    zip_t* zip = nullptr;
    std::vector<Asset> assets;  // sorted by name

    ~Impl() {
        // A destructor's body runs before the members are destroyed, so the archive closes while
        // `bytes`, which it may read from, still exists.
        if (zip != nullptr) zip_discard(zip);
    }

    const Asset* Exact(std::string_view name) const {
        // A binary search, so `assets` must be sorted and `name` already normalised.
        auto it = std::lower_bound(assets.begin(), assets.end(), name,
                                   [](const Asset& a, std::string_view n) { return a.name < n; });
        return it != assets.end() && it->name == name ? &*it : nullptr;
    }

    // Index of the asset a look-up names, or -1.
    long Resolve(std::string_view query, const TypeInfo* type) const {
        const std::string q = Normalize(query);
        auto fits = [&](const Asset& a) { return type == nullptr || a.kind->type().IsA(*type); };
        // The full name is tried first; after that the first fitting asset in name order wins.
        // "ui/icon.png" is found by "UI/Icon", "icon.png" and "icon". The type takes part in the
        // choice: with "icon.png" and "icon.txt" both listed, "icon" asked for as a TextAsset
        // passes over the texture and finds the text.
        if (const Asset* a = Exact(q); a != nullptr && fits(*a)) return a - assets.data();
        for (std::size_t i = 0; i < assets.size(); ++i) {
            const Asset& a = assets[i];
            if (!fits(a)) continue;
            const std::string_view file = FileName(a.name);
            if (WithoutExtension(a.name) == q || file == q || WithoutExtension(file) == q) return static_cast<long>(i);
        }
        return -1;
    }
};

void AssetBundleCreateRequest::Finish(Ref<AssetBundle> bundle) {
    // Stored before Complete, so the bundle is in place once the request counts as done. A failed
    // load finishes the request too, with a null Ref.
    bundle_ = std::move(bundle);
    Complete();
}

// Defaulted here, where Impl is a complete type, as its unique_ptr needs.
AssetBundle::AssetBundle() = default;

// Only leaves the list, which does nothing after an Unload. If the archive is still open, Impl's
// own destructor closes it.
AssetBundle::~AssetBundle() {
    auto& loaded = Loaded();
    std::erase(loaded, this);
}

void AssetBundle::DestroyRequested(bool immediate) {
    // Destroying a bundle object unloads it, keeping what was loaded from it.
    Unload(false);
    // The base class takes over when the store reports that it did not destroy the bundle.
    if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
}

// Creates the bundle only after the index has passed all checks. Each failure logs one line and
// returns a null Ref, and the archive closes with `impl`, so a faulty bundle leaves nothing
// behind.
Ref<AssetBundle> AssetBundle::Open(std::unique_ptr<Impl> impl) {
    const std::string what = "AssetBundle '" + impl->source + "': ";
    auto fail = [&](const std::string& text) {
        Debug::LogError(what + text);
        return Ref<AssetBundle>();
    };

    const zip_int64_t indexEntry = zip_name_locate(impl->zip, kIndexEntry, 0);
    if (indexEntry < 0) return fail(std::string("no ") + kIndexEntry + ": not an asset bundle");
    std::vector<std::uint8_t> raw;
    std::string err;
    if (!ReadEntry(impl->zip, static_cast<zip_uint64_t>(indexEntry), kMaxIndexBytes, raw, err)) {
        return fail(std::string(kIndexEntry) + ": " + err);
    }
    const auto index = ParseJson(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    if (index.is_discarded() || !index.is_object()) return fail(std::string(kIndexEntry) + " is not a JSON object");
    const auto format = index.find("format");
    // Here and below the type is checked before get(), which throws on a value of another type.
    if (format == index.end() || !format->is_number_integer() || format->get<long long>() != 1) {
        return fail("unsupported index format");
    }
    const auto name = index.find("name");
    if (name == index.end() || !name->is_string() || name->get<std::string>().empty()) {
        return fail("the index has no bundle name");
    }
    const auto list = index.find("assets");
    if (list == index.end() || !list->is_array()) return fail("the index has no asset list");

    impl->assets.reserve(list->size());
    for (const auto& a : *list) {
        if (!a.is_object()) return fail("an asset entry is not an object");
        const auto an = a.find("name");
        const auto ak = a.find("kind");
        const auto ae = a.find("entry");
        if (an == a.end() || !an->is_string() || an->get<std::string>().empty()) return fail("an asset without a name");
        // Normalised before the check for duplicates, so "Icon.png" and "icon.png" in one index
        // count as the same asset.
        const std::string assetName = Normalize(an->get<std::string>());
        if (ak == a.end() || !ak->is_string()) return fail("asset '" + assetName + "' has no kind");
        const KindInfo* kind = FindKind(ak->get<std::string>());
        if (kind == nullptr) return fail("asset '" + assetName + "' has unknown kind '" + ak->get<std::string>() + "'");
        if (ae == a.end() || !ae->is_string()) return fail("asset '" + assetName + "' has no entry");
        // Entries are located now and read by number later, so a missing one fails the whole
        // bundle at opening and not at first use. Unlike asset names, the entry name is not
        // normalised and must match the archive exactly.
        const zip_int64_t entry = zip_name_locate(impl->zip, ae->get<std::string>().c_str(), 0);
        if (entry < 0) return fail("asset '" + assetName + "': entry '" + ae->get<std::string>() + "' is missing");
        Impl::Asset asset;
        asset.name = assetName;
        asset.kind = kind;
        asset.entry = static_cast<zip_uint64_t>(entry);
        if (const auto m = a.find("meta"); m != a.end()) asset.meta = *m;
        impl->assets.push_back(std::move(asset));
    }
    // The order serves Exact's binary search, and it brings equal names together so that the check
    // below need only compare neighbours.
    std::sort(impl->assets.begin(), impl->assets.end(),
              [](const Impl::Asset& x, const Impl::Asset& y) { return x.name < y.name; });
    for (std::size_t i = 1; i < impl->assets.size(); ++i) {
        if (impl->assets[i].name == impl->assets[i - 1].name) return fail("asset '" + impl->assets[i].name + "' listed twice");
    }

    const std::string bundleName = name->get<std::string>();
    // Loaded bundles have unique names. The comparison is exact, so names that differ in case
    // count as different.
    for (AssetBundle* other : Loaded()) {
        if (other->GetName() == bundleName) {
            return fail("a bundle named '" + bundleName + "' is already loaded; unload it first");
        }
    }
    auto bundle = std::make_unique<AssetBundle>();
    bundle->SetName(bundleName);
    bundle->impl_ = std::move(impl);
    bundle->unloaded_ = false;
    // Listed before the move in the next line, which leaves `bundle` empty.
    Loaded().push_back(bundle.get());
    return AssetStore::Add(std::move(bundle));
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    auto impl = std::make_unique<Impl>();
    impl->source = path;
    int code = 0;
    impl->zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (impl->zip == nullptr) {
        Debug::LogError("AssetBundle '" + path + "': cannot open: " + ZipErrorText(code));
        return nullptr;
    }
    return Open(std::move(impl));
}

Ref<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    auto impl = std::make_unique<Impl>();
    impl->source = "<memory>";
    impl->bytes = std::move(bytes);
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer, which stays with impl->bytes and is read in
    // place. It must not change while the archive is open; passing the Impl on moves only a
    // pointer to it.
    zip_source_t* src = zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &err);
    if (src != nullptr) {
        impl->zip = zip_open_from_source(src, ZIP_RDONLY, &err);
        // An archive that opens takes over the source; after a failure the source is still ours to
        // free.
        if (impl->zip == nullptr) zip_source_free(src);
    }
    // Covers both failures, of the source and of the archive. The message is read before
    // zip_error_fini releases it.
    if (impl->zip == nullptr) {
        Debug::LogError(std::string("AssetBundle '<memory>': cannot open: ") + zip_error_strerror(&err));
        zip_error_fini(&err);
        return nullptr;
    }
    zip_error_fini(&err);
    return Open(std::move(impl));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // The posted call holds the request, so it lives until Finish even if the caller drops it. A
    // load that fails is logged by LoadFromFile.
    ServiceLoop::Post([request, path] { request->Finish(LoadFromFile(path)); });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // Behind a shared_ptr the bytes are not copied along with the posted call, and the call can
    // still move them out, which a vector captured by value would not allow in a lambda that is
    // not mutable.
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    ServiceLoop::Post([request, shared] { request->Finish(LoadFromMemory(std::move(*shared))); });
    return request;
}

std::vector<Ref<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<Ref<AssetBundle>> out;
    for (AssetBundle* b : Loaded()) out.emplace_back(b);
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Walks a copy, as Unload takes each bundle out of Loaded(). The test skips a bundle that was
    // destroyed while an earlier one was unloading.
    for (auto& b : GetAllLoadedAssetBundles()) {
        if (b) b->Unload(unloadAllObjects);
    }
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (unloaded_) return out;
    out.reserve(impl_->assets.size());
    for (const auto& a : impl_->assets) out.push_back(a.name);
    return out;
}

bool AssetBundle::Contains(std::string_view name) const {
    // Stricter than LoadAsset: the full name is needed. With "ui/icon.png" in the bundle,
    // LoadAsset finds "icon" but Contains does not.
    return !unloaded_ && impl_->Exact(Normalize(name)) != nullptr;
}

// Returns the asset at this place in the list, building it when it is not alive. The bundle must
// still be loaded, which the callers check. Failures are logged here and give null, so callers
// need not log them again.
Object* AssetBundle::LoadEntry(std::size_t index) {
    Impl::Asset& a = impl_->assets[index];
    if (Object* live = a.loaded.Get()) return live;
    const std::string what = "AssetBundle '" + GetName() + "': asset '" + a.name + "': ";
    // Reached when building an asset leads back to itself, such as a data asset that refers to its
    // own name. The inner call gives null and the outer one goes on without that reference.
    if (a.loading) {
        Debug::LogError(what + "refers to itself");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    std::string err;
    if (!ReadEntry(impl_->zip, a.entry, kMaxEntryBytes, bytes, err)) {
        Debug::LogError(what + err);
        return nullptr;
    }
    // Atlases, materials and data assets come back into this method for the things they refer to,
    // so the mark must be set before the switch.
    a.loading = true;
    // "ui/icon.png" gives an object named "icon".
    const std::string objectName(WithoutExtension(FileName(a.name)));
    // A view into `bytes`, so a case that moves the bytes away must not use the text afterwards.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::unique_ptr<Object> made;
    std::vector<Ref<Object>> subAssets;
    // A case that fails leaves `made` null and puts the reason in `err`; the code after the switch
    // reports it for all kinds.
    switch (a.kind->kind) {
        case Kind::Text:
            made = std::make_unique<TextAsset>(objectName, std::move(bytes));
            break;
        case Kind::Font:
            made = std::make_unique<Font>(objectName, std::move(bytes));
            break;
        case Kind::Shader:
            made = std::make_unique<Shader>(Shader::NameFromSource(text, objectName), std::string(text));
            break;
        case Kind::Texture: {
            auto tex = std::make_unique<Texture2D>();
            tex->SetName(objectName);
            if (tex->LoadImage(bytes, &err)) made = std::move(tex);
            break;
        }
        case Kind::Audio:
            made = AudioClip::FromWav(objectName, bytes, &err);
            break;
        case Kind::Material:
            made = Material::FromJson(objectName, text,
                                      [this](const std::string& texName) -> Ref<Texture> {
                                          // This bundle first, then the other loaded bundles.
                                          if (auto t = LoadAsset(texName, &Texture::StaticType()).As<Texture>()) return t;
                                          for (AssetBundle* other : Loaded()) {
                                              // Contains wants the full name, so another bundle
                                              // supplies a texture only under its full name, while
                                              // this bundle also accepts the short forms that
                                              // Resolve knows.
                                              if (other == this || !other->Contains(texName)) continue;
                                              if (auto t = other->LoadAsset(texName, &Texture::StaticType()).As<Texture>()) {
                                                  return t;
                                              }
                                          }
                                          return nullptr;
                                      },
                                      &err);
            break;
        case Kind::Prefab:
            made = Prefab::FromJson(objectName, text, &err);
            break;
        case Kind::Manifest:
            made = AssetBundleManifest::FromJson(text, &err);
            break;
        case Kind::Data:
            // This bundle first, then the other loaded bundles, as materials find their textures.
            made = DataAsset::FromJson(objectName, text,
                                       [this](std::string_view ref, const TypeInfo& type) -> Ref<Object> {
                                           // FindReferenced stays silent about a name it does not
                                           // know, so trying several bundles in turn does not fill
                                           // the log.
                                           if (auto found = FindReferenced(ref, type)) return found;
                                           for (AssetBundle* other : Loaded()) {
                                               if (other == this || other->unloaded_) continue;
                                               if (auto found = other->FindReferenced(ref, type)) return found;
                                           }
                                           return nullptr;
                                       },
                                       err);
            break;
        case Kind::Atlas: {
            const auto doc = ParseJson(text);
            // Text that is not an object gives end() as well, so one test covers both a wrong
            // document and a missing texture.
            const auto tex = doc.is_object() ? doc.find("texture") : doc.end();
            if (tex == doc.end() || !tex->is_string()) {
                err = "the atlas names no texture";
                break;
            }
            auto texture = LoadAsset(tex->get<std::string>(), &Texture2D::StaticType()).As<Texture2D>();
            auto atlas = SpriteAtlas::FromJson(objectName, text, texture, &err);
            if (atlas) {
                // Sprites have no entry of their own in the index. This list is how LoadAllAssets,
                // FindReferenced, CountHeldAssets and Unload reach them.
                for (const auto& s : atlas->GetSprites()) subAssets.emplace_back(s.Get());
                made = std::move(atlas);
            }
            break;
        }
    }
    // Cleared after a failed build too, so the asset can be tried again.
    a.loading = false;
    if (!made) {
        Debug::LogError(what + "does not load: " + err);
        return nullptr;
    }
    // Taken before the move below, which hands the object to the store.
    Object* raw = made.get();
    a.loaded = AssetStore::Add(std::move(made));
    a.subAssets = std::move(subAssets);
    return raw;
}

// Finds what a data asset refers to. Unlike LoadAsset it returns null without logging when the
// name is empty or unknown, so the caller can try the next bundle. The bundle must still be
// loaded.
Ref<Object> AssetBundle::FindReferenced(std::string_view name, const TypeInfo& type) {
    if (type.IsA(Sprite::StaticType())) {
        // Sprites are named by their own name inside the bundle's atlases.
        for (std::size_t i = 0; i < impl_->assets.size(); ++i) {
            // An atlas that is still being built has no sprites to offer yet, and LoadEntry would
            // log it as referring to itself.
            if (impl_->assets[i].kind->kind != Kind::Atlas || impl_->assets[i].loading) continue;
            // Sprites are known only once their atlas is built, so the search loads atlases in
            // name order until one holds the sprite. Those loaded on the way stay loaded.
            if (LoadEntry(i) == nullptr) continue;
            for (const auto& sub : impl_->assets[i].subAssets) {
                // Sprite names are compared as they are, with no change of case.
                if (sub && sub->GetName() == name) return sub;
            }
        }
        return nullptr;
    }
    // The empty name is caught here because LoadAsset would log an error for it.
    if (name.empty() || impl_->Resolve(name, &type) < 0) return nullptr;
    return LoadAsset(name, &type);
}

Ref<Object> AssetBundle::LoadAsset(std::string_view name, const TypeInfo* type) {
    if (unloaded_) {
        Debug::LogError("AssetBundle '" + GetName() + "': LoadAsset('" + std::string(name) +
                              "') on an unloaded bundle");
        return nullptr;
    }
    if (name.empty()) {
        Debug::LogError("AssetBundle '" + GetName() + "': LoadAsset with an empty name");
        return nullptr;
    }
    const long index = impl_->Resolve(name, type);
    // A name that is not found gives null without a log line, while an unloaded bundle or an empty
    // name is logged as an error. Only index entries are searched, so a sprite has to be reached
    // through its atlas.
    if (index < 0) return nullptr;
    return Ref<Object>(LoadEntry(static_cast<std::size_t>(index)));
}

std::vector<Ref<Object>> AssetBundle::LoadAllAssets(const TypeInfo* type) {
    std::vector<Ref<Object>> out;
    if (unloaded_) {
        Debug::LogError("AssetBundle '" + GetName() + "': LoadAllAssets on an unloaded bundle");
        return out;
    }
    for (std::size_t i = 0; i < impl_->assets.size(); ++i) {
        // Each entry is loaded whatever `type` asks for, and the filter comes after, as an atlas
        // must be built before its sprites can be compared. Entries that fail are logged by
        // LoadEntry and left out.
        Object* obj = LoadEntry(i);
        if (obj == nullptr) continue;
        if (type == nullptr || obj->GetType().IsA(*type)) out.emplace_back(obj);
        for (const auto& sub : impl_->assets[i].subAssets) {
            if (sub && (type == nullptr || sub->GetType().IsA(*type))) out.push_back(sub);
        }
    }
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, const TypeInfo* type) {
    auto request = std::make_shared<AssetBundleRequest>();
    // The name is copied, as the caller's view may be gone when the call runs. `self` is a Ref, so
    // a bundle destroyed by then is noticed. `type` stays a plain pointer and must outlive the
    // request.
    ServiceLoop::Post([request, self = Ref<AssetBundle>(this), name = std::string(name), type] {
        std::vector<Ref<Object>> found;
        // A bundle unloaded meanwhile answers none.
        if (self && !self->unloaded_) {
            if (auto asset = self->LoadAsset(name, type)) found.push_back(asset);
        }
        // Reached with or without a result, so code that waits for the request is released either
        // way.
        request->Finish(std::move(found));
    });
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const TypeInfo* type) {
    auto request = std::make_shared<AssetBundleRequest>();
    ServiceLoop::Post([request, self = Ref<AssetBundle>(this), type] {
        std::vector<Ref<Object>> found;
        // Tested first because LoadAllAssets would log an error for an unloaded bundle; here that
        // case just gives an empty result.
        if (self && !self->unloaded_) found = self->LoadAllAssets(type);
        request->Finish(std::move(found));
    });
    return request;
}

void AssetBundle::CountHeldAssets(std::unordered_map<const Object*, long>& counts) {
    // Goes through the store and not Loaded(), since a bundle that was unloaded may still hold
    // assets in kept_. Each live Ref adds one to what `counts` already has.
    for (const Ref<AssetBundle>& bundle : AssetStore::FindAll<AssetBundle>()) {
        for (const auto& kept : bundle->kept_) {
            if (kept) ++counts[kept.Get()];
        }
        // An unloaded bundle has no Impl and contributes only what it kept.
        if (!bundle->impl_) continue;
        for (const auto& a : bundle->impl_->assets) {
            if (a.loaded) ++counts[a.loaded.Get()];
            for (const auto& sub : a.subAssets) {
                if (sub) ++counts[sub.Get()];
            }
        }
    }
}

// With true the loaded objects are destroyed, with false they live on and are remembered. A second
// call is allowed: after Unload(false), Unload(true) destroys what was kept, and other repeats do
// nothing.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloaded_) {
        // The assets kept by an earlier Unload(false) go now.
        if (unloadAllLoadedObjects) {
            for (auto& obj : kept_) AssetStore::Destroy(obj.Get());
            kept_.clear();
        }
        return;
    }
    // Marked and taken off the list before any object is destroyed, so code that runs during the
    // destruction already finds the bundle unloaded.
    unloaded_ = true;
    std::erase(Loaded(), this);
    auto impl = std::move(impl_);  // the archive closes when this goes out of scope
    for (auto& a : impl->assets) {
        // Sprites first: they belong to their atlas.
        for (auto& sub : a.subAssets) {
            if (unloadAllLoadedObjects) {
                AssetStore::Destroy(sub.Get());
            } else if (sub) {
                // Remembered so that a later Unload(true) can still destroy it and CountHeldAssets
                // can count it. Objects that have already gone are not added.
                kept_.push_back(sub);
            }
        }
        if (unloadAllLoadedObjects) {
            AssetStore::Destroy(a.loaded.Get());
        } else if (a.loaded) {
            kept_.push_back(a.loaded);
        }
    }
}

}  // namespace engine
