// Shared set-up of the publisher update path's tests: fresh native and Java stand-ins, a build with
// or without a publisher service record, the package's version texts, the component on its own
// scene object, and a transcript of the path's update events as "id:arg,arg".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cloud/Halvane.h"
#include "cloud/NativeLibrary.h"
#include "core/EventCenter.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "sdk/JavaClass.h"
#include "sdk/JavaPlayer.h"
#include "sdk/NativeStandIns.h"
#include "startup/GameConstParser.h"
#include "update/BrivexFunction.h"
#include "update/BrivexUpdateHelper.h"
#include "update/BrivexUpdateMgr.h"

namespace brivextest {

using Framework::HotUpdate::HotUpdateEventType;

inline void ResetNative() {
    Halvane::IHalvane::ResetForTesting();
    sdk::NativeStandIns::Reset();
    sdk::JavaClass::Reset();
    sdk::JavaPlayer::SetCurrentActivity(sdk::JavaPlayer::DefaultActivity());
    Halvane::NativeLibrary::SetLibraryFolder("");
    BrivexUpdateHelper::SetInstance(nullptr);
    Framework::EventCenter::Cleanup();
}

// A mainland build, whose branch has a publisher service record, or one without.
inline void ServiceRecord(bool present) {
    auto& parser = Framework::GameConstParser::Instance();
    parser.ReLoadFile();
    parser.SetGameConfigBranchName(present ? "hotfix/1" : "tw/develop");
    parser.SetGameConfigUrlType(Framework::EGameConfigUrlType::DisTest);
}

// A built-in version text ("brivex_source_version", "brivex_program_version").
inline void BuiltIn(const std::filesystem::path& packageRoot, const std::string& name, const std::string& version) {
    const std::string text = R"({"version":")" + version + R"("})";
    kivtest::WriteBinaryFile(packageRoot / "Resources" / (name + ".txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline BrivexUpdateMgr* AddManager() {
    return engine::SceneObject::Create("Start")->AddComponent<BrivexUpdateMgr>();
}

// Every event of the path in arrival order; the new-version record's type and newest flag are
// noted after the broadcast values.
struct EventTranscript {
    std::vector<std::string> seen;

    void Listen() {
        namespace Ev = BrivexUpdateEvents;
        auto id = [](HotUpdateEventType t) { return static_cast<int>(t); };
        using Framework::EventCenter;
        EventCenter::AddListener(id(HotUpdateEventType::StartHotUpdateNotify),
                                 Ev::NewVersion(this, [this](const std::string& v, const std::uint32_t& size, const bool& program,
                                                             const Halvane::Brivex::NewVersionInfo& info) {
                                     Add("6:" + v + "," + std::to_string(size) + "," + B(program) + "," +
                                         std::to_string(static_cast<int>(info.updateType)));
                                 }));
        EventCenter::AddListener(id(HotUpdateEventType::UpdateProgressInfo),
                                 Ev::Progress(this, [this](const std::string& msg, const std::uint32_t& now,
                                                           const std::uint32_t& total, const bool& down) {
                                     Add("15:" + msg + "," + std::to_string(now) + "," + std::to_string(total) + "," + B(down));
                                 }));
        EventCenter::AddListener(id(HotUpdateEventType::UpdateMessageBoxInfo),
                                 Ev::MessageBox(this, [this](const std::string& msg, const bool& error, const std::uint32_t& code) {
                                     Add("16:" + msg + "," + B(error) + "," + std::to_string(code));
                                 }));
        EventCenter::AddListener(id(HotUpdateEventType::NoticeInstallApk),
                                 Ev::InstallApk(this, [this](const std::string& path) { Add("17:" + path); }));
        EventCenter::AddListener(id(HotUpdateEventType::HotUpdateComplete), Ev::Complete(this, [this] { Add("18:"); }));
    }
    // The ids in order, progress (15) left out.
    std::string Steps() const {
        std::string out;
        for (const auto& s : seen) {
            const std::string id = s.substr(0, s.find(':'));
            if (id == "15") continue;
            out += (out.empty() ? "" : " ") + id;
        }
        return out;
    }
    bool Has(const std::string& prefix) const {
        for (const auto& s : seen) {
            if (s.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

private:
    static std::string B(bool v) { return v ? "true" : "false"; }
    void Add(std::string s) { seen.push_back(std::move(s)); }
};

}  // namespace brivextest
