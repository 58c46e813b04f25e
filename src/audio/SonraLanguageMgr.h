// Per-language variants of sound events. Some events exist once per language: the plain path
// ("event:/voice/hello") and one variant per language under the language folder
// ("event:/language/zh/voice/hello"). The redirect table lists, per event path, the languages that
// have a variant; GetEventNameWithLanguage rewrites a listed path to the current language's
// variant. Until the table is read every path stays as it is. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Singleton.h"
#include "lunex/LuaRef.h"
#include "resources/Resource.h"

namespace Kiv {

// One row of the redirect table file.
struct SonraEventLanguageData {
    std::string eN;               // event path without language folder
    std::vector<std::string> ls;  // languages with a variant
};
// The file's root record: { "ds": [ { "eN": ..., "ls": [ ... ] }, ... ] }.
struct SonraEventLanguageDatas {
    std::vector<SonraEventLanguageData> ds;

    // Reads the table; false (with the reason in *error) for text that is no such table.
    static bool FromJson(const std::string& text, SonraEventLanguageDatas& out, std::string* error);
};
// A row as the manager keeps it.
struct SonraEventLanguageDataRuntime {
    std::string eN;
    std::vector<std::string> ls;
};

class SonraLanguageMgr : public Framework::Singleton<SonraLanguageMgr> {
    KIV_TYPE(SonraLanguageMgr, Framework::Singleton<SonraLanguageMgr>, "Kiv.SonraLanguageMgr")

    static inline const std::string Event_Symbol = "event:/";

    SonraLanguageMgr() = default;

    // Loads the table as a text resource; fn(target, ok) or fn(ok) once it is read.
    void Init(const std::string& configPath, lunex::LuaFunctionPtr fn = nullptr, lunex::LuaTablePtr target = nullptr);
    void OnTableLoaded(const std::shared_ptr<Framework::Resource>& res);
    // The table's reading from text (ok = the resource loaded), then the pending callback.
    void ApplyTable(bool ok, const std::string& text);

    void SetCurLanguageTypeName(std::string typeName) { curLanguageTypeName_ = std::move(typeName); }
    const std::string& curLanguageTypeName() const { return curLanguageTypeName_; }
    // The current language's variant of a listed event, else the name unchanged.
    std::string GetEventNameWithLanguage(const std::string& eventName) const;
    std::size_t EventCount() const { return sonraEventLanguageDatas_.size(); }

private:
    std::unordered_map<std::string, SonraEventLanguageDataRuntime> sonraEventLanguageDatas_;
    lunex::LuaFunctionPtr onDoneCallback_;
    lunex::LuaTablePtr onDoneCalltarget_;
    std::string curLanguageTypeName_ = "zh";
    // Lets a completion that arrives for an object gone meanwhile find out.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Kiv
