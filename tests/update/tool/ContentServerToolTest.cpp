// kiv-content-server as kiv-client meets it: the program serves a real folder, a download through
// it is cut once and finished by a second service over the same record, and manifests name the
// server's address.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "update/DownloadTestSupport.h"

// Read by the ThreadSanitizer runtime at start; it leaves out race reports from the HTTP library,
// which this test uses directly as well as through the downloads.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Framework::Download;

// The program, running until the test ends; its first output line is its address.
class ServerProcess {
public:
    // When the program ends without printing a line, address_ stays empty. RefusesBadArguments
    // relies on that to tell a refused start from a running server.
    explicit ServerProcess(std::vector<std::string> args) : program_(WithProgram(std::move(args))) {
        if (program_.ReadUntil("")) address_ = program_.lines.front();
    }
    // Ends the server with the test's scope, also when an ASSERT leaves the test early.
    ~ServerProcess() { program_.Kill(SIGTERM); }
    int Wait() { return program_.Wait(); }
    const std::string& address() const { return address_; }

private:
    // Puts the program's path in front, as the first entry of an argument list names the program
    // itself.
    static std::vector<std::string> WithProgram(std::vector<std::string> args) {
        args.insert(args.begin(), KIV_CONTENT_SERVER);
        return args;
    }
    kivtest::ChildProcess program_;
    std::string address_;
};

using downloadtest::Payload;

class ContentServerToolTest : public downloadtest::DownloadTestBase {
protected:
    // Hides the base's version and fixes the folder to the one the server gets as its root.
    DownloadFileInfo Publish(const std::string& path, const std::string& bytes) { return DownloadTestBase::Publish(dir.path() / "site", path, bytes); }
};

// The first manager gets two whole files and a cut one; a second manager continues from the record
// and the partial file it left.
TEST_F(ContentServerToolTest, ServesAFolderThroughACutAndARestart) {
    const std::vector<std::string> contents = {Payload(1024 * 1024, 1), Payload(3000, 2), Payload(50000, 3)};
    const std::vector<DownloadFileInfo> list = {Publish("res/a.bin", contents[0]), Publish("res/b.txt", contents[1]),
                                                Publish("luascripts/64/logic.data", contents[2])};
    const std::string manifest = "{\"packageUrl\":\"${SERVER}/\",\"packageUrl_backup\":\"${SERVER}/backup/\"}";
    kivtest::WriteBinaryFile(dir.path() / "site" / "project.manifest", std::vector<std::uint8_t>(manifest.begin(), manifest.end()));

    // The fault cuts the first answer for a.bin after 300000 bytes; later requests for it are
    // served normally.
    ServerProcess server({"--root", (dir.path() / "site").string(), "--fault", "/res/a.bin=once:cut:300000"});
    ASSERT_EQ(server.address().rfind("http://127.0.0.1:", 0), 0u) << server.address();

    httplib::Client client(server.address());
    const auto answer = client.Get("/project.manifest");
    ASSERT_TRUE(answer);
    // The server replaces both ${SERVER} marks with its own address, which is unknown until it
    // runs.
    EXPECT_EQ(answer->body, "{\"packageUrl\":\"" + server.address() + "/\",\"packageUrl_backup\":\"" + server.address() + "/backup/\"}");

    const std::string temp = dir.str() + "/temp/";
    std::vector<DownloadTaskPtr> results;
    // Refers to results, so results has to outlive both managers; being declared earlier, it is
    // destroyed after them.
    const auto onFinish = [&](const DownloadTaskPtr& t) { results.push_back(t); };
    {
        // The block destroys the first manager before another one opens the same temp folder and
        // record.
        DownloadMgr mgr(temp, "record", true);
        mgr.AsyncDownloadList(mgr.StartContinueTransfer(list), server.address(), temp, onFinish);
        mgr.StartService();
        ASSERT_TRUE(FramesUntil([&] { return results.size() == 3; }));
        // The results are expected in list order, so index 0 is the cut a.bin.
        EXPECT_EQ(results[0]->errorCode, DownloadError::NetworkDisconnect);
        EXPECT_EQ(results[1]->status, DownloadStatus::Complete);
        EXPECT_EQ(results[2]->status, DownloadStatus::Complete);
    }
    // The partial file must stay on disk: 300000 of 1048576 bytes, which leaves 748576 for the
    // next run.
    EXPECT_EQ(fs::file_size(temp + "res/a.bin"), 300000u);

    // A new run over the same record fetches only the rest of the cut file.
    results.clear();
    DownloadMgr mgr(temp, "record", true);
    const auto paths = mgr.StartContinueTransfer(list);
    EXPECT_EQ(paths, std::vector<std::string>{"res/a.bin"});
    // What is already on disk counts as received before the service starts: 300000 + 3000 + 50000
    // = 353000.
    EXPECT_EQ(mgr.TotalReceivedBytes(), 300000 + 3000 + 50000);
    mgr.AsyncDownloadList(paths, server.address(), temp, onFinish);
    mgr.StartService();
    ASSERT_TRUE(FramesUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0]->status, DownloadStatus::Complete);
    // Comparing whole contents proves that the rest was joined at the right offset, which a check
    // of the size would not show. A mismatch prints the path instead of a megabyte of data.
    for (size_t i = 0; i < list.size(); ++i) {
        const auto bytes = kivtest::ReadBinaryFile(temp + list[i].path);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == contents[i]) << list[i].path;
    }
}

// Covers an unknown kind of fault, a root that does not exist, port 0 and a call without
// arguments. Each must end with exit code 2 and without printing an address.
TEST_F(ContentServerToolTest, RefusesBadArguments) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--root", dir.str(), "--fault", "/a=explode"},
                                                std::vector<std::string>{"--root", dir.str() + "/missing"},
                                                std::vector<std::string>{"--port", "0", "--root", dir.str()},
                                                std::vector<std::string>{}}) {
        ServerProcess server(args);
        EXPECT_EQ(server.address(), "");
        EXPECT_EQ(server.Wait(), 2);
    }
}

}  // namespace
