// A frame-stepped engine with the native stand-ins and the SDK's process-wide state fresh for
// each test.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cloud/Halvane.h"
#include "cloud/HRobotEngine.h"
#include "cloud/NativeLibrary.h"
#include "cloud/Qdir.h"
#include "engine/EngineTestSupport.h"
#include "sdk/NativeStandIns.h"

namespace kivtest {

inline void ResetCloud() {
    Halvane::Qdir::ResetForTesting();
    Halvane::IHalvane::ResetForTesting();
    Halvane::HRobot::HRobotEngine::ResetForTesting();
    sdk::NativeStandIns::Reset();
    Halvane::NativeLibrary::SetLibraryFolder("");
}

class CloudTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetCloud();
    }
    void TearDown() override {
        ResetCloud();
        EngineTest::TearDown();
    }
    // The entry names of the call log, in order, keeping only those listed.
    static std::vector<std::string> Entries(const std::vector<std::string>& keep) {
        std::vector<std::string> out;
        for (const auto& c : sdk::NativeStandIns::Calls()) {
            if (std::find(keep.begin(), keep.end(), c.entry) != keep.end()) out.push_back(c.entry);
        }
        return out;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& e : log->Entries()) {
            if (e.type == engine::LogType::Error) out.push_back(e.message);
        }
        return out;
    }
};

}  // namespace kivtest
