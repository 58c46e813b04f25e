/*
 * Turns the first image of an in-memory GIF into a texture with giflib. FirstFrame opens the bytes
 * through a read callback over a cursor, checks the screen size, has DecodeFirst walk the records
 * and paint an RGBA canvas, then flips the rows and gives the texture to the asset store. The
 * cursor has to outlive the giflib handle that reads through it. Failures come back as false or
 * null, with a text for callers that passed an error string.
 */
#include "resources/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/AssetStore.h"

namespace Framework {

namespace {

// The read position giflib carries in UserData. It only views the caller's bytes, so they must
// stay alive while the handle is in use.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

// Hands out no more than is left: with 10 bytes left and 16 asked for, it copies 10, and the next
// call returns 0. giflib treats a short count as a read error, so a truncated file ends in an
// error text instead of a read past the end.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int size) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t left = src->bytes.size() - src->offset;
    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned count.
    const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(out, src->bytes.data() + src->offset, n);
    src->offset += n;
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

// Returns false in every case, so a caller can report and leave in one return statement.
bool Fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
}

// GifErrorString returns null for codes it does not know, hence the fallback text.
bool GifFail(std::string* error, GifFileType* gif, const char* step) {
    const char* text = GifErrorString(gif != nullptr ? gif->Error : 0);
    return Fail(error, std::string("GIF ") + step + " failed: " + (text != nullptr ? text : "unknown error"));
}

// Decodes the first image onto an RGBA canvas, top row first.
bool DecodeFirst(GifFileType* gif, std::vector<std::uint8_t>& canvas, std::string* error) {
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    // NO_TRANSPARENT_COLOR is -1 and matches no pixel index, so without a graphics control block
    // the frame is drawn opaque.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GifFail(error, gif, "record");
        if (type == TERMINATE_RECORD_TYPE) return Fail(error, "GIF has no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GifFail(error, gif, "extension");
            // ext[0] is the length of the sub-block and its data starts at ext + 1; a graphics
            // control block has 4 data bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks have to be drained until null, or the next record type
            // would be read from the middle of this extension.
            while (ext != nullptr) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GifFail(error, gif, "extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) return GifFail(error, gif, "image");
        const GifImageDesc& desc = gif->Image;
        // A frame's own colour table takes precedence over the file's global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr) return Fail(error, "GIF frame has no colour table");
        if (desc.Width <= 0 || desc.Height <= 0) return Fail(error, "GIF frame is empty");

        // One row of colour indices. put draws whatever it holds, so each put must follow a
        // successful DGifGetLine.
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        auto put = [&](int row) {
            const int y = desc.Top + row;
            // The frame may hang over the logical screen, so it is clipped per row and per column:
            // with Left 8, Width 5 and a screen 10 wide, only columns 0 and 1 are drawn, at x 8
            // and 9.
            if (y < 0 || y >= height) return;
            for (int col = 0; col < desc.Width; ++col) {
                const int x = desc.Left + col;
                if (x < 0 || x >= width) continue;
                const int index = line[static_cast<std::size_t>(col)];
                // Skipped pixels keep the canvas's zeros, which means fully transparent. An index
                // beyond the colour table is skipped too, as there is no colour to read.
                if (index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                std::uint8_t* px = &canvas[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
                px[0] = c.Red;
                px[1] = c.Green;
                px[2] = c.Blue;
                px[3] = 255;
            }
        };
        // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2,
        // 6, then 1, 3, 5, 7, 9, so each row is drawn once.
        if (desc.Interlace) {
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) {
                    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return GifFail(error, gif, "line");
                    put(row);
                }
            }
        } else {
            for (int row = 0; row < desc.Height; ++row) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return GifFail(error, gif, "line");
                put(row);
            }
        }
        return true;
    }
}

}  // namespace

engine::Ref<engine::Texture2D> GifDecoder::FirstFrame(std::span<const std::uint8_t> file, std::string* error) {
    Source src{file};
    int err = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&src, &ReadFromMemory, &err));
    if (!gif) {
        const char* text = GifErrorString(err);
        Fail(error, std::string("GIF open failed: ") + (text != nullptr ? text : "unknown error"));
        return nullptr;
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    // The logical screen costs memory whatever the frame covers: a few bytes can claim 16384 x 16384.
    if (width < 1 || height < 1 || width > engine::Texture2D::kMaxSize || height > engine::Texture2D::kMaxSize ||
        static_cast<long long>(width) * height > engine::Texture2D::kMaxDecodedPixels) {
        Fail(error, "GIF size " + std::to_string(width) + "x" + std::to_string(height) + " is not allowed");
        return nullptr;
    }
    // Zero-filled, so whatever the frame leaves out stays transparent. DecodeFirst indexes it by
    // the same screen width and height.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    if (!DecodeFirst(gif.get(), canvas, error)) return nullptr;

    // Textures keep their rows bottom-up.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(canvas.size());
    // With a height of 3, canvas row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    for (int y = 0; y < height; ++y) {
        std::memcpy(&flipped[static_cast<std::size_t>(height - 1 - y) * stride], &canvas[static_cast<std::size_t>(y) * stride], stride);
    }
    auto tex = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32);
    if (!tex->LoadRawTextureData(flipped)) {
        Fail(error, "GIF pixels do not fit the texture");
        return nullptr;
    }
    return engine::AssetStore::Add(std::move(tex));
}

}  // namespace Framework
