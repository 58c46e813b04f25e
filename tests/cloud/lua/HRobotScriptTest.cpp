// Scripts drive the test robot through the binding registry: the three notices reach script
// functions, nil clears a callback, wrong arguments are script errors.
#include <gtest/gtest.h>

#include "../CloudTestSupport.h"
#include "bindings/BindingsTestSupport.h"

namespace {

class HRobotScriptTest : public bindings_test::BoundStateTest {
protected:
    void SetUp() override { kivtest::ResetCloud(); }
    void TearDown() override {
        kivtest::ResetCloud();  // lets go of the script functions before the state closes
    }
    std::string Events() { return Eval<std::string>("table.concat(events, ' | ')"); }
};

TEST_F(HRobotScriptTest, TheThreeNoticesReachScriptFunctions) {
    testing::internal::CaptureStdout();
    L.DoString(R"(
        events = {}
        local Robot = Halvane.HRobot.HRobotEngine
        Robot.SetURLCallback(function(url)
            print('robot view at ' .. url)
            events[#events + 1] = 'url'
        end)
        Robot.SetHRobotShowCallback(function() events[#events + 1] = 'show' end)
        local owner = {name = 'panel'}
        Robot.SetHRobotCloseCallback(Robot.HRobotCloseCallback(function(self) events[#events + 1] = 'close ' .. self.name end, owner))
        Robot.Show('round=3')
        Robot.Close()
    )");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("robot view at http://127.0.0.1/hrobot/view?param=round=3"), std::string::npos) << out;
    EXPECT_EQ(Events(), "show | url | close panel");
    EXPECT_EQ(sdk::NativeStandIns::Calls("HRobot_Show")[0].detail, "\"round=3\"");

    // nil clears a callback; the others stay.
    L.DoString(R"(
        Halvane.HRobot.HRobotEngine.SetURLCallback(nil)
        Halvane.HRobot.HRobotEngine.Show('again')
    )");
    EXPECT_EQ(Events(), "show | url | close panel | show");
    EXPECT_EQ(Eval<std::string>("type(tostring(Halvane.HRobot.HRobotEngine.New()))"), "string");
}

TEST_F(HRobotScriptTest, WrongArgumentsAreScriptErrors) {
    // A wrong argument count names the method; a value of the wrong kind fails in its conversion.
    struct Case {
        const char* code;
        const char* error;
    };
    for (const Case c : {Case{"Robot.Show()", "invalid arguments to method: Halvane.HRobot.HRobotEngine.Show"},
                         Case{"Robot.SetURLCallback()", "invalid arguments to method: Halvane.HRobot.HRobotEngine.SetURLCallback"},
                         Case{"Robot.Show({})", "bad argument #1 to 'Show' (string expected, got table)"},
                         Case{"Robot.SetHRobotShowCallback(5)", "Halvane.HRobot.HRobotEngine.HRobotShowCallback expected"}}) {
        const std::string error = Error(std::string("local Robot = Halvane.HRobot.HRobotEngine ") + c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_TRUE(sdk::NativeStandIns::Calls("HRobot_Show").empty());
}

}  // namespace
