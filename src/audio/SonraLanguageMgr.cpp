/*
 * Redirects event paths to their variant in the current language, using a table read from a JSON
 * resource. Init stores the script's callback and requests the resource; its completion passes
 * through OnTableLoaded to ApplyTable, which fills the map and answers the script.
 * GetEventNameWithLanguage then only consults that map, and a name without a row comes back
 * unchanged.
 */
#include "audio/SonraLanguageMgr.h"

#include <algorithm>

#include "audio/SonraTables.h"
#include "core/CLogger.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"

namespace Kiv {

// All or nothing: one bad row empties the output, so a caller never sees half a table.
bool SonraEventLanguageDatas::FromJson(const std::string& text, SonraEventLanguageDatas& out, std::string* error) {
    out.ds.clear();
    const bool read = SonraTables::ReadRows(
        text,
        [&out](const nlohmann::json& row, std::string& why) {
            SonraEventLanguageData data;
            if (!SonraTables::ReadString(row, "eN", data.eN, why)) return false;
            // A missing or null "ls" is accepted and leaves the list empty, which means the event
            // is never redirected.
            if (const auto ls = row.find("ls"); ls != row.end() && !ls->is_null()) {
                if (!ls->is_array()) {
                    why = "member \"ls\" of a row is not an array";
                    return false;
                }
                for (const nlohmann::json& name : *ls) {
                    if (!name.is_string()) {
                        why = "a language name in \"ls\" is not a string";
                        return false;
                    }
                    data.ls.push_back(name.get<std::string>());
                }
            }
            out.ds.push_back(std::move(data));
            return true;
        },
        error);
    if (!read) out.ds.clear();
    return read;
}

// One callback pair is held at a time, so a second Init replaces a pair that is still waiting.
void SonraLanguageMgr::Init(const std::string& configPath, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    onDoneCallback_ = std::move(fn);
    onDoneCalltarget_ = std::move(target);
    // The completion may arrive after this manager is gone, and the lambda holds a bare this. The
    // weak pointer lets it find out before touching any member, without keeping the token alive
    // itself.
    std::weak_ptr<int> alive = alive_;
    Framework::ResourceCache::Instance().GetResource(
        configPath,
        Framework::ResourceCache::CompleteHandler(this,
                                                  [this, alive](std::shared_ptr<Framework::Resource> res) {
                                                      if (!alive.expired()) OnTableLoaded(res);
                                                  }),
        Framework::ResourceType::TEXT, false);
}

void SonraLanguageMgr::OnTableLoaded(const std::shared_ptr<Framework::Resource>& res) {
    const bool ok = res != nullptr && res->IsSuccess();
    ApplyTable(ok, ok ? res->GetText().value_or("") : std::string());
}

void SonraLanguageMgr::ApplyTable(bool ok, const std::string& text) {
    // Cleared before the outcome is looked at, so a failed load leaves no redirects instead of the
    // old ones.
    sonraEventLanguageDatas_.clear();
    bool read = ok;
    if (ok) {
        SonraEventLanguageDatas table;
        std::string error;
        if (!SonraEventLanguageDatas::FromJson(text, table, &error)) {
            Framework::CLogger::LogError("SonraLanguageMgr.Init: the redirect table is not valid: " + error);
            read = false;
        }
        // The call stands left of &&, so it runs even after a failed parse; the table is empty
        // then, and read stays false.
        read = SonraTables::AddByEventPath(table.ds, sonraEventLanguageDatas_, "SonraLanguageMgr.Init",
                                           [](SonraEventLanguageData&& row) {
                                               return SonraEventLanguageDataRuntime{row.eN, row.ls};
                                           }) && read;
    }
    // Reached on failure too, so a waiting script gets its answer either way.
    SonraTables::AnswerPending(onDoneCallback_, onDoneCalltarget_, read);
}

// Redirects only if the event has a row, the row lists the current language and the name contains
// the symbol. With "event:/" as the symbol and zh as the language, "event:/voice/hello" becomes
// "event:/language/zh/voice/hello".
std::string SonraLanguageMgr::GetEventNameWithLanguage(const std::string& eventName) const {
    const auto it = sonraEventLanguageDatas_.find(eventName);
    if (it == sonraEventLanguageDatas_.end()) return eventName;
    const std::vector<std::string>& ls = it->second.ls;
    if (std::find(ls.begin(), ls.end(), curLanguageTypeName_) == ls.end()) return eventName;
    if (eventName.find(Event_Symbol) == std::string::npos) return eventName;
    // The prefix is always the name's first characters, wherever the symbol was found.
    const std::size_t n = Event_Symbol.size();
    const std::string prefix = eventName.substr(0, n);
    const std::string rest = eventName.size() > n ? eventName.substr(n) : std::string();
    return prefix + Framework::FileUtils::LanguageRootDir + "/" + curLanguageTypeName_ + "/" + rest;
}

}  // namespace Kiv
