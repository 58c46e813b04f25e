#include "audio/SonraLanguageMgr.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/CLogger.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"

namespace Kiv {

bool SonraEventLanguageDatas::FromJson(const std::string& text, SonraEventLanguageDatas& out, std::string* error) {
    out.ds.clear();
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        out.ds.clear();
        return false;
    };
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return fail("the text is not JSON");
    if (!doc.is_object()) return fail("the root is not an object");
    const auto ds = doc.find("ds");
    if (ds == doc.end() || ds->is_null()) return true;
    if (!ds->is_array()) return fail("\"ds\" is not an array");
    for (const nlohmann::json& row : *ds) {
        if (!row.is_object()) return fail("a row of \"ds\" is not an object");
        SonraEventLanguageData data;
        if (const auto eN = row.find("eN"); eN != row.end() && !eN->is_null()) {
            if (!eN->is_string()) return fail("member \"eN\" of a row is not a string");
            data.eN = eN->get<std::string>();
        }
        if (const auto ls = row.find("ls"); ls != row.end() && !ls->is_null()) {
            if (!ls->is_array()) return fail("member \"ls\" of a row is not an array");
            for (const nlohmann::json& name : *ls) {
                if (!name.is_string()) return fail("a language name in \"ls\" is not a string");
                data.ls.push_back(name.get<std::string>());
            }
        }
        out.ds.push_back(std::move(data));
    }
    return true;
}

void SonraLanguageMgr::Init(const std::string& configPath, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    onDoneCallback_ = std::move(fn);
    onDoneCalltarget_ = std::move(target);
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
    sonraEventLanguageDatas_.clear();
    bool read = ok;
    if (ok) {
        SonraEventLanguageDatas table;
        std::string error;
        if (!SonraEventLanguageDatas::FromJson(text, table, &error)) {
            Framework::CLogger::LogError("SonraLanguageMgr.Init: the redirect table is not valid: " + error);
            read = false;
        }
        for (SonraEventLanguageData& row : table.ds) {
            const std::string key = row.eN;
            if (!sonraEventLanguageDatas_.emplace(key, SonraEventLanguageDataRuntime{row.eN, row.ls}).second) {
                Framework::CLogger::LogError("SonraLanguageMgr.Init: the redirect table repeats the event " + key +
                                             "; the rows from it on are left out");
                read = false;
                break;
            }
        }
    }
    lunex::LuaFunctionPtr fn = std::move(onDoneCallback_);
    lunex::LuaTablePtr target = std::move(onDoneCalltarget_);
    onDoneCallback_.reset();
    onDoneCalltarget_.reset();
    if (!fn || !fn->IsAlive()) return;
    if (target && target->IsAlive()) {
        fn->Invoke<void>(target, read);
    } else {
        fn->Invoke<void>(read);
    }
}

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
