// A web request that reads a file:// or http(s) address into an audio clip: the body is decoded as
// a WAV file once the transfer is done. A transfer error, or a body that is no WAV file, is the
// request's error text. The decoded clip belongs to the asset store. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/AsyncOperation.h"
#include "engine/AudioClip.h"
#include "engine/WebRequest.h"

namespace engine {

class AudioClipRequest : public Typed, public std::enable_shared_from_this<AudioClipRequest> {
    KIV_TYPE(AudioClipRequest, Typed, "Engine.AudioClipRequest")

private:
    struct Token {
        explicit Token() = default;
    };

public:
    static std::shared_ptr<AudioClipRequest> Get(std::string url);
    AudioClipRequest(Token, std::string url);

    // Starts the transfer; the operation completes once the clip is decoded (or failed).
    std::shared_ptr<AsyncOperation> SendWebRequest();

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    // Empty while running and on success.
    const std::string& error() const { return error_; }
    // The decoded clip once done without error; none otherwise.
    AudioClip* GetContent() const { return clip_.Get(); }
    // Lets go of the transfer.
    void Dispose();

private:
    class Operation;
    void Finish(WebRequest& request);

    std::string url_;
    std::shared_ptr<WebRequest> request_;
    std::shared_ptr<Operation> operation_;
    bool done_ = false;
    std::string error_;
    Ref<AudioClip> clip_;
};

}  // namespace engine
