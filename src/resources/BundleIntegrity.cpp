/*
 * Computes a hash over what a bundle contains, not over the bytes of its zip file, and compares it
 * with an expected one. ContentHash opens the zip in memory, reads the index, sorts the assets by
 * name and feeds names, kinds, metadata and entry data to MD5. Packing the same content with
 * another compression or entry order therefore gives the same hash. Check turns the result into a
 * text, where an empty one means a match.
 */
#include "resources/BundleIntegrity.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AssetBundle.h"
#include "engine/JsonText.h"
#include "engine/ZipRead.h"

namespace Framework {

namespace {

// The largest index and entry a bundle may hold; larger ones are refused rather than inflated.
constexpr zip_uint64_t kMaxIndexBytes = 64ull << 20;
// 1 GiB for a single asset entry, against 64 MiB for the index.
constexpr zip_uint64_t kMaxEntryBytes = 1ull << 30;

// Discards instead of closing, as nothing is ever written back; this also frees the source that
// the archive has taken over.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// On false, err holds the reason and out must not be used.
bool ReadEntry(zip_t* zip, const std::string& name, zip_uint64_t limit, std::vector<std::uint8_t>& out, std::string& err) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        err = "entry '" + name + "' is missing";
        return false;
    }
    // Tested on the stated size before the entry is opened, so nothing is inflated for an entry
    // over the limit.
    if (st.size > limit) {
        err = "entry '" + name + "' is too large";
        return false;
    }
    zip_file_t* f = zip_fopen(zip, name.c_str(), 0);
    if (f == nullptr) {
        err = "entry '" + name + "' does not open";
        return false;
    }
    // The stated size must be the real one, neither more nor less.
    const bool whole = engine::ReadZipEntryFully(f, st.size, out);
    // Closed before the result is looked at, so that both outcomes release the handle.
    zip_fclose(f);
    if (!whole) {
        err = "entry '" + name + "' is damaged";
        return false;
    }
    return true;
}

std::string Lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values other than EOF, which a
    // plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One asset from the index: name in lower case, meta as JSON text or empty, entry as the name of
// its data in the zip.
struct Asset {
    std::string name, kind, meta, entry;
};

}  // namespace

std::optional<engine::Hash128> BundleIntegrity::ContentHash(std::span<const std::uint8_t> file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<engine::Hash128> {
        // The caller may pass no error pointer and then learns only that there is no hash.
        if (error != nullptr) *error = why;
        return std::nullopt;
    };
    if (file.empty()) return fail("the file is empty");
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves the buffer with the caller and nothing is copied, so file must stay alive as
    // long as the archive is open.
    zip_source_t* src = zip_source_buffer_create(file.data(), file.size(), 0, &zerr);
    if (src == nullptr) {
        zip_error_fini(&zerr);
        return fail("the file cannot be read");
    }
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!zip) {
        // The archive takes over the source only when it opens; after a failure it must be freed
        // here.
        zip_source_free(src);
        // Copied before zip_error_fini, because the text belongs to zerr.
        const std::string why = std::string("not a bundle file: ") + zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);

    std::vector<std::uint8_t> indexBytes;
    std::string err;
    if (!ReadEntry(zip.get(), engine::AssetBundle::kIndexEntry, kMaxIndexBytes, indexBytes, err)) return fail(err);
    const auto index =
        engine::ParseJson(std::string_view(reinterpret_cast<const char*>(indexBytes.data()), indexBytes.size()));
    // Each key is tested with contains before it is read: operator[] on a const JSON object is
    // undefined for an absent key.
    if (!index.is_object() || !index.contains("name") || !index["name"].is_string() || !index.contains("assets") ||
        !index["assets"].is_array()) {
        return fail("the bundle index is malformed");
    }
    std::vector<Asset> assets;
    for (const auto& a : index["assets"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("kind") ||
            !a["kind"].is_string() || !a.contains("entry") || !a["entry"].is_string()) {
            return fail("the bundle index is malformed");
        }
        Asset asset{Lower(a["name"].get<std::string>()), a["kind"].get<std::string>(), {},
                    a["entry"].get<std::string>()};
        // An absent meta and a null one both leave the text empty and so give the same hash.
        if (a.contains("meta") && !a["meta"].is_null()) asset.meta = a["meta"].dump();
        assets.push_back(std::move(asset));
    }
    // Makes the hash independent of the order in the index. The lower-cased names are both sorted
    // and hashed, so a change of letter case in an asset name does not alter the result.
    std::sort(assets.begin(), assets.end(), [](const Asset& x, const Asset& y) { return x.name < y.name; });

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return fail("no digest available");
    auto feed = [&](const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); };
    // The size includes the terminating NUL, so "ab" followed by "c" feeds other bytes than "a"
    // followed by "bc".
    auto feedText = [&](const std::string& s) { feed(s.c_str(), s.size() + 1); };  // the NUL separates
    auto feedSize = [&](std::uint64_t n) {
        std::uint8_t le[8];
        // Lowest byte first on any machine: 300 is fed as 2C 01 and six zero bytes.
        for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(n >> (8 * i));
        feed(le, sizeof le);
    };
    // The tag, the order and the form of these fields define the hash. Changing any of them
    // changes the hash of every bundle, and Check would then refuse files against manifests made
    // the old way.
    feedText("kiv-bundle-1");
    feedText(index["name"].get<std::string>());
    feedSize(assets.size());
    std::vector<std::uint8_t> data;
    for (const auto& a : assets) {
        if (!ReadEntry(zip.get(), a.entry, kMaxEntryBytes, data, err)) return fail(err);
        feedText(a.name);
        feedText(a.kind);
        feedText(a.meta);
        // The length goes in before the data, so the end of one asset cannot be taken for the
        // start of the next. The entry's name in the zip is not fed.
        feedSize(data.size());
        feed(data.data(), data.size());
    }
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
    return engine::Hash128(digest);
}

std::string BundleIntegrity::Check(std::span<const std::uint8_t> file, const engine::Hash128& expected) {
    std::string err;
    // An unreadable file is reported first, then an unusable expected hash, and only then a
    // difference between the two.
    const auto hash = ContentHash(file, &err);
    if (!hash) return err;
    if (!expected.IsValid()) return "no hash is known for it";
    if (*hash != expected) return "its content hash " + hash->ToString() + " differs from the manifest's " + expected.ToString();
    return {};
}

}  // namespace Framework
