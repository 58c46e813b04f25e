/*
 * Downloads a WAV file and turns it into a clip owned by the asset store. SendWebRequest starts
 * the inner transfer and returns an operation; when the transfer ends, Finish stores either a clip
 * or an error text and then completes that operation.
 */
#include "engine/AudioClipRequest.h"

#include <cstdint>
#include <span>

#include "engine/AssetStore.h"

namespace engine {

// Makes the protected Complete() callable from the request.
class AudioClipRequest::Operation : public AsyncOperation {
public:
    void Finish() { Complete(); }
};

namespace {

// "voice" for ".../voice.wav?x=1".
std::string ClipName(const std::string& url) {
    std::string name = url.substr(0, url.find_first_of("?#"));
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A name that starts with its only dot, such as ".wav", is kept whole rather than cut to
    // nothing.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::shared_ptr<AudioClipRequest> AudioClipRequest::Get(std::string url) {
    return std::make_shared<AudioClipRequest>(Token{}, std::move(url));
}

AudioClipRequest::AudioClipRequest(Token, std::string url) : url_(std::move(url)) {}

std::shared_ptr<AsyncOperation> AudioClipRequest::SendWebRequest() {
    if (operation_) throw std::logic_error("AudioClipRequest: the request was sent already");
    operation_ = std::make_shared<Operation>();
    request_ = WebRequest::Get(url_);
    // Held weakly because request_ stores the handler: a strong share would form a cycle. If this
    // object is gone by then, the handler does nothing.
    std::weak_ptr<AudioClipRequest> self = weak_from_this();
    request_->OnCompleted([self](WebRequest& r) {
        if (auto me = self.lock()) me->Finish(r);
    });
    request_->SendWebRequest();
    return operation_;
}

void AudioClipRequest::Finish(WebRequest& request) {
    if (done_) return;
    done_ = true;
    if (!request.error().empty()) {
        error_ = request.error();
    } else if (request.result() != WebRequest::Result::Success) {
        error_ = "the transfer failed";
    } else {
        const std::string& body = request.data();
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        std::string decodeError;
        auto clip = AudioClip::FromWav(ClipName(url_), bytes, &decodeError);
        if (clip) {
            clip_ = AssetStore::Add(std::move(clip));
        } else {
            error_ = decodeError;
        }
    }
    // Comes last, so completion handlers already see done_, error_ and clip_ set.
    if (operation_) operation_->Finish();
}

// The operation is kept, so a disposed request still cannot be sent again.
void AudioClipRequest::Dispose() { request_.reset(); }

}  // namespace engine
