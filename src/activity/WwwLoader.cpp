/*
 * Sends one web request per call and delivers the answer later through a callback. Both LoadWww
 * overloads meet in Send, which builds a form POST or a GET with a query, starts it and leaves a
 * routine on this component to wait for the end. A failure's details go to the log and to
 * DelegateAggregator.
 */
#include "activity/WwwLoader.h"

#include <memory>

#include "activity/DelegateAggregator.h"
#include "activity/Logger.h"
#include "activity/ModuleJson.h"
#include "engine/WebRequest.h"

namespace com::quorrel::tessaly {

namespace {

std::optional<Json> NonEmptyObject(const std::string& text) {
    std::optional<Json> parsed = ModuleJson::Deserialize(text);
    // Unreadable text, arrays, plain values and {} all end up as nullopt, so callers have one case
    // to test.
    if (!parsed || !parsed->is_object() || parsed->empty()) return std::nullopt;
    return parsed;
}

// Text is taken bare, since serialising it would add quotes; other values use their JSON form.
std::string TextForm(const Json& value) { return value.is_string() ? value.get<std::string>() : ModuleJson::Serialize(value); }

}  // namespace

std::string WwwLoader::GenerateGetParams(const std::string& requestJson) {
    const std::optional<Json> request = NonEmptyObject(requestJson);
    if (!request) return {};
    std::string query;
    for (const auto& [name, value] : request->items()) {
        // Skipped before the separator is chosen, so a leading null does not use up the "?":
        // {"a":null,"b":1,"c":"x"} gives "?b=1&c=x".
        if (value.is_null()) continue;
        query += (query.empty() ? "?" : "&") + name + "=" + TextForm(value);
    }
    return query;
}

void WwwLoader::LoadWww(const std::string& url, const std::string& requestJson, bool isPost, Callback callback) {
    // nullopt means no binary field at all, whereas the other overload adds the field even for
    // empty data.
    Send(url, requestJson, std::nullopt, isPost, std::move(callback));
}

void WwwLoader::LoadWww(const std::string& url, const std::string& requestJson, const std::string& binaryData,
                        bool isPost, Callback callback) {
    Send(url, requestJson, binaryData, isPost, std::move(callback));
}

void WwwLoader::Send(const std::string& url, const std::string& requestJson, std::optional<std::string> binaryData,
                      bool isPost, Callback callback) {
    std::shared_ptr<engine::WebRequest> request;
    if (isPost) {
        engine::WebForm form;
        if (const std::optional<Json> fields = NonEmptyObject(requestJson)) {
            // A member that is not text goes to the form as absent (empty) text.
            for (const auto& [name, value] : fields->items()) {
                form.AddField(name, value.is_string() ? value.get<std::string>() : std::string());
            }
        }
        if (binaryData) form.AddBinaryData("binaryData", *binaryData);
        request = engine::WebRequest::Post(url, form);
        Logger::Log("Post网址： " + url + " PostData: " + requestJson);
    } else {
        const std::string full = url + GenerateGetParams(requestJson);
        request = engine::WebRequest::Get(full);
        Logger::Log("Get网址： " + full);
    }
    request->SendWebRequest();
    // The shared pointer keeps the request alive after Send returns, and mutable lets the flag
    // change between runs.
    StartRoutine([request, url, callback = std::move(callback), waited = false]() mutable {
        // The first run only sets up the wait. The routine is then entered again from the top, and
        // the flag leads it past this block.
        if (!waited) {
            waited = true;
            return engine::Wait::Until([request] { return request->isDone(); });
        }
        if (request->result() == engine::WebRequest::Result::Success) {
            if (callback) callback(request->data());
        } else {
            const std::string message = "访问网址出错，url: " + url + "  " + request->error();
            Logger::LogError(message);
            DelegateAggregator::ReportError(message, 0);
            if (callback) callback(std::string());
        }
        return engine::Wait::Done();
    });
}

}  // namespace com::quorrel::tessaly
