// The module's plain web requests for its scripts: GET with the request's members as the query,
// POST with them as form fields and an optional binary field "binaryData". The callback gets the
// answer's text, or empty text after a logged and reported failure. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace com::quorrel::tessaly {

class WwwLoader : public engine::Component {
    KIV_TYPE(WwwLoader, engine::Component, "com.quorrel.tessaly.WwwLoader")
public:
    using Callback = std::function<void(const std::string& text)>;

    void LoadWww(const std::string& url, const std::string& requestJson, bool isPost, Callback callback);
    void LoadWww(const std::string& url, const std::string& requestJson, const std::string& binaryData, bool isPost,
                 Callback callback);

    // "?name=value&..." over the members that are not null, in order; names and values as they are
    // (the module's scripts supply them). Empty unless the text is a non-empty JSON object.
    static std::string GenerateGetParams(const std::string& requestJson);

private:
    void Send(const std::string& url, const std::string& requestJson, std::optional<std::string> binaryData,
              bool isPost, Callback callback);
};

}  // namespace com::quorrel::tessaly
