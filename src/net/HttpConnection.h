// One-shot HTTP requests for scripts and for the logger's uploads: a GET, or a POST of a web
// form, with a time-out in game seconds and one callback (success, text). Each request runs as a
// routine on this component, which the start-up places on the entry object. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "engine/Routine.h"
#include "engine/WebRequest.h"

namespace Framework {

using HttpConnCallback = std::function<void(bool isSuccess, const std::string& msg)>;

class HttpConnection : public SingletonScenelet<HttpConnection> {
    KIV_TYPE(HttpConnection, SingletonScenelet<HttpConnection>, "Framework.HttpConnection")

    static constexpr float kDefaultTimeout = 10;

    // Starts the request and returns; its first step runs at once. No form means GET. The
    // callback gets (true, body) on success, (false, the request's error text) on a transport or
    // HTTP failure and (false, "timeout") when more than `timeout` seconds of scaled game time
    // pass first. A request whose component goes away ends without a callback.
    void RequestWithForm(const std::string& url, const engine::WebForm* form, HttpConnCallback callback,
                         float timeout = kDefaultTimeout);

    // Also makes this component the logger's way to upload its files.
    void Awake() override;
};

// A routine wait that ends when the request is done or `timeout` seconds of real time have
// passed, whichever comes first (also while the game's time scale is 0).
class WaitWebRequestWithTimeout {
public:
    WaitWebRequestWithTimeout(std::shared_ptr<engine::WebRequest> request, float timeout);
    bool keepWaiting() const;
    engine::Wait AsWait() const;

    const std::shared_ptr<engine::WebRequest>& webRequest() const { return webRequest_; }
    double waitTime() const { return waitTime_; }

private:
    std::shared_ptr<engine::WebRequest> webRequest_;
    double waitTime_;
};

struct WebRequestExtensions {
    // Sends the request and returns the wait for it.
    static WaitWebRequestWithTimeout SendWebRequestWithTimeout(const std::shared_ptr<engine::WebRequest>& request,
                                                               float timeout);
};

}  // namespace Framework
