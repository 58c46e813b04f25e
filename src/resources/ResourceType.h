// What a resource holds; the values of the resType arguments and of Resource::ResType.
#pragma once

namespace Framework {

struct ResourceType {
    static constexpr int ASSET_BUNDLE = 0;  // a bundle (in Direct mode the loaded object itself)
    static constexpr int BYTES = 1;
    static constexpr int TEXT = 2;
    static constexpr int TEXTURE = 3;
    static constexpr int AUDIO_CLIP = 4;
};

}  // namespace Framework
