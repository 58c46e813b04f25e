// Scripts reach the download failure codes through the binding registry in a real state.
#include <gtest/gtest.h>

#include "bindings/BindingsTestSupport.h"

namespace {

class DownloadScriptTest : public bindings_test::BoundStateTest {};

TEST_F(DownloadScriptTest, TheFailureCodesAndIntToEnum) {
    EXPECT_EQ(Error(R"(
        local E = Framework.Download.DownloadError
        local names = {'Unknown', 'NetworkDisconnect', 'NotFound', 'ServerMaintenance', 'DiskFull', 'Timeout', 'MD5NotMatch'}
        for value, name in ipairs(names) do
            assert(E.IntToEnum(value - 1) == E[name], name)
        end
        assert(E.MD5NotMatch ~= E.Timeout)
    )"), "");
}

}  // namespace
