/*
 * Implements the CPU-side pixel store of Texture2D: decoding image files, reading and writing
 * pixels, packing atlases, copying from render targets and encoding to PNG or JPG. Pixels sit in
 * one byte buffer, four bytes each with the bottom row first, so decoding and encoding flip the
 * rows while the other paths use Offset directly. Writes of single colours go through Store, which
 * keeps alpha at 255 for RGB24; bulk byte copies have to restore that themselves. Width, height
 * and buffer length must change together, because the bounds checks trust the sizes.
 */
#include "engine/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/PixelBuffer.h"
#include "engine/RenderLog.h"
#include "engine/RenderTexture.h"
#include "engine/ScreenBuffer.h"

namespace engine {

namespace {

using detail::ChannelByte;
using detail::ChannelFloat;

// Callback for the stb writers, which may hand over a file in several chunks; `context` is the
// output vector, and each chunk is appended to it.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Assembled byte by byte, so the result depends neither on the host's byte order nor on alignment.
// The caller must have checked that the bytes exist.
std::uint32_t U16LE(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t U32LE(const std::uint8_t* p) { return U16LE(p) | (U16LE(p + 2) << 16); }

bool StartsWith(std::span<const std::uint8_t> file, std::string_view magic) {
    // The cast matters where char is signed: a magic byte such as 0x89 would be negative there and
    // never equal the unsigned file byte.
    return file.size() >= magic.size() && std::equal(magic.begin(), magic.end(), file.begin(),
                                                     [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Some decoders read zeros past the end of a file instead of failing, so a truncated file would
// load as a picture of its claimed size. Its header tells how many bytes the pixels need at
// least; `why` is set when the file is shorter.
bool PixelDataFits(std::span<const std::uint8_t> file, int w, int h, std::string& why) {
    const auto pixels = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h);
    unsigned long long need = 0;
    // PNG and GIF decoding fail on missing data by themselves; the rarer formats the decoder also
    // reads (PSD, PIC, PNM, HDR) are left to it.
    for (const std::string_view magic : {"\x89PNG", "GIF8", "8BPS", "\x53\x80\xF6\x34", "P5", "P6", "#?"}) {
        if (StartsWith(file, magic)) return true;
    }
    if (StartsWith(file, "\xFF\xD8")) {
        // Each 8 x 8 block of the full-resolution component takes at least one bit.
        need = ((static_cast<unsigned long long>(w) + 7) / 8) * ((static_cast<unsigned long long>(h) + 7) / 8) / 8;
    } else if (StartsWith(file, "BM")) {
        // The fields below reach up to byte 29, so 30 bytes must be there before they are read.
        if (file.size() < 30) return why = "the BMP header is cut short", false;
        const std::uint32_t offset = U32LE(file.data() + 10);
        // The old 12-byte header keeps 16-bit sizes, so its bit count sits earlier.
        const std::uint32_t bits = U32LE(file.data() + 14) == 12 ? U16LE(file.data() + 24) : U16LE(file.data() + 28);
        // The compression field takes bytes 30 to 33 and is absent from the 12-byte header; in
        // both cases where it cannot be read it counts as 0, uncompressed.
        const std::uint32_t compression = U32LE(file.data() + 14) != 12 && file.size() >= 34 ? U32LE(file.data() + 30) : 0;
        if (compression != 0 && compression != 3) return true;  // what the decoder accepts checks itself
        // BMP rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) /
        // 32 = 3 units, so 12 bytes.
        const unsigned long long row = (static_cast<unsigned long long>(w) * bits + 31) / 32 * 4;
        need = offset + row * static_cast<unsigned long long>(h);
    } else if (file.size() >= 18 && (file[2] == 1 || file[2] == 2 || file[2] == 3 || file[2] == 9 || file[2] == 10 || file[2] == 11)) {
        // TGA: no magic number; the decoder tries it last, and so does this test.
        const unsigned long long idLength = file[0];
        // The colour map lies between header and pixels, its entries rounded up to whole bytes:
        // 256 entries of 24 bits add 768 bytes.
        const unsigned long long mapLength = file[1] != 0 ? U16LE(file.data() + 5) * ((file[7] + 7ull) / 8) : 0;
        const unsigned long long bytesPerPixel = (file[16] + 7ull) / 8;
        const unsigned long long header = 18 + idLength + mapLength;
        // Types below 9 store each pixel in full. For the run-length types this is a lower bound:
        // 10000 pixels of 4 bytes need at least 79 packets of 5 bytes, 395 in all, so a
        // well-compressed file is not refused.
        if (file[2] < 9) {
            need = header + pixels * bytesPerPixel;
        } else {
            // Run-length packets: one count byte and one pixel for at most 128 pixels.
            need = header + (pixels + 127) / 128 * (1 + bytesPerPixel);
        }
    } else {
        // An unrecognised format is not judged here; the decoder decides.
        return true;
    }
    if (file.size() >= need) return true;
    why = "the file holds " + std::to_string(file.size()) + " bytes, too few for the " + std::to_string(w) + "x" +
          std::to_string(h) + " pixels it claims";
    return false;
}

}  // namespace

void Texture::DestroyRequested(bool immediate) {
    // Assets are freed at once; a texture that the store does not own is only marked.
    if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
}

// A refused size returns before any assignment to the size or the buffer, so the texture stays 0 x
// 0 with no pixels, a state the other methods handle.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain) : format_(format), mipChain_(mipChain) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        Debug::LogError("Texture2D: invalid size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    }
}

namespace {

// A rectangle in atlas pixels; a zero width or height marks an entry that takes no room.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};

// Places sizes on shelves `width` pixels wide; false when they need more than `height`.
bool Shelve(const std::vector<Placement>& sizes, const std::vector<std::size_t>& order, int padding, int width,
            int height, std::vector<Placement>& out, int& usedW, int& usedH) {
    // Starting from a copy keeps sizes, and the zeros of skipped entries, at the caller's indices.
    // After a false return `out` is only partly placed and must not be used.
    out = sizes;
    int x = 0, y = 0, shelf = 0;
    usedW = usedH = 0;
    for (std::size_t i : order) {
        Placement& p = out[i];
        if (p.w == 0 || p.h == 0) continue;
        if (p.w > width) return false;
        // A new shelf starts above the tallest item of the current one. With width 64 and padding
        // 2, sizes 40x30, 20x30 and 10x10 land at (0, 0), (42, 0) and (0, 32), and the used area
        // is 62x42. The test on x keeps an empty shelf from being skipped.
        if (x > 0 && x + p.w > width) {
            y += shelf + padding;
            x = 0;
            shelf = 0;
        }
        if (y + p.h > height) return false;
        p.x = x;
        p.y = y;
        x += p.w + padding;
        shelf = std::max(shelf, p.h);
        // Measured to the item's own edge, so the padding after the last item does not enlarge the
        // atlas.
        usedW = std::max(usedW, p.x + p.w);
        usedH = std::max(usedH, p.y + p.h);
    }
    return true;
}

// Gives 1 for anything up to 1, and a power of two unchanged: 62 and 64 both give 64. Callers pass
// at most kMaxSize, so the doubling cannot overflow.
int PowerOfTwoAtLeast(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

}  // namespace

// Works in two phases: first a layout is searched on sizes alone, then this texture is resized and
// filled. Failure can only happen in the first phase, which is why it leaves the atlas untouched.
std::vector<Rect> Texture2D::PackTextures(const std::vector<Texture2D*>& textures, int padding, int maxSize) {
    padding = std::max(padding, 0);
    maxSize = std::clamp(maxSize, 1, kMaxSize);
    std::vector<Placement> sizes(textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const Texture2D* t = textures[i];
        if (t != nullptr && !t->IsDestroyed()) sizes[i] = {0, 0, t->width(), t->height()};
    }
    std::vector<std::size_t> order(textures.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices instead of textures lets the results stay in the caller's order. Shelve
    // relies on tallest-first input to waste little height, and the stable sort keeps ties in the
    // given order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a].h > sizes[b].h; });

    std::vector<Placement> placed;
    int usedW = 0, usedH = 0;
    int shrink = 0;  // each texture is halved this many times
    for (;;) {
        // Each round shifts the original sizes, not those of the previous round, and stops at 1
        // pixel: a 100x3 texture becomes 50x1, then 25x1.
        std::vector<Placement> scaled = sizes;
        for (Placement& p : scaled) {
            if (p.w == 0 || p.h == 0) continue;
            p.w = std::max(1, p.w >> shrink);
            p.h = std::max(1, p.h >> shrink);
        }
        // The search begins at this texture's present size, or 1 x 1 when it is empty, and does so
        // again after each halving.
        int w = std::clamp(width_ > 0 ? width_ : 1, 1, maxSize), h = std::clamp(height_ > 0 ? height_ : 1, 1, maxSize);
        bool fits = Shelve(scaled, order, padding, w, h, placed, usedW, usedH);
        // From 64x64 with a limit of 256 the tries are 128x64, 128x128, 256x128 and 256x256. Once
        // one side is at the limit, every further turn grows the other, so the loop ends.
        for (bool widen = true; !fits && (w < maxSize || h < maxSize); widen = !widen) {
            if ((widen && w < maxSize) || h >= maxSize) {
                w = std::min(w * 2, maxSize);
            } else {
                h = std::min(h * 2, maxSize);
            }
            fits = Shelve(scaled, order, padding, w, h, placed, usedW, usedH);
        }
        if (fits) break;
        // Past 1 x 1 textures halving changes nothing: too many textures, or too much padding.
        if (++shrink > 30) {
            Debug::LogError("Texture2D.PackTextures: " + std::to_string(textures.size()) + " textures with padding " +
                            std::to_string(padding) + " do not fit in " + std::to_string(maxSize) + " x " +
                            std::to_string(maxSize));
            return {};
        }
    }

    // The cap matters when maxSize is no power of two: a used width of 600 rounds up to 1024 and
    // is cut to 1000 for a limit of 1000. The layout still fits, since the used size never exceeds
    // the limit.
    const int atlasW = std::min(PowerOfTwoAtLeast(std::max(usedW, 1)), maxSize);
    const int atlasH = std::min(PowerOfTwoAtLeast(std::max(usedH, 1)), maxSize);
    width_ = atlasW;
    height_ = atlasH;
    pixels_.assign(static_cast<std::size_t>(atlasW) * static_cast<std::size_t>(atlasH) * 4, 0);
    std::vector<Rect> rects(textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const Placement& p = placed[i];
        if (p.w == 0 || p.h == 0) continue;
        // Null and destroyed textures kept a zero size and were skipped above, so the pointer can
        // be dereferenced here.
        const Texture2D& src = *textures[i];
        const bool same = p.w == src.width() && p.h == src.height();
        for (int y = 0; y < p.h; ++y) {
            for (int x = 0; x < p.w; ++x) {
                // A texture at full size is copied pixel by pixel. A halved one is sampled at the
                // centres of its new pixels: going from 4 to 2 pixels wide, x = 0 gives u = 0.25,
                // midway between source texels 0 and 1.
                const Color c = same ? src.GetPixel(x, y)
                                     : src.GetPixelBilinear((static_cast<float>(x) + 0.5f) / static_cast<float>(p.w),
                                                            (static_cast<float>(y) + 0.5f) / static_cast<float>(p.h));
                Store(Offset(p.x + x, p.y + y), c);
            }
        }
        // Divides by the final atlas size, not the size tried in the search: x = 42 in a 64-pixel
        // atlas gives 0.65625.
        rects[i] = {static_cast<float>(p.x) / static_cast<float>(atlasW), static_cast<float>(p.y) / static_cast<float>(atlasH),
                    static_cast<float>(p.w) / static_cast<float>(atlasW), static_cast<float>(p.h) / static_cast<float>(atlasH)};
    }
    return rects;
}

int Texture2D::mipmapCount() const {
    if (!mipChain_) return 1;
    int levels = 1;
    // Halves the longer side, rounding down, until it reaches 1: 256x64 has 9 levels, and a side
    // of 5 goes 5, 2, 1 for 3 levels. An empty texture still reports 1.
    for (int side = std::max(width_, height_); side > 1; side /= 2) ++levels;
    return levels;
}

// All checks and the decode itself come before the first write to a member, so each failure leaves
// the old picture whole. The content tag and the mip flag are not touched on success either.
bool Texture2D::LoadImage(std::span<const std::uint8_t> file, std::string* error) {
    auto fail = [&](std::string text) {
        if (error != nullptr) *error = std::move(text);
        return false;
    };
    // The decoder takes the length as an int, so a larger file has to be refused before the cast.
    if (file.empty() || file.size() > static_cast<std::size_t>(INT32_MAX)) return fail("empty or oversized image file");
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
    const int len = static_cast<int>(file.size());
    int w = 0, h = 0, comp = 0;
    // Check the header first, so a hostile size never reaches the allocator.
    if (stbi_info_from_memory(data, len, &w, &h, &comp) == 0) {
        return fail(std::string("image does not decode: ") + stbi_failure_reason());
    }
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of range");
    }
    // Both sides may pass the limit above and still be too much together: 16384x1024 is exactly
    // the budget, 16384x1025 is over it.
    if (static_cast<long long>(w) * h > kMaxDecodedPixels) {
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is above the budget of " +
                    std::to_string(kMaxDecodedPixels) + " pixels");
    }
    if (std::string why; !PixelDataFits(file, w, h, why)) return fail("image does not decode: " + why);
    // The last argument asks for four channels whatever the file holds, while `comp` still reports
    // the file's own count, which picks the format below.
    stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (decoded == nullptr) return fail(std::string("image does not decode: ") + stbi_failure_reason());

    const std::size_t row = static_cast<std::size_t>(w) * 4;
    pixels_.resize(row * static_cast<std::size_t>(h));
    // Files store the top row first; the texture keeps the bottom row first.
    for (int y = 0; y < h; ++y) {
        std::copy_n(decoded + static_cast<std::size_t>(h - 1 - y) * row, row, pixels_.data() + static_cast<std::size_t>(y) * row);
    }
    stbi_image_free(decoded);
    width_ = w;
    height_ = h;
    // One channel is grey and three are RGB, both without alpha; two and four channels include
    // alpha.
    format_ = (comp == 3 || comp == 1) ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    return true;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Must come before the clamps: with a width of 0 the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (pixels_.empty()) return Color::Clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = pixels_.data() + Offset(x, y);
    return {ChannelFloat(p[0]), ChannelFloat(p[1]), ChannelFloat(p[2]), ChannelFloat(p[3])};
}

// Does no bounds check: `offset` must come from coordinates or an index already known to lie
// inside the buffer.
void Texture2D::Store(std::size_t offset, Color c) {
    std::uint8_t* p = pixels_.data() + offset;
    p[0] = ChannelByte(c.r);
    p[1] = ChannelByte(c.g);
    p[2] = ChannelByte(c.b);
    p[3] = format_ == TextureFormat::RGB24 ? 255 : ChannelByte(c.a);
}

void Texture2D::SetPixel(int x, int y, Color color) {
    // On an empty texture this refuses every coordinate, so Store is not reached without a buffer.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Store(Offset(x, y), color);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // An empty texture gives the clear colour through GetPixel; a non-finite coordinate gives the
    // lower-left pixel.
    if (pixels_.empty() || !std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    // The half-texel shift puts whole numbers on texel centres: at width 4, u = 0.5 gives 1.5, an
    // even mix of texels 1 and 2.
    const float fx = u * static_cast<float>(width_) - 0.5f;
    const float fy = v * static_cast<float>(height_) - 0.5f;
    // Floor, not truncation, keeps the weights within 0..1 left of the first centre: u = 0 gives
    // -0.5, so x0 is -1 and tx is 0.5. Both neighbours then clamp to texel 0, and the edge colour
    // comes out. The wrap mode plays no part.
    const float x0 = std::floor(fx);
    const float y0 = std::floor(fy);
    const float tx = fx - x0;
    const float ty = fy - y0;
    // Clamp in float first: a huge coordinate must not overflow the int conversion.
    auto cx = [&](float x) { return static_cast<int>(std::clamp(x, 0.0f, static_cast<float>(width_ - 1))); };
    auto cy = [&](float y) { return static_cast<int>(std::clamp(y, 0.0f, static_cast<float>(height_ - 1))); };
    const Color c00 = GetPixel(cx(x0), cy(y0));
    const Color c10 = GetPixel(cx(x0 + 1), cy(y0));
    const Color c01 = GetPixel(cx(x0), cy(y0 + 1));
    const Color c11 = GetPixel(cx(x0 + 1), cy(y0 + 1));
    return Color::Lerp(Color::Lerp(c00, c10, tx), Color::Lerp(c01, c11, tx), ty);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size() / 4);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        out.push_back({ChannelFloat(pixels_[i]), ChannelFloat(pixels_[i + 1]), ChannelFloat(pixels_[i + 2]), ChannelFloat(pixels_[i + 3])});
    }
    return out;
}

bool Texture2D::SetPixels(std::span<const Color> colors) {
    // Four bytes belong to each colour, so comparing lengths compares pixel counts; the shape of
    // the caller's block is not checked.
    if (colors.size() * 4 != pixels_.size()) return false;
    for (std::size_t i = 0; i < colors.size(); ++i) Store(i * 4, colors[i]);
    return true;
}

bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) return false;
    std::copy(rgba.begin(), rgba.end(), pixels_.begin());
    // The bulk copy bypasses Store, so the opaque alpha of RGB24 is put back here.
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    }
    return true;
}

// Runs in a fixed order: truncate the rectangle, record tag, rectangle and log entry, warn if it
// sticks out, then copy the overlap. The size of this texture never changes.
void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    auto whole = [](float v) {
        // Clamped in float first: a huge or non-finite coordinate must not overflow the conversion.
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f));
    };
    const int sx = whole(source.x), sy = whole(source.y), sw = whole(source.width), sh = whole(source.height);
    // An empty or negative size leaves before anything is recorded, so tag, readRect() and render
    // log stay as they were.
    if (sw <= 0 || sh <= 0) return;
    RenderTexture* target = RenderTexture::active();
    const PixelBuffer& from = target != nullptr ? target->pixels() : ScreenBuffer::pixels();
    contentTag_ = target != nullptr ? target->contentTag() : ScreenBuffer::contentTag();
    // Keeps the truncated rectangle before clipping, so it can reach outside the source and be
    // larger than what was copied.
    readRect_ = {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sw), static_cast<float>(sh)};
    RenderLogEntry read;
    read.kind = RenderLogEntry::Kind::Read;
    read.source = RenderLog::Describe(target);
    read.texture = RenderLog::Describe(this);
    read.rect = readRect_;
    read.tag = contentTag_;
    RenderLog::Add(std::move(read));
    const long long fromRight = static_cast<long long>(sx) + sw, fromTop = static_cast<long long>(sy) + sh;
    if (sx < 0 || sy < 0 || fromRight > from.width() || fromTop > from.height()) {
        Debug::LogWarning("ReadPixels: the rectangle (" + std::to_string(sx) + ", " + std::to_string(sy) + ", " +
                          std::to_string(sw) + ", " + std::to_string(sh) + ") reaches outside the " +
                          (target != nullptr ? "render target" : "screen") + " of " + std::to_string(from.width()) + "x" +
                          std::to_string(from.height()) + "; only the overlap is read");
    }
    // Only the overlap of the rectangle with the source and with this texture is visited.
    const long long i0 = std::max({0LL, -static_cast<long long>(sx), -static_cast<long long>(destX)});
    const long long j0 = std::max({0LL, -static_cast<long long>(sy), -static_cast<long long>(destY)});
    // The loop indices count from the rectangle's corner, and 64-bit arithmetic keeps an extreme
    // destX from overflowing. With sx = -10, sw = 50, destX = 20, a source 100 wide and this
    // texture 64 wide, i runs from 10 to 43 and fills columns 30 to 63.
    const long long i1 = std::min({static_cast<long long>(sw), from.width() - static_cast<long long>(sx),
                                   static_cast<long long>(width_) - destX});
    const long long j1 = std::min({static_cast<long long>(sh), from.height() - static_cast<long long>(sy),
                                   static_cast<long long>(height_) - destY});
    // Without any overlap the end is not above the start, so nothing is copied, though tag and log
    // entry stand.
    for (long long j = j0; j < j1; ++j) {
        for (long long i = i0; i < i1; ++i) {
            const int x = static_cast<int>(i), y = static_cast<int>(j);
            Store(Offset(destX + x, destY + y), from.Get(sx + x, sy + y));
        }
    }
}

// Returns a flipped copy for the encoders and leaves the texture's own rows as they are.
std::vector<std::uint8_t> Texture2D::TopRowFirst() const {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> flipped(pixels_.size());
    for (int y = 0; y < height_; ++y) {
        std::copy_n(pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row,
                    flipped.data() + static_cast<std::size_t>(y) * row);
    }
    return flipped;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    const auto rows = TopRowFirst();
    // The last argument is the row length in bytes. Zero means failure, and clearing drops
    // whatever was already appended, so callers never get a partial file.
    if (stbi_write_png_to_func(&AppendBytes, &out, width_, height_, 4, rows.data(), width_ * 4) == 0) out.clear();
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    if (pixels_.empty()) return out;
    const auto rows = TopRowFirst();
    // Quality is forced into 1..100. The writer takes four channels but ignores alpha, so
    // transparency is lost in a JPG.
    if (stbi_write_jpg_to_func(&AppendBytes, &out, width_, height_, 4, rows.data(), std::clamp(quality, 1, 100)) == 0) {
        out.clear();
    }
    return out;
}

}  // namespace engine
