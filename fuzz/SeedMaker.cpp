// kiv-fuzz-seeds DIR: writes a small starting corpus for every fuzz target into DIR/<target>/,
// made with the project's own writers (bundles, script packs, archives, pictures, KCP segments),
// so the fuzzers start from inputs that get past the first checks.
#include <stb_image_write.h>
#include <zip.h>

#include <any>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/AssetBundleManifest.h"
#include "net/ByteBuf.h"
#include "net/Kcp.h"
#include "pack/BundleWriter.h"
#include "pack/ScriptPack.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Set by main before anything is written; Seed, Bundle and Zip build their paths from it.
fs::path g_root;

// Creates the target's folder on first use and truncates an existing file, so a second run into
// the same directory replaces the seeds instead of growing them.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = g_root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void Seed(const std::string& target, const std::string& name, const std::string& text) {
    Seed(target, name, Bytes(text.begin(), text.end()));
}

Bytes ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Write callback for the stb encoders: ctx is the Bytes to fill. An encoder may deliver its output
// in several pieces, so each call adds to the end and never replaces.
void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<Bytes*>(ctx);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// A 4 x 4 picture with alpha, top row first.
Bytes Pixels(int comp) {
    Bytes p;
    for (int i = 0; i < 16; ++i) {
        // The cast keeps the low 8 bits, so late pixels wrap: pixel 15, channel 3 is 240 + 120 =
        // 360, stored as 104.
        for (int c = 0; c < comp; ++c) p.push_back(static_cast<std::uint8_t>(i * 16 + c * 40));
    }
    return p;
}

Bytes Png() {
    Bytes out;
    const Bytes px = Pixels(4);
    // The last argument is the row stride in bytes, 4 pixels of 4 channels = 16; it has to change
    // together with the width or the channel count.
    stbi_write_png_to_func(&Append, &out, 4, 4, 4, px.data(), 16);
    return out;
}

Bytes Wav() {
    Bytes v = {'R', 'I', 'F', 'F'};
    // Appends the low n bytes of x, least significant first, as RIFF fields require; PutBE below
    // is the opposite order for network data.
    auto put = [&](std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    // The RIFF size counts everything after itself: 36 bytes of remaining headers plus 8 bytes of
    // samples.
    put(36 + 8, 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Format chunk of 16 bytes: PCM, one channel, 8000 samples a second, 16000 bytes a second, 2
    // bytes per sample frame, 16 bits. The byte rate must stay rate times frame size, 8000 * 2.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    // Four 16-bit samples follow, hence 8; adding samples means changing this size and the RIFF
    // size above.
    put(8, 4);
    for (int i = 0; i < 4; ++i) put(static_cast<std::uint32_t>(i * 1000), 2);
    return v;
}

const char* kPrefab = R"({"name": "root", "position": [1, 2, 3], "components": [{"type": "Engine.Transform"}],
    "children": [{"name": "child", "active": false, "layer": 5, "scale": [2, 2, 2]}]})";
const char* kMaterial = R"({"shader": "UI/Default", "floats": {"_Power": 2.5}, "colors": {"_Color": [1, 0.5, 0]},
    "textures": {"_MainTex": "icons.png"}, "keywords": ["GLOW_ON"]})";
const char* kAtlas = R"({"texture": "icons.png", "sprites": [{"name": "a", "rect": [0, 0, 1, 1]},
    {"name": "b", "rect": [1, 0, 1, 2], "pivot": [0, 1]}]})";

// The second entry depends on the first, so a dependency query on the result has an edge to
// follow. Gives an empty string when the entries are refused.
std::string Manifest() {
    std::string error;
    auto manifest = engine::AssetBundleManifest::FromEntries(
        {{"fx/common.data", *engine::Hash128::Parse("00112233445566778899aabbccddeeff"), {}},
         {"ui/login.data", *engine::Hash128::Parse("ffeeddccbbaa99887766554433221100"), {"fx/common.data"}}},
        &error);
    return manifest ? manifest->ToJson() : std::string();
}

// The bundle writer works on a file, so the bytes take a detour through a scratch file directly in
// g_root, outside the target folders, which is removed again. A refused bundle ends the program
// with status 1, since a corpus without it would be incomplete.
Bytes Bundle(const std::string& name, std::vector<kivpack::AssetInput> assets) {
    const fs::path file = g_root / ".scratch.data";
    std::string error;
    if (!kivpack::WriteBundle(file, name, std::move(assets), error)) {
        std::fprintf(stderr, "kiv-fuzz-seeds: %s\n", error.c_str());
        std::exit(1);
    }
    Bytes bytes = ReadAll(file);
    fs::remove(file);
    return bytes;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path file = g_root / ".scratch.zip";
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, content] : entries) {
        // A name ending in a slash becomes a directory entry and its content is ignored.
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The final 0 leaves the buffer owned by the caller. libzip reads it only in zip_close, so
        // the strings in entries must stay alive and unchanged until then.
        zip_file_add(z, name.c_str(), zip_source_buffer(z, content.data(), content.size(), 0), ZIP_FL_ENC_UTF_8);
    }
    // The archive reaches the disk here; reading the file any earlier would miss it.
    zip_close(z);
    Bytes bytes = ReadAll(file);
    fs::remove(file);
    return bytes;
}

// Appends the low n bytes of x, most significant first: x = 0x0102 with n = 4 gives 0, 0, 1, 2.
void PutBE(Bytes& v, std::uint32_t x, int n) {
    for (int i = n - 1; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Builds a 12-byte header and the body. The length field leaves out its own 4 bytes, so it is 8
// more than the body: "hello" gives 13 in a frame of 17 bytes.
Bytes Frame(std::uint16_t extId, std::uint8_t cmd, const std::string& body, std::int16_t result = 0) {
    Bytes out;
    PutBE(out, static_cast<std::uint32_t>(8 + body.size()), 4);
    PutBE(out, extId, 2);
    out.push_back(cmd);
    out.push_back(0);
    // Going through uint16_t keeps the two's complement bits of a negative result: -300 becomes
    // 0xFED4, written as FE D4.
    PutBE(out, static_cast<std::uint16_t>(result), 2);
    out.push_back(1);
    out.push_back(2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// What a peer endpoint of conversation 0x01020304 sends for a few messages, as the KCP target's
// datagram list (16-bit big-endian length, bytes).
class Capture final : public Framework::IKcpOutput {
public:
    void Output(Framework::ByteBuf msg, Framework::Kcp&, const std::any&) override {
        const auto& raw = *msg.GetRaw();
        // The prefix has 16 bits, so a datagram must stay below 65536 bytes for the list to remain
        // readable.
        PutBE(list, static_cast<std::uint32_t>(msg.ReadableBytes()), 2);
        list.insert(list.end(), raw.begin(), raw.begin() + msg.ReadableBytes());
    }
    // The KCP target turns 10 into a step of 1 + 10 % 200 = 11, and the set low bit of 1 selects
    // its fast settings, the same ones KcpDatagrams gives the peer.
    Bytes list{10, 1};  // clock step and the fast endpoint
};

// Nothing is ever passed to the peer's Input, so the list holds only what it sends without hearing
// an acknowledgement. Flushing after each message puts its segments out before the next is queued.
Bytes KcpDatagrams(const std::vector<std::size_t>& sizes) {
    Capture capture;
    Framework::Kcp peer(0x01020304, capture);
    peer.NoDelay(1, 10, 2, 1);
    peer.WndSize(256, 256);
    std::int64_t now = 1'000'000;
    for (std::size_t n : sizes) {
        Framework::ByteBuf message(Framework::ByteBuf::Array(n, static_cast<std::uint8_t>('a' + n % 26)));
        peer.Send(message);
        now += 10;
        peer.Update(now);
        peer.Flush();
    }
    return capture.list;
}

// Records are appended back to back with no separator; each carries its own lengths.
Bytes ScriptPack(const std::vector<std::pair<std::string, std::string>>& scripts) {
    Bytes pack;
    std::string error;
    for (const auto& [path, content] : scripts) kivpack::AppendScriptRecord(pack, path, Text(content), error);
    return pack;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv-fuzz-seeds DIR\n");
        return 2;
    }
    g_root = argv[1];
    // Must precede the seeds, because Bundle and Zip place their scratch files directly in this
    // directory.
    fs::create_directories(g_root);

    Seed("manifest", "manifest.json", Manifest());
    // The manifest target hands the same text to the manifest, prefab, material and atlas parsers,
    // so all four kinds of description share its folder.
    Seed("manifest", "prefab.json", std::string(kPrefab));
    Seed("manifest", "material.json", std::string(kMaterial));
    Seed("manifest", "atlas.json", std::string(kAtlas));

    const Bytes png = Png();
    Seed("bundle", "login.data",
         Bundle("ui/login.data", {{"assets/ui/readme.txt", "text", Text("read me"), nullptr},
                                  {"assets/ui/icons.png", "texture", png, nullptr},
                                  {"assets/ui/click.wav", "audio", Wav(), nullptr},
                                  {"assets/ui/panel.prefab", "prefab", Text(kPrefab), nullptr},
                                  {"assets/ui/button.mat", "material", Text(kMaterial), nullptr},
                                  {"assets/ui/icons.atlas", "atlas", Text(kAtlas), nullptr}}));
    Seed("bundle", "manifest.data", Bundle("Android", {{"assetbundlemanifest", "manifest", Text(Manifest()), nullptr}}));

    Seed("picture", "a.png", png);
    {
        Bytes jpg, bmp, tga;
        const Bytes rgb = Pixels(3), rgba = Pixels(4);
        stbi_write_jpg_to_func(&Append, &jpg, 4, 4, 3, rgb.data(), 90);
        stbi_write_bmp_to_func(&Append, &bmp, 4, 4, 3, rgb.data());
        stbi_write_tga_to_func(&Append, &tga, 4, 4, 4, rgba.data());
        Seed("picture", "a.jpg", jpg);
        Seed("picture", "a.bmp", bmp);
        Seed("picture", "a.tga", tga);
        Seed("picture", "a.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                       0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    }

    Seed("zip", "files.zip", Zip({{"a.txt", "first"}, {"sub/", ""}, {"sub/b.txt", std::string(300, 'b')}}));
    Seed("zip", "bundle.zip", Bundle("ui/x.data", {{"assets/x.txt", "text", Text("x"), nullptr}}));

    Bytes frames = Frame(3, 7, "first");
    // Three frames back to back with length fields 13, 8 and 108, covering an empty body and a
    // negative result; the receiver can find the borders only through those lengths.
    for (const auto& f : {Frame(1, 2, ""), Frame(0x7fff, 255, std::string(100, 'z'), -300)}) frames.insert(frames.end(), f.begin(), f.end());
    Seed("tcp", "frames.bin", frames);
    Seed("tcp", "one.bin", Frame(1, 1, "hello"));

    Seed("kcp", "messages.bin", KcpDatagrams({5, 200, 3000}));
    Seed("kcp", "fragments.bin", KcpDatagrams({5000}));

    const Bytes pack = ScriptPack({{"assets/gameassets/luabytes/64/bootstrap/starter_lua.lua.bytes", "print('start')"},
                                   {"assets/gameassets/luabytes/64/bootstrap/other.lua.bytes", "return 1"}});
    Seed("scriptpack", "pack.bin", pack);
    Bytes two = ScriptPack({{"bootstrap/starter_lua.lua.bytes", "return 2"}});
    // The script pack target splits its input at the first 0xFF. The first pack must therefore not
    // contain that byte, which holds here because its text is ASCII and its lengths are small.
    two.push_back(0xFF);
    const Bytes second = ScriptPack({{"x/other.lua.bytes", "return 3"}});
    two.insert(two.end(), second.begin(), second.end());
    Seed("scriptpack", "two.bin", two);
    return 0;
}
