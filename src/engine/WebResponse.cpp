/*
 * Turns the in-memory body of a successful request into a texture or an asset bundle, after one
 * shared check that the request is done and did not fail; each failure gives an empty handle and,
 * if the caller passed a string, a reason.
 */
#include "engine/WebResponse.h"

#include <memory>
#include <span>

#include "engine/AssetStore.h"

namespace engine {

namespace {

bool Finished(const WebRequest& request, std::string* error) {
    if (!request.isDone()) {
        if (error) *error = "the request is still running";
        return false;
    }
    if (request.result() != WebRequest::Result::Success) {
        if (error) *error = request.error().empty() ? std::string("the request failed") : request.error();
        return false;
    }
    return true;
}

}  // namespace

Ref<Texture2D> WebResponse::GetTexture(const WebRequest& request, std::string* error) {
    if (!Finished(request, error)) return nullptr;
    const std::string& body = request.data();
    // The texture joins the store only after decoding succeeded; on failure the unique_ptr frees
    // it and no handle to it ever exists.
    auto texture = std::make_unique<Texture2D>();
    std::string decodeError;
    if (!texture->LoadImage(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), &decodeError)) {
        if (error) *error = decodeError;
        return nullptr;
    }
    return AssetStore::Add(std::move(texture));
}

Ref<AssetBundle> WebResponse::GetAssetBundle(const WebRequest& request, std::string* error) {
    if (!Finished(request, error)) return nullptr;
    const std::string& body = request.data();
    // The loader gives no reason of its own here, so the message names the URL instead.
    Ref<AssetBundle> bundle = AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(body.begin(), body.end()));
    if (!bundle && error) *error = "the answer is no asset bundle: " + request.url();
    return bundle;
}

}  // namespace engine
