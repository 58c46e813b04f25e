/*
 * Reads the rows of a sound table from JSON and answers the script that waits for the result.
 * ReadRows checks the outer shape and passes each row to the caller's reader, which can fetch its
 * text members with ReadString; both pass the reason for a failure along in `why`.
 */
#include "audio/SonraTables.h"

#include "core/CLogger.h"

namespace Kiv::SonraTables {

bool ReadRows(const std::string& text, const std::function<bool(const nlohmann::json& row, std::string& why)>& readRow,
              std::string* error) {
    std::string why;
    // Without exceptions a syntax error yields a discarded value, which is tested before the
    // document is used.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        why = "the text is not JSON";
    } else if (!doc.is_object()) {
        why = "the root is not an object";
    } else if (const auto ds = doc.find("ds"); ds != doc.end() && !ds->is_null()) {
        if (!ds->is_array()) {
            why = "\"ds\" is not an array";
        } else {
            for (const nlohmann::json& row : *ds) {
                if (!row.is_object()) {
                    why = "a row of \"ds\" is not an object";
                    break;
                }
                if (!readRow(row, why)) break;
            }
        }
    }
    // An empty reason counts as success, so a readRow that returns false must also fill `why`.
    if (why.empty()) return true;
    if (error != nullptr) *error = why;
    return false;
}

bool ReadString(const nlohmann::json& row, const char* key, std::string& out, std::string& why) {
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) return true;
    if (!it->is_string()) {
        why = std::string("member \"") + key + "\" of a row is not a string";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

void LogRepeated(const std::string& owner, const std::string& eventPath) {
    Framework::CLogger::LogError(owner + ": the table repeats the event " + eventPath + "; the rows from it on are left out");
}

// Both fields are emptied before the call, so a callback that starts another Init does not have
// its new handler wiped afterwards.
void AnswerPending(lunex::LuaFunctionPtr& fn, lunex::LuaTablePtr& target, bool ok) {
    lunex::LuaFunctionPtr taken = std::move(fn);
    lunex::LuaTablePtr takenTarget = std::move(target);
    fn.reset();
    target.reset();
    if (!taken || !taken->IsAlive()) return;
    if (takenTarget && takenTarget->IsAlive()) {
        taken->Invoke<void>(takenTarget, ok);
    } else {
        taken->Invoke<void>(ok);
    }
}

}  // namespace Kiv::SonraTables
