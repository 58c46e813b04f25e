/*
 * Turns a build map and a folder of source files into bundle files plus one manifest bundle.
 * BuildBundles reads the map, ParseBuildMap validates it, and a Builder does the rest in a fixed
 * order: Collect assigns files and asset names for the whole map, Prepare reads and checks each
 * bundle's files, then the manifest is made and writing begins. Collect has to finish first
 * because TextureRef resolves references through the name table it fills, which spans bundles.
 * Errors travel as text in the result or an error parameter, and the first one ends the build.
 */
#include "pack/BundleBuilder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "pack/BundleWriter.h"

namespace kivpack {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A '/'-separated relative path with no empty, "." or ".." segment.
bool IsCleanRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    if (path.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing slash is seen: for "ui/" the second round starts at 3,
    // which equals the size, gets an empty segment and rejects the path. For "ui" the next start
    // is 3, past the size 2, and the loop ends.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

// Resolves `ref` (relative to the folder of `from`, both source-relative) lexically; none when it
// leaves the source folder.
std::optional<std::string> ResolveRelative(const std::string& from, const std::string& ref) {
    if (ref.empty() || ref.front() == '/' || ref.find('\\') != std::string::npos) return std::nullopt;
    std::vector<std::string> parts;
    const auto slash = from.rfind('/');
    // The reference replaces the file name of from: "ui/login/a.mat.json" with "../shared/b.png"
    // joins to "ui/login/../shared/b.png" and comes out as "ui/shared/b.png".
    std::string joined = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + ref;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            // Nothing left to pop means the path climbs above the source folder, even if later
            // segments would lead back into it.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

struct KindRule {
    std::string_view extension;
    std::string_view kind;
    bool dropJson;  // ".prefab.json" names the asset ".prefab"
};

// Compound extensions first.
constexpr KindRule kRules[] = {
    {".prefab.json", "prefab", true}, {".mat.json", "material", true}, {".atlas.json", "atlas", true},
    {".txt", "text", false},          {".bytes", "text", false},       {".json", "text", false},
    {".lua", "text", false},          {".xml", "text", false},         {".csv", "text", false},
    {".png", "texture", false},       {".jpg", "texture", false},      {".jpeg", "texture", false},
    {".tga", "texture", false},       {".bmp", "texture", false},      {".wav", "audio", false},
    {".shader", "shader", false},     {".ttf", "font", false},         {".otf", "font", false},
    {".asset", "data", false},
};

// Takes the first match, so "panel.prefab.json" hits ".prefab.json" before ".json" could make it
// text. The pointer leads into the constant table and stays valid for the whole run; null means
// the extension is unsupported.
const KindRule* RuleFor(const std::string& path) {
    const std::string lower = Lower(path);
    for (const auto& r : kRules) {
        if (EndsWith(lower, r.extension)) return &r;
    }
    return nullptr;
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

// One source file on its way into a bundle.
struct Source {
    std::string path;  // source-relative
    const KindRule* rule;
    std::string assetName;
};

// Good for one Run per object, because Collect appends to sources_ without clearing it.
class Builder {
public:
    // Brings the root into the form asset names use: "Assets\GameAssets" becomes
    // "assets/gameassets/". An empty root stays empty, so names are then just the lower-cased
    // paths.
    Builder(const BuildOptions& options, BuildMap map) : options_(options), map_(std::move(map)) {
        root_ = Lower(map_.assetRoot);
        for (char& c : root_) {
            if (c == '\\') c = '/';
        }
        if (!root_.empty() && root_.back() != '/') root_ += '/';
    }

    BuildResult Run() {
        BuildResult result;
        if (!Collect(result.error)) return result;
        std::vector<std::pair<BuiltBundle, std::vector<AssetInput>>> prepared;
        for (const auto& def : map_.bundles) {
            std::vector<AssetInput> assets;
            if (!Prepare(def, assets, result.error)) {
                result.error = "bundle '" + def.name + "': " + result.error;
                return result;
            }
            BuiltBundle built;
            built.name = def.name;
            built.file = options_.out / def.name;
            // Hashes the data after Check has rewritten it, so the hash describes the bytes that
            // go into the bundle. This must come before assets is moved away.
            built.hash = ContentHash(def.name, assets);
            for (const auto& a : assets) built.assets.push_back(a.name);
            std::sort(built.assets.begin(), built.assets.end());
            prepared.emplace_back(std::move(built), std::move(assets));
        }

        std::vector<engine::AssetBundleManifest::Entry> entries;
        for (const auto& [built, assets] : prepared) {
            const BundleSpec& def = Spec(built.name);
            entries.push_back({built.name, built.hash, def.dependencies});
        }
        // Sorted by name so that the entry order does not depend on the build map, while
        // result.bundles keeps the map's order.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        std::string err;
        auto manifest = engine::AssetBundleManifest::FromEntries(std::move(entries), &err);
        if (!manifest) {
            result.error = err;
            return result;
        }

        // Files appear on disk only from here on, after all bundles and the manifest have been
        // accepted in memory. A failed write returns at once with ok still false, and
        // result.bundles then holds the bundles written before it.
        for (auto& [built, assets] : prepared) {
            if (!WriteBundle(built.file, built.name, std::move(assets), result.error)) return result;
            result.bundles.push_back(std::move(built));
        }
        std::string manifestName = options_.manifestName;
        // For "build/out" the default is "out". With a trailing slash the normalized path has an
        // empty filename, so the next line takes the name from the parent path, again "out".
        if (manifestName.empty()) manifestName = fs::absolute(options_.out).lexically_normal().filename().string();
        if (manifestName.empty()) manifestName = fs::absolute(options_.out).lexically_normal().parent_path().filename().string();
        result.manifestName = BundleFileName(manifestName);
        result.manifestFile = options_.out / result.manifestName;
        // The manifest is packed like any other bundle, with its JSON as the single asset, and
        // written after the bundles it lists.
        std::vector<AssetInput> manifestAsset{{std::string(kManifestAssetName), "manifest", AsBytes(manifest->ToJson()), nullptr}};
        if (!WriteBundle(result.manifestFile, result.manifestName, std::move(manifestAsset), result.error)) return result;
        result.ok = true;
        return result;
    }

private:
    // Requires a name from the map, as the search result is dereferenced directly. The callers
    // here pass the map's own bundle names or dependencies, which ParseBuildMap has matched
    // against them.
    const BundleSpec& Spec(const std::string& name) const {
        return *std::find_if(map_.bundles.begin(), map_.bundles.end(), [&](const BundleSpec& b) { return b.name == name; });
    }

    // Gathers every bundle's files and names its assets.
    bool Collect(std::string& error) {
        std::error_code ec;
        if (!fs::is_directory(options_.src, ec)) {
            error = "source folder " + options_.src.string() + " does not exist";
            return false;
        }
        std::map<std::string, std::string> claimedBy;  // source path -> bundle
        for (const auto& def : map_.bundles) {
            auto& files = sources_[def.name];
            // A sorted set: a file listed both by itself and through its folder counts once, and
            // the processing order does not depend on how the file system lists entries.
            std::set<std::string> paths;
            for (const auto& entry : def.assets) {
                const fs::path full = options_.src / entry;
                if (fs::is_directory(full, ec)) {
                    // On failure increment sets ec and moves the iterator to the end, so only the
                    // check after the loop tells an aborted listing from a complete one.
                    for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::recursive_directory_iterator();
                         it.increment(ec)) {
                        const std::string leaf = it->path().filename().string();
                        // For a hidden folder the pending descent is cancelled too, otherwise its
                        // contents would still be visited. An entry named directly in the map is
                        // not subject to this test.
                        if (!leaf.empty() && leaf.front() == '.') {
                            if (it->is_directory(ec)) it.disable_recursion_pending();
                            continue;
                        }
                        if (it->is_regular_file(ec)) paths.insert(it->path().lexically_relative(options_.src).generic_string());
                    }
                    if (ec) {
                        error = "cannot list " + full.string() + ": " + ec.message();
                        return false;
                    }
                } else if (fs::is_regular_file(full, ec)) {
                    paths.insert(entry);
                } else {
                    error = "bundle '" + def.name + "': " + entry + " does not exist";
                    return false;
                }
            }
            std::map<std::string, std::string> names;  // asset name -> source path
            for (const auto& p : paths) {
                const KindRule* rule = RuleFor(p);
                if (rule == nullptr) {
                    error = "bundle '" + def.name + "': " + p + " has no supported extension";
                    return false;
                }
                auto [it, fresh] = claimedBy.emplace(p, def.name);
                if (!fresh) {
                    error = p + " is in both '" + it->second + "' and '" + def.name + "'";
                    return false;
                }
                std::string name = root_ + Lower(p);
                if (rule->dropJson) name.resize(name.size() - std::string_view(".json").size());
                // Two files clash here when their paths differ only in case, such as "Logo.png"
                // and "logo.png", since the name is lower-cased.
                if (auto [at, added] = names.emplace(name, p); !added) {
                    error = "bundle '" + def.name + "': " + p + " and " + at->second + " give the same asset name " + name;
                    return false;
                }
                assetBundle_[name] = def.name;
                files.push_back({p, rule, name});
            }
        }
        return true;
    }

    // The bundle itself and everything it depends on, directly or not.
    std::set<std::string> Reachable(const std::string& bundle) const {
        // seen is both the answer and the guard against repeats: a bundle is queued only when
        // first inserted, so one reached over two routes is expanded once. If a depends on b and b
        // on c, starting at a yields a, b and c.
        std::set<std::string> seen{bundle};
        std::vector<std::string> todo{bundle};
        while (!todo.empty()) {
            const std::string b = todo.back();
            todo.pop_back();
            for (const auto& d : Spec(b).dependencies) {
                if (seen.insert(d).second) todo.push_back(d);
            }
        }
        return seen;
    }

    // A texture referred to by `from`, as an asset name a loader will find.
    std::optional<std::string> TextureRef(const Source& from, const std::string& ref, const std::set<std::string>& allowed,
                                          std::string& error) {
        auto path = ResolveRelative(from.path, ref);
        if (!path) {
            error = from.path + ": texture path '" + ref + "' leaves the source folder";
            return std::nullopt;
        }
        const KindRule* rule = RuleFor(*path);
        // Lower-cased like the names Collect stored, so a reference finds its texture even if its
        // case differs from the file's.
        const std::string name = root_ + Lower(*path);
        auto owner = assetBundle_.find(name);
        // assetBundle_ holds assets of all kinds, so the rule is tested as well: a packed text
        // file is found there but refused as a texture. The null test has to stand before the kind
        // is read.
        if (rule == nullptr || rule->kind != "texture" || owner == assetBundle_.end()) {
            error = from.path + ": texture '" + ref + "' is not a texture of any bundle";
            return std::nullopt;
        }
        if (!allowed.contains(owner->second)) {
            error = from.path + ": texture '" + ref + "' is in bundle '" + owner->second + "', " +
                    (from.rule->kind == "atlas" ? "but an atlas takes its texture from its own bundle"
                                                : "which this bundle does not depend on");
            return std::nullopt;
        }
        return name;
    }

    bool Prepare(const BundleSpec& def, std::vector<AssetInput>& assets, std::string& error) {
        // Materials may use textures from the whole reachable set, atlases only from own; Check
        // picks between the two.
        const std::set<std::string> reachable = Reachable(def.name);
        const std::set<std::string> own{def.name};
        for (const Source& s : sources_[def.name]) {
            AssetInput in{s.assetName, std::string(s.rule->kind), {}, nullptr};
            if (!ReadFile(options_.src / s.path, in.data, error)) return false;
            if (!Check(s, in, reachable, own, error)) return false;
            assets.push_back(std::move(in));
        }
        return true;
    }

    // Loads the file the way the engine will, and rewrites texture references to asset names.
    bool Check(const Source& s, AssetInput& in, const std::set<std::string>& reachable, const std::set<std::string>& own,
               std::string& error) {
        // Text, shader and font files match no branch and go in as read. The failing returns use
        // the comma operator: the message is stored in error, then false is returned.
        std::string err;
        const std::string kind(s.rule->kind);
        if (kind == "texture") {
            engine::Texture2D tex;
            if (!tex.LoadImage(in.data, &err)) return error = s.path + ": " + err, false;
        } else if (kind == "audio") {
            if (!engine::AudioClip::FromWav(s.path, in.data, &err)) return error = err, false;
        } else if (kind == "data") {
            // The type is known only to the client that loads it: the packer checks the shape.
            auto doc = nlohmann::json::parse(in.data.begin(), in.data.end(), nullptr, false);
            // A parse failure gives a discarded value instead of an exception, and is_object is
            // false for it. contains has to come before the subscript, which would insert a
            // missing key.
            const bool typed = doc.is_object() && doc.contains("type") && doc["type"].is_string();
            if (!typed) return error = s.path + ": a data asset is a JSON object with a \"type\" name", false;
            if (doc.contains("fields") && !doc["fields"].is_object()) {
                return error = s.path + ": the data asset's \"fields\" is not an object", false;
            }
        } else if (kind == "prefab") {
            if (!engine::Prefab::FromJson(s.path, AsText(in.data), &err)) return error = err, false;
        } else if (kind == "material" || kind == "atlas") {
            auto doc = nlohmann::json::parse(in.data.begin(), in.data.end(), nullptr, false);
            if (doc.is_discarded() || !doc.is_object()) return error = s.path + ": not a JSON object", false;
            if (kind == "material") {
                if (auto t = doc.find("textures"); t != doc.end() && t->is_object()) {
                    for (auto& [prop, ref] : t->items()) {
                        if (!ref.is_string()) continue;  // reported by the check below
                        auto name = TextureRef(s, ref.get<std::string>(), reachable, error);
                        if (!name) return false;
                        // ref refers into doc, so this edits the document itself: in
                        // "mats/a.mat.json", "../tex/B.png" becomes "assets/gameassets/tex/b.png"
                        // under the default root.
                        ref = *name;
                    }
                }
                // Serializing again puts the new references into the stored data. Whitespace in
                // the source file therefore affects neither the bundle's bytes nor its hash.
                in.data = AsBytes(doc.dump(1));
                // Any texture will do for the check: the references were resolved above.
                engine::Texture2D stand(1, 1);
                // The lookup returns the same 1x1 texture for each name, so this tests the
                // material's JSON and not its pictures. stand is declared before mat and therefore
                // outlives it.
                auto mat = engine::Material::FromJson(
                    s.path, AsText(in.data), [&](const std::string&) { return engine::Ref<engine::Texture>(&stand); }, &err);
                if (!mat) return error = err, false;
            } else {
                auto t = doc.find("texture");
                if (t == doc.end() || !t->is_string()) return error = s.path + ": the atlas names no texture", false;
                auto name = TextureRef(s, t->get<std::string>(), own, error);
                if (!name) return false;
                const std::string texPath = ResolveRelative(s.path, t->get<std::string>()).value();
                *t = *name;
                in.data = AsBytes(doc.dump(1));
                std::vector<std::uint8_t> texBytes;
                // texPath was taken from the reference before that was overwritten with the asset
                // name. It keeps the case of the reference and lacks the asset root, so it can be
                // opened under the source folder.
                if (!ReadFile(options_.src / texPath, texBytes, error)) return false;
                auto tex = std::make_unique<engine::Texture2D>();
                if (!tex->LoadImage(texBytes, &err)) return error = texPath + ": " + err, false;
                auto atlas = engine::SpriteAtlas::FromJson(s.path, AsText(in.data), engine::Ref<engine::Texture2D>(tex.get()), &err);
                if (!atlas) return error = err, false;
            }
        }
        return true;
    }

    // Held by reference, so the caller's options must outlive the Builder.
    const BuildOptions& options_;
    BuildMap map_;
    std::string root_;
    std::map<std::string, std::vector<Source>> sources_;  // bundle -> files
    std::map<std::string, std::string> assetBundle_;      // asset name -> bundle
};

}  // namespace

// Applying it twice changes nothing, so names with and without the extension can be mixed. The
// comparison is case-sensitive: "ui.DATA" becomes "ui.DATA.data".
std::string BundleFileName(std::string_view name) {
    std::string out(name);
    if (!EndsWith(out, kBundleExtension)) out += kBundleExtension;
    return out;
}

// Checks each entry as it is read; checks that need the full list of names follow the main loop.
// An absent "assetRoot" keeps the default, and an empty "bundles" list is accepted.
std::optional<BuildMap> ParseBuildMap(std::string_view json, std::string& error) {
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    auto fail = [&](std::string text) -> std::optional<BuildMap> {
        error = "build map: " + std::move(text);
        return std::nullopt;
    };
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    BuildMap map;
    if (auto r = doc.find("assetRoot"); r != doc.end()) {
        if (!r->is_string()) return fail("\"assetRoot\" is not a string");
        map.assetRoot = r->get<std::string>();
    }
    auto list = doc.find("bundles");
    if (list == doc.end() || !list->is_array()) return fail("no \"bundles\" list");
    std::set<std::string> names;
    for (const auto& b : *list) {
        if (!b.is_object()) return fail("a bundle entry is not an object");
        auto n = b.find("name");
        if (n == b.end() || !n->is_string() || !IsCleanRelative(n->get<std::string>())) {
            return fail("a bundle needs a relative '/'-separated name without '.' or '..' parts");
        }
        BundleSpec def;
        def.name = BundleFileName(n->get<std::string>());
        // Compared with the extension added, so "ui" and "ui.data" count as the same bundle.
        if (!names.insert(def.name).second) return fail("bundle '" + def.name + "' listed twice");
        auto assets = b.find("assets");
        if (assets == b.end() || !assets->is_array()) return fail("bundle '" + def.name + "' has no \"assets\" list");
        for (const auto& a : *assets) {
            // These paths are later joined to the source folder, so a ".." segment could reach
            // files outside it.
            if (!a.is_string() || !IsCleanRelative(a.get<std::string>())) {
                return fail("bundle '" + def.name + "': asset paths must be relative to the source folder, without '.' or '..' parts");
            }
            def.assets.push_back(a.get<std::string>());
        }
        if (auto deps = b.find("dependencies"); deps != b.end()) {
            if (!deps->is_array()) return fail("bundle '" + def.name + "': \"dependencies\" is not a list");
            for (const auto& d : *deps) {
                if (!d.is_string()) return fail("bundle '" + def.name + "': a dependency is not a name");
                const std::string dep = BundleFileName(d.get<std::string>());
                if (dep == def.name) return fail("bundle '" + def.name + "' depends on itself");
                // A repeated dependency is dropped without an error and keeps its first position;
                // "fx" and "fx.data" are the same one by now.
                if (std::find(def.dependencies.begin(), def.dependencies.end(), dep) == def.dependencies.end()) {
                    def.dependencies.push_back(dep);
                }
            }
        }
        map.bundles.push_back(std::move(def));
    }
    // Has to wait until the whole list is read, because a bundle may depend on one listed after
    // it. It also has to precede the cycle search, where an unknown name would never be dropped
    // and would look like a cycle.
    for (const auto& b : map.bundles) {
        for (const auto& d : b.dependencies) {
            if (!names.contains(d)) return fail("bundle '" + b.name + "' depends on unknown bundle '" + d + "'");
        }
    }
    // Cycles: repeatedly drop bundles whose dependencies are all dropped; what stays is a cycle.
    std::set<std::string> done;
    // Each pass drops at least one bundle or is the last. With a on b, b on c and c on nothing,
    // listed in that order, the passes drop c, then b, then a, and a fourth finds no progress and
    // stops.
    for (bool progress = true; progress;) {
        progress = false;
        for (const auto& b : map.bundles) {
            if (done.contains(b.name)) continue;
            if (std::all_of(b.dependencies.begin(), b.dependencies.end(), [&](const auto& d) { return done.contains(d); })) {
                done.insert(b.name);
                progress = true;
            }
        }
    }
    for (const auto& b : map.bundles) {
        if (!done.contains(b.name)) return fail("bundle '" + b.name + "' is part of a dependency cycle");
    }
    return map;
}

BuildResult BuildBundles(const BuildOptions& options) {
    BuildResult result;
    const fs::path mapPath = options.map.value_or(options.src / kDefaultMapName);
    std::vector<std::uint8_t> raw;
    if (!ReadFile(mapPath, raw, result.error)) {
        // Replaces ReadFile's message with one that says the unreadable file is the build map.
        result.error = "build map " + mapPath.string() + " cannot be read";
        return result;
    }
    auto map = ParseBuildMap(AsText(raw), result.error);
    if (!map) return result;
    return Builder(options, std::move(*map)).Run();
}

}  // namespace kivpack
