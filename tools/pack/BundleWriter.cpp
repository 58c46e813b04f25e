/*
 * Packs a list of assets into a zip archive with a JSON index, and computes an MD5 hash over a
 * bundle's name and assets. WriteBundle and ContentHash each lower-case and sort their own copy of
 * the list, so the order the caller gives does not matter. The archive is only put together in
 * memory until the final close writes it.
 */
#include "pack/BundleWriter.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <system_error>

#include "engine/AssetBundle.h"

namespace kivpack {

namespace {

// 2000-01-01 00:00:00 UTC: any fixed time keeps rebuilt bundles byte-identical.
constexpr time_t kEntryTime = 946684800;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void SortByName(std::vector<AssetInput>& assets) {
    for (auto& a : assets) a.name = Lower(a.name);
    std::sort(assets.begin(), assets.end(), [](const AssetInput& x, const AssetInput& y) { return x.name < y.name; });
}

// Already-compressed formats are stored as they are.
bool Precompressed(const AssetInput& a) {
    // Expects a lower-cased name, which SortByName ensures before WriteBundle calls this; ".PNG"
    // would not match. Textures such as .tga and .bmp are deflated.
    if (a.kind != "texture") return false;
    const auto dot = a.name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : a.name.substr(dot);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

// WriteBundle uses this for both the index and the archive entry, so the two agree.
std::string EntryFor(const std::string& assetName) { return "data/" + Lower(assetName); }

engine::Hash128 ContentHash(const std::string& bundleName, const std::vector<AssetInput>& input) {
    std::vector<AssetInput> assets = input;
    SortByName(assets);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
    auto feed = [&](const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); };
    auto feedText = [&](const std::string& s) { feed(s.data(), s.size() + 1); };  // with its NUL, as a separator
    // A fixed little-endian order makes the hash the same on every machine: 258 is fed as 2, 1 and
    // six zero bytes.
    auto feedSize = [&](std::uint64_t n) {
        std::uint8_t le[8];
        for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(n >> (8 * i));
        feed(le, sizeof le);
    };
    feedText("kiv-bundle-1");
    feedText(bundleName);
    feedSize(assets.size());
    for (const auto& a : assets) {
        feedText(a.name);
        feedText(a.kind);
        feedText(a.meta.is_null() ? std::string() : a.meta.dump());
        // The size goes in front because the data may itself contain NUL bytes, so a separator
        // could not mark its end.
        feedSize(a.data.size());
        feed(a.data.data(), a.data.size());
    }
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
    return engine::Hash128(digest);
}

bool WriteBundle(const std::filesystem::path& file, const std::string& bundleName, std::vector<AssetInput> assets,
                 std::string& error) {
    SortByName(assets);
    // Sorting has put equal names side by side, so comparing neighbours finds every duplicate,
    // including names that differed only in case.
    for (std::size_t i = 1; i < assets.size(); ++i) {
        if (assets[i].name == assets[i - 1].name) {
            error = "asset '" + assets[i].name + "' given twice";
            return false;
        }
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : assets) {
        nlohmann::json entry = {{"name", a.name}, {"kind", a.kind}, {"entry", EntryFor(a.name)}};
        if (!a.meta.is_null()) entry["meta"] = a.meta;
        list.push_back(std::move(entry));
    }
    const std::string index =
        nlohmann::json{{"format", 1}, {"name", bundleName}, {"assets", std::move(list)}}.dump(1);

    std::error_code ec;
    // A bundle named "ui/login.data" needs its "ui" folder. One that already exists is not an
    // error.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create folder " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        error = "cannot create " + file.string() + ": " + zip_error_strerror(&err);
        zip_error_fini(&err);
        return false;
    }
    // The archive library writes a temporary file and renames it over `file` on close; until then
    // the sources only point at our buffers, which outlive the close below.
    auto add = [&](const std::string& name, const void* data, std::size_t size, bool store) {
        // The last argument 0 leaves the buffer ours: the library does not free it.
        zip_source_t* src = zip_source_buffer(zip, data, size, 0);
        if (src == nullptr) return false;
        const zip_int64_t idx = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source only on success, so a failure has to free it here.
        if (idx < 0) {
            zip_source_free(src);
            return false;
        }
        const auto u = static_cast<zip_uint64_t>(idx);
        return zip_file_set_mtime(zip, u, kEntryTime, 0) == 0 &&
               zip_set_file_compression(zip, u, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
    };
    bool ok = add(engine::AssetBundle::kIndexEntry, index.data(), index.size(), false);
    for (std::size_t i = 0; ok && i < assets.size(); ++i) {
        ok = add(EntryFor(assets[i].name), assets[i].data.data(), assets[i].data.size(), Precompressed(assets[i]));
    }
    if (!ok) {
        // The message must be fetched before zip_discard frees the handle.
        error = "cannot write " + file.string() + ": " + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    // The data is written here, so errors such as a full disk show up only now. A failed close
    // leaves the archive open, hence the discard.
    if (zip_close(zip) != 0) {
        error = "cannot write " + file.string() + ": " + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

}  // namespace kivpack
