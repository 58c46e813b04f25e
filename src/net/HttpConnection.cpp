/*
 * Runs web requests as per-frame routines and gives the logger a way to post forms.
 * RequestWithForm packs request, callback and time-out into a shared state, which Step polls until
 * the request is done or its time is used up. SendWebRequestWithTimeout is a separate path: it
 * returns a wait with a real-time deadline and leaves the result for the caller to read.
 */
#include "net/HttpConnection.h"

#include <utility>

#include "core/CLogger.h"
#include "engine/Time.h"

namespace Framework {

namespace {

struct RequestState {
    std::shared_ptr<engine::WebRequest> request;
    HttpConnCallback callback;
    float timeout = 0;
    float elapsedTime = 0;
};

engine::Wait Step(RequestState& s) {
    if (!s.request->isDone()) {
        // The limit is inclusive. With a time-out of 1 and frames of 0.5, steps 1 to 3 wait and
        // bring elapsedTime to 1.5, and step 4 gives up.
        if (s.elapsedTime <= s.timeout) {
            s.elapsedTime += engine::Time::deltaTime();
            return engine::Wait::NextFrame();
        }
    }
    // Completion is tested before the time-out: a request that is done counts as done however
    // long it took.
    bool isSucc = false;
    std::string text = "timeout";
    if (s.request->isDone()) {
        if (s.request->error().empty()) {
            isSucc = true;
            text = s.request->data();
        } else {
            text = s.request->error();
        }
    }
    // Dropped before the callback runs: a pending transfer is abandoned either way.
    s.request.reset();
    // Moved out of the state, so whatever the callback captured is released when this step
    // returns.
    HttpConnCallback callback = std::move(s.callback);
    if (callback) callback(isSucc, text);
    return engine::Wait::Done();
}

}  // namespace

void HttpConnection::RequestWithForm(const std::string& url, const engine::WebForm* form, HttpConnCallback callback,
                                     float timeout) {
    // Shared, because the routine's closure may be copied and its progress must carry over from
    // frame to frame.
    auto state = std::make_shared<RequestState>();
    state->request = form != nullptr ? engine::WebRequest::Post(url, *form) : engine::WebRequest::Get(url);
    state->callback = std::move(callback);
    state->timeout = timeout;
    state->request->SendWebRequest();
    StartRoutine([state]() { return Step(*state); });
}

void HttpConnection::Awake() {
    SingletonScenelet<HttpConnection>::Awake();
    CLogger::SetWebFormPost([](const std::string& url, const engine::WebForm& form, float timeout) {
        // Looked up at each upload instead of captured, as the component may be gone by then.
        HttpConnection* connection = HttpConnection::Instance();
        if (connection == nullptr) {
            CLogger::LogWarn("Log upload dropped: no HTTP connection is available");
            return;
        }
        connection->RequestWithForm(url, &form, nullptr, timeout);
    });
}

WaitWebRequestWithTimeout::WaitWebRequestWithTimeout(std::shared_ptr<engine::WebRequest> request, float timeout)
    : webRequest_(std::move(request)), waitTime_(engine::Time::realtimeSinceStartup() + timeout) {}

bool WaitWebRequestWithTimeout::keepWaiting() const {
    // A null request is never done, so the wait then lasts the full time-out.
    if (webRequest_ && webRequest_->isDone()) return false;
    return engine::Time::realtimeSinceStartup() < waitTime_;
}

engine::Wait WaitWebRequestWithTimeout::AsWait() const {
    // The closure gets its own copy, so the wait may outlive this object.
    WaitWebRequestWithTimeout copy = *this;
    return engine::Wait::While([copy]() { return copy.keepWaiting(); });
}

WaitWebRequestWithTimeout WebRequestExtensions::SendWebRequestWithTimeout(
    const std::shared_ptr<engine::WebRequest>& request, float timeout) {
    request->SendWebRequest();
    return WaitWebRequestWithTimeout(request, timeout);
}

}  // namespace Framework
