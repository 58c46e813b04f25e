// A finished web request's body read as an engine asset: a texture decoded from a picture file, or
// an asset bundle opened from the bytes. The asset store owns what is made; callers hold handles.
// Main thread only.
#pragma once

#include <string>

#include "engine/AssetBundle.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/WebRequest.h"

namespace engine {

class WebResponse {
public:
    WebResponse() = delete;

    // None (with `error` set) while the request runs, when it failed, or when the body is no
    // picture the texture decoder takes (PNG, JPEG, TGA, BMP).
    static Ref<Texture2D> GetTexture(const WebRequest& request, std::string* error = nullptr);
    // None (with `error` set) while the request runs, when it failed, or when the body is no
    // bundle (or a bundle of that name is loaded already).
    static Ref<AssetBundle> GetAssetBundle(const WebRequest& request, std::string* error = nullptr);
};

}  // namespace engine
