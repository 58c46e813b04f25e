/*
 * Turns the packer's JSON or a ready list of entries into an immutable lookup structure for bundle
 * names, hashes and dependencies. FromJson checks only the shape of the document and hands the
 * entries to FromEntries, which checks names and references and builds the index. The queries then
 * go through Lookup, which maps a name to a position in the entry list, so the two members must
 * stay in step. Names are compared exactly, including case.
 */
#include "engine/AssetBundleManifest.h"

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"

namespace engine {

namespace {
// Gives -1 for a non-digit, so Parse can reject a bad pair by its sign.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The length test comes first because the loop reads both characters of 16 pairs without further
// bounds checks.
std::optional<Hash128> Hash128::Parse(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit of a pair is the high half: "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Hash128(bytes);
}

std::string Hash128::ToString() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        // Reverses Parse: 167 >> 4 is 10, written 'a', and 167 & 15 is 7.
        out[2 * i] = kDigits[bytes_[i] >> 4];
        out[2 * i + 1] = kDigits[bytes_[i] & 15];
    }
    return out;
}

bool Hash128::IsValid() const {
    for (auto b : bytes_) {
        if (b != 0) return true;
    }
    return false;
}

std::unique_ptr<AssetBundleManifest> AssetBundleManifest::FromEntries(std::vector<Entry> entries, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<AssetBundleManifest> {
        if (error != nullptr) *error = "bundle manifest: " + std::move(text);
        return nullptr;
    };
    auto manifest = std::make_unique<AssetBundleManifest>();
    manifest->SetName("AssetBundleManifest");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.empty()) return fail("a bundle without a name");
        // The map stores positions, not pointers, so they stay right when the whole vector is
        // moved into the manifest below.
        if (!manifest->byName_.emplace(entries[i].name, i).second) return fail("bundle '" + entries[i].name + "' listed twice");
    }
    // A second pass, since a bundle may depend on one listed after it. A bundle naming itself
    // passes, as do cycles.
    for (const auto& e : entries) {
        for (const auto& d : e.dependencies) {
            if (!manifest->byName_.contains(d)) return fail("bundle '" + e.name + "' depends on unknown bundle '" + d + "'");
        }
    }
    // Moved last, because the checks and their error texts still read the entries.
    manifest->entries_ = std::move(entries);
    return manifest;
}

std::unique_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(std::string_view json, std::string* error) {
    const auto doc = ParseJson(json);
    auto fail = [&](std::string text) -> std::unique_ptr<AssetBundleManifest> {
        if (error != nullptr) *error = "bundle manifest: " + std::move(text);
        return nullptr;
    };
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    // Only the integer 1: a text or a huge number is as unknown as 2, never a type error.
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer() || format->get<long long>() != 1) return fail("unknown format");
    const auto bundles = doc.find("bundles");
    if (bundles == doc.end() || !bundles->is_array()) return fail("no bundle list");
    std::vector<Entry> entries;
    for (const auto& b : *bundles) {
        if (!b.is_object()) return fail("a bundle entry is not an object");
        const auto name = b.find("name");
        const auto hash = b.find("hash");
        if (name == b.end() || !name->is_string()) return fail("a bundle entry without a name");
        Entry e;
        e.name = name->get<std::string>();
        // A missing hash is accepted and stays all-zero, but one that is present must parse.
        if (hash != b.end()) {
            auto parsed = hash->is_string() ? Hash128::Parse(hash->get<std::string>()) : std::nullopt;
            if (!parsed) return fail("bundle '" + e.name + "' has a malformed hash");
            e.hash = *parsed;
        }
        if (const auto deps = b.find("dependencies"); deps != b.end()) {
            if (!deps->is_array()) return fail("bundle '" + e.name + "' has a malformed dependency list");
            for (const auto& d : *deps) {
                if (!d.is_string()) return fail("bundle '" + e.name + "' has a malformed dependency list");
                e.dependencies.push_back(d.get<std::string>());
            }
        }
        entries.push_back(std::move(e));
    }
    return FromEntries(std::move(entries), error);
}

std::string AssetBundleManifest::ToJson() const {
    nlohmann::json bundles = nlohmann::json::array();
    for (const auto& e : entries_) {
        bundles.push_back({{"name", e.name}, {"hash", e.hash.ToString()}, {"dependencies", e.dependencies}});
    }
    return nlohmann::json{{"format", 1}, {"bundles", bundles}}.dump(1);
}

// The pointer aims into entries_, so it is good only while the manifest lives and that vector is
// unchanged.
const AssetBundleManifest::Entry* AssetBundleManifest::Lookup(std::string_view bundle) const {
    auto it = byName_.find(std::string(bundle));
    return it == byName_.end() ? nullptr : &entries_[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    const Entry* e = Lookup(bundle);
    return e != nullptr ? e->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    const Entry* root = Lookup(bundle);
    if (root == nullptr) return out;
    // Starting with the root marked keeps a cycle from pushing it again.
    std::unordered_set<const Entry*> seen{root};
    // Depth first, post-order: a bundle is listed after the bundles it depends on. An explicit
    // stack, so a long dependency chain in a hostile manifest cannot exhaust the call stack.
    std::vector<std::pair<const Entry*, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        // These references point into the stack's storage, which emplace_back may reallocate; so
        // next is advanced before the push and neither is used after it.
        auto& [entry, next] = stack.back();
        if (next == entry->dependencies.size()) {
            if (entry != root) out.push_back(entry->name);
            stack.pop_back();
            continue;
        }
        const Entry* dep = Lookup(entry->dependencies[next++]);
        // Marking on push keeps shared dependencies single. If A needs B and C, and B needs C, the
        // stack grows A, B, C; C is listed, then B, and A's own C is skipped, giving C, B.
        if (dep != nullptr && seen.insert(dep).second) stack.emplace_back(dep, 0);
    }
    return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
    const Entry* e = Lookup(bundle);
    return e != nullptr ? e->hash : Hash128();
}

}  // namespace engine
