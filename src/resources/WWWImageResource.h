// One picture fetched by URL, kept by the URL image cache and counted by its users.
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Type.h"

namespace Framework {

class WWWImageResource : public engine::Typed {
    KIV_TYPE(WWWImageResource, engine::Typed, "Framework.WWWImageResource")

    explicit WWWImageResource(std::string url) : url_(std::move(url)) {}
    ~WWWImageResource() override;
    WWWImageResource(const WWWImageResource&) = delete;
    WWWImageResource& operator=(const WWWImageResource&) = delete;

    const std::string& url() const { return url_; }
    // The download has ended, with or without success.
    bool IsDone() const { return isDone_; }
    void SetIsDone(bool done) { isDone_ = done; }
    // Empty on success, the failure text otherwise.
    const std::string& ErrorText() const { return errorText_; }
    void SetErrorText(std::string text) { errorText_ = std::move(text); }
    bool IsDestroy() const { return isDestroy_; }
    bool IsSuccess() const { return isDone_ && errorText_.empty(); }

    // The picture once downloaded; none before, on failure and once destroyed.
    engine::Ref<engine::Texture2D> tex2D() const { return tex2D_; }
    // Takes the texture over: destroying the resource destroys it.
    void SetTexture(engine::Ref<engine::Texture2D> texture);

    int RefCount() const { return refCount_; }
    void Retain() { ++refCount_; }
    // Never below 0.
    void Release() {
        if (refCount_ > 0) --refCount_;
    }

    // Marks the resource destroyed and destroys its texture. Idempotent.
    void Destroy();

private:
    void DropTexture();

    std::string url_;
    bool isDone_ = false;
    std::string errorText_;
    bool isDestroy_ = false;
    engine::Ref<engine::Texture2D> tex2D_;
    int refCount_ = 0;
};

}  // namespace Framework
