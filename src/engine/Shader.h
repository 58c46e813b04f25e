// A shader kept as data: its name (the one materials refer to) and its source text.
#pragma once

#include <string>
#include <string_view>

#include "engine/AssetStore.h"
#include "engine/Object.h"

namespace engine {

class Shader : public Object {
    KIV_TYPE(Shader, Object, "Engine.Shader")

    Shader() = default;
    Shader(std::string name, std::string source) : Object(std::move(name)), source_(std::move(source)) {}

    const std::string& GetSource() const { return source_; }
    // Whether the device runs it (a device setting: RenderTestControl::SetShaderSupported).
    bool isSupported() const;

    // The oldest live shader asset of that name (exact match), or none.
    static Ref<Shader> Find(std::string_view name);

    // A shader file is its source; its name is the text after `Shader "` on the first line that has
    // one, else `fallbackName`.
    static std::string NameFromSource(std::string_view source, std::string_view fallbackName);

protected:
    // Assets are freed at once; one that the store does not own is only marked destroyed.
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    std::string source_;
};

}  // namespace engine
