// Downloads from a real content server on 127.0.0.1 into real files: resumes, the server's
// failures and how they are classified, restarts of the service over the same record, and
// stopping the worker while it waits and while it transfers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ContentServer.h"
#include "update/DownloadTestSupport.h"

// The test server's library is built without ThreadSanitizer, which then cannot see the
// synchronisation inside it; none of it is the client's code.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace Framework::Download;
using kivtest::ContentFault;
using kivtest::ContentFaultSpec;
using downloadtest::Payload;

// Bytes go through a vector and come back as a string, so zero bytes inside the random payloads
// survive and a file can be compared with the published text by ==.
std::string ReadFile(const fs::path& path) {
    const auto bytes = kivtest::ReadBinaryFile(path);
    return {bytes.begin(), bytes.end()};
}

// Tests write into folders they have just removed, such as data/a.bin below the temporary folder,
// so they count on the missing parent folders being made by this write.
void WriteFile(const fs::path& path, const std::string& bytes) {
    kivtest::WriteBinaryFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A port of 127.0.0.1 that nothing listens on.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind choose a free one; getsockname
    // then reads which it was. The socket is closed without a listen, so a connection to that port
    // is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Fixture that ties three parts together: the content server plays the remote side, a manager
// built by NewMgr fetches from it into the temporary folder, and the finish callbacks collect the
// tasks in `results`. Those callbacks run in frames, on the test's own thread, so `results` needs
// no lock and stays empty until a test runs frames.
class DownloadTest : public downloadtest::DownloadTestBase {
protected:
    void SetUp() override {
        downloadtest::DownloadTestBase::SetUp();
        fs::create_directories(Remote());
        server.ServeFolder(Remote(), "/files/");
        // Far longer than the time-outs and bounds the stall tests use, so in those tests it is
        // the client that ends the transfer and not the server.
        server.SetStallTime(20s);
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        // The manager goes first because its worker may still be reading from the server, and
        // because the queued callbacks hold this fixture and write into `results`. Left to member
        // destruction, `results` would be gone before the manager.
        mgr.reset();
        server.Stop();
        downloadtest::DownloadTestBase::TearDown();
    }

    fs::path Remote() const { return dir.path() / "remote"; }
    // Ends with a slash because tests append file names to it as plain text: Temp() +
    // "data/a.bin".
    std::string Temp() const { return dir.str() + "/temp/"; }
    std::string RemoteUrl() const { return server.Url("/files"); }
    std::string RecordName() const { return "record.cfg"; }

    // Hides the three-argument Publish of the base, hence the qualified call. The file lands below
    // the served folder, so "data/a.bin" is at once reachable as /files/data/a.bin.
    DownloadFileInfo Publish(const std::string& path, const std::string& bytes) { return DownloadTestBase::Publish(Remote(), path, bytes); }

    // The new manager is built before the assignment destroys the old one. A test that needs the
    // first worker gone before the second manager reads the record resets `mgr` itself.
    void NewMgr(bool checkMd5, DownloadTimeouts timeouts = {}) {
        mgr = std::make_unique<DownloadMgr>(Temp(), RecordName(), checkMd5, timeouts);
    }

    // Merges the list, queues what is to fetch and starts the service.
    std::vector<std::string> Start(const std::vector<DownloadFileInfo>& list, const std::string& remote = {}) {
        // The merge comes before the queueing because the worker needs a record entry for each
        // file; a file queued without one fails with Unknown before a request is sent.
        auto paths = mgr->StartContinueTransfer(list);
        mgr->AsyncDownloadList(paths, remote.empty() ? RemoteUrl() : remote, Temp(), [this](const DownloadTaskPtr& t) { results.push_back(t); });
        mgr->StartService();
        return paths;
    }

    // Returns as soon as at least n results are in, so it does not notice a surplus. Tests that
    // care about duplicates run more frames afterwards and then compare the exact size.
    bool Results(size_t n) {
        return FramesUntil([&] { return results.size() >= n; });
    }

    // Parsing with exceptions off turns an unreadable or half-written record into a discarded
    // value instead of a throw from the parser.
    nlohmann::json SavedRecord() const { return nlohmann::json::parse(ReadFile(Temp() + RecordName()), nullptr, false); }

    kivtest::ContentServer server;
    std::unique_ptr<DownloadMgr> mgr;
    std::vector<DownloadTaskPtr> results;
};

// Each row builds its own remote file, partial local file and saved record, runs one download and
// compares every trace it leaves: the task, the file, the entry in memory, the requests the server
// saw and the record on disk.
TEST_F(DownloadTest, EachSwitchOfTheServerEndsInItsOutcome) {
    constexpr long long S = 100000;
    const std::string payload = Payload(S, 7);
    // The end of the range is the file's size, one past the index of its last byte. The server
    // cuts it back to the last byte, so bytes=40000-100000 brings 60000 bytes, not 60001.
    const std::string range0 = "bytes=0-100000";
    enum class FileIs { Whole, Missing, Prefix };
    struct Case {
        const char* what;
        std::string file;
        long long onDisk;  // bytes of the true file on disk before the run (-1: none; > S: with junk after)
        long long saved;   // the record's count
        std::optional<ContentFaultSpec> fault;
        bool checkMd5;
        std::string remote;  // empty: the content server
        DownloadStatus status;
        DownloadError error;
        FileIs fileIs;
        long long entry;  // the entry's received count afterwards (also the file's length for Prefix)
        std::vector<std::string> ranges;  // what the server saw, in order
        long long body;                   // body bytes served, -1: not checked
    };
    // The last field stays false in this table, since each row makes one attempt and the faults
    // are cleared between rows. The tests that fetch again after a failure pass true to SetFault
    // instead.
    const auto fault = [](ContentFault kind, long long bytes = 0) { return ContentFaultSpec{kind, bytes, false}; };
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/files";
    // The counts of a row follow from one another. For the cut connection, 20000 bytes are on
    // disk, so the request starts at 20000; the server cuts after 30000 more, which leaves an
    // entry and a file of 50000. For the stall it is 10000 + 5000 = 15000. The saved count does
    // not enter the sum when it differs from the file: 30000 on disk with 50000 saved asks from
    // 30000.
    const std::vector<Case> cases = {
        {"206 resume from the bytes on disk", "data/a.bin", 40000, 40000, {}, true, {}, DownloadStatus::Complete, DownloadError::Unknown,
         FileIs::Whole, S, {"bytes=40000-100000"}, 60000},
        {"a partial file shorter than the saved count: the file wins", "data/a.bin", 30000, 50000, {}, true, {}, DownloadStatus::Complete,
         DownloadError::Unknown, FileIs::Whole, S, {"bytes=30000-100000"}, 70000},
        {"a partial file longer than the saved count: the file wins", "data/a.bin", 60000, 20000, {}, true, {}, DownloadStatus::Complete,
         DownloadError::Unknown, FileIs::Whole, S, {"bytes=60000-100000"}, 40000},
        {"a complete file, check on: no request", "data/a.bin", S, S, {}, true, {}, DownloadStatus::Complete, DownloadError::Unknown,
         FileIs::Whole, S, {}, 0},
        {"a complete file, check off: no request", "data/a.bin", S, S, {}, false, {}, DownloadStatus::Complete, DownloadError::Unknown,
         FileIs::Whole, S, {}, 0},
        {"a file longer than its size is fetched whole, check off", "data/a.bin", S + 10, S, {}, false, {}, DownloadStatus::Complete,
         DownloadError::Unknown, FileIs::Whole, S, {range0}, S},
        {"range ignored: the whole body is written from 0", "data/a.bin", 40000, 40000, fault(ContentFault::IgnoreRange), true, {},
         DownloadStatus::Complete, DownloadError::Unknown, FileIs::Whole, S, {"bytes=40000-100000"}, S},
        {"truncated body: the bytes received stay", "data/a.bin", -1, 0, fault(ContentFault::Truncate), true, {}, DownloadStatus::Fail,
         DownloadError::NetworkDisconnect, FileIs::Prefix, S / 2, {range0}, S / 2},
        {"connection cut mid-file", "data/a.bin", 20000, 20000, fault(ContentFault::CutAfter, 30000), true, {}, DownloadStatus::Fail,
         DownloadError::NetworkDisconnect, FileIs::Prefix, 50000, {"bytes=20000-100000"}, 30000},
        {"wrong bytes: the file is deleted, the entry at 0", "data/a.bin", -1, 0, fault(ContentFault::WrongBytes), true, {},
         DownloadStatus::Fail, DownloadError::MD5NotMatch, FileIs::Missing, 0, {range0}, S},
        {"wrong bytes in an archive are caught with the check off", "pack/a.zip", -1, 0, fault(ContentFault::WrongBytes), false, {},
         DownloadStatus::Fail, DownloadError::MD5NotMatch, FileIs::Missing, 0, {range0}, S},
        {"wrong bytes in a script are caught with the check off", "luascripts/64/logic.data", -1, 0, fault(ContentFault::WrongBytes),
         false, {}, DownloadStatus::Fail, DownloadError::MD5NotMatch, FileIs::Missing, 0, {range0}, S},
        {"wrong bytes elsewhere pass with the check off", "data/a.bin", -1, 0, fault(ContentFault::WrongBytes), false, {},
         DownloadStatus::Complete, DownloadError::Unknown, FileIs::Missing, S, {range0}, S},
        {"404", "data/a.bin", -1, 0, fault(ContentFault::NotFound), true, {}, DownloadStatus::Fail, DownloadError::NotFound,
         FileIs::Missing, 0, {range0}, 0},
        {"404 keeps a partial file", "data/a.bin", 40000, 40000, fault(ContentFault::NotFound), true, {}, DownloadStatus::Fail,
         DownloadError::NotFound, FileIs::Prefix, 40000, {"bytes=40000-100000"}, 0},
        {"403", "data/a.bin", -1, 0, fault(ContentFault::Forbidden), true, {}, DownloadStatus::Fail, DownloadError::ServerMaintenance,
         FileIs::Missing, 0, {range0}, 0},
        {"500", "data/a.bin", -1, 0, fault(ContentFault::ServerError), true, {}, DownloadStatus::Fail, DownloadError::Unknown,
         FileIs::Missing, 0, {range0}, 0},
        {"a refused port", "data/a.bin", -1, 0, {}, true, refused, DownloadStatus::Fail, DownloadError::ServerMaintenance,
         FileIs::Missing, 0, {}, 0},
        {"a stall past the time-out", "data/a.bin", 10000, 10000, fault(ContentFault::Stall, 5000), true, {}, DownloadStatus::Fail,
         DownloadError::Timeout, FileIs::Prefix, 15000, {"bytes=10000-100000"}, 5000},
        {"a file address resumes too", "data/a.bin", 40000, 40000, {}, true, "file://" + Remote().string(), DownloadStatus::Complete,
         DownloadError::Unknown, FileIs::Whole, S, {}, 0},
        {"a bare folder path is a file address", "data/a.bin", -1, 0, {}, true, Remote().string(), DownloadStatus::Complete,
         DownloadError::Unknown, FileIs::Whole, S, {}, 0},
        {"a relative folder path is a file address, never a host", "data/a.bin", -1, 0, {}, true,
         fs::relative(Remote(), fs::current_path()).string(), DownloadStatus::Complete, DownloadError::Unknown, FileIs::Whole, S, {}, 0},
        {"a non-loopback http address is not fetched", "data/a.bin", -1, 0, {}, true, "http://198.51.100.7/files", DownloadStatus::Fail,
         DownloadError::ServerMaintenance, FileIs::Missing, 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows share the path data/a.bin, so anything left by the row before would change the next
        // one: a finished file would need no request, an old fault would hit the new request, and
        // old log lines would spoil the counts of exactly 1.
        fs::remove_all(Temp());
        fs::remove_all(Remote());
        server.ClearLog();
        server.ClearFaults();
        log->Clear();
        results.clear();
        const DownloadFileInfo info = Publish(c.file, payload);
        if (c.fault) server.SetFault("/files/" + c.file, *c.fault);
        // With S + 10 this writes the whole payload followed by ten 'j'. With 40000 the second
        // part is max(0, -60000) = 0 characters; without the max, the negative number would become
        // an enormous string length. With -1 no file is made at all.
        if (c.onDisk >= 0) WriteFile(Temp() + c.file, payload.substr(0, std::min(c.onDisk, S)) + std::string(std::max(0LL, c.onDisk - S), 'j'));
        // The record has to be on disk before the manager merges the list. Its md5, size and
        // version are those Publish returned, so the entry describes the same file as the list,
        // and just receivedSize varies between rows.
        WriteFile(Temp() + RecordName(), "{\"allFiles\":[{\"path\":\"" + c.file + "\",\"md5\":\"" + info.md5 + "\",\"size\":100000,\"ver\":1," +
                                             "\"receivedSize\":" + std::to_string(c.saved) + "}]}");
        // Both limits lie well below the server's 20 s stall, so the stalled row ends with Timeout
        // on the client's side.
        NewMgr(c.checkMd5, DownloadTimeouts{5000ms, 1500ms});

        // The path is returned and queued even when the file on disk is already complete; it is
        // the worker that then finishes it without a request.
        EXPECT_EQ(Start({info}, c.remote), std::vector<std::string>{c.file});
        ASSERT_TRUE(Results(1));
        // With the worker stopped, the entry, the file and the record can be read below without
        // changing in between.
        mgr->StopService();
        const DownloadTask& task = *results[0];
        EXPECT_EQ(task.status, c.status);
        EXPECT_EQ(task.errorCode, c.error) << ToString(task.errorCode);
        EXPECT_EQ(task.file, c.file);
        EXPECT_EQ(task.url, (c.remote.empty() ? RemoteUrl() : c.remote) + "/" + c.file);
        const std::string local = Temp() + c.file;
        switch (c.fileIs) {
            // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print 100000
            // random bytes twice.
            case FileIs::Whole: EXPECT_TRUE(ReadFile(local) == payload); break;
            case FileIs::Missing:
                // One row pairs Missing with Complete: wrong bytes in data/a.bin with the check
                // off. There the file does exist, at full length, and just its content differs
                // from the payload.
                if (c.status == DownloadStatus::Complete) {
                    EXPECT_EQ(fs::file_size(local), static_cast<std::uintmax_t>(S));  // the wrong bytes, unchecked
                } else {
                    EXPECT_FALSE(fs::exists(local));
                }
                break;
            case FileIs::Prefix: EXPECT_TRUE(ReadFile(local) == payload.substr(0, c.entry)); break;
        }
        EXPECT_EQ(mgr->transferMgr().GetDownloadFileInfo(c.file)->receivedSize.load(), c.entry);
        std::vector<std::string> ranges;
        for (const auto& r : server.Requests()) ranges.push_back(r.range);
        // The comparison covers number, order and start of the requests at once. An empty list
        // therefore proves that the server was not contacted, as for a complete file or a refused
        // address.
        EXPECT_EQ(ranges, c.ranges);
        if (c.body >= 0) {
            EXPECT_EQ(server.BodyBytes("/files/" + c.file), c.body);
        }
        // The owner saves on a failure; the record then holds the entry's count.
        mgr->SaveTransferProgress("SaveOnError:" + c.file);
        EXPECT_EQ(SavedRecord()["allFiles"][0]["receivedSize"], c.entry);
        // A wrong MD5 has its own message, tested below. For the other failures the count of 1
        // also shows that one failure is not reported twice.
        if (c.status == DownloadStatus::Fail && c.error != DownloadError::MD5NotMatch) {
            EXPECT_EQ(log->Count(engine::LogType::Error, "DownloadThread::OnDownloadFinished() - download failed: " + task.url), 1);
        }
        if (c.error == DownloadError::MD5NotMatch) {
            EXPECT_EQ(log->Count(engine::LogType::Error, "Downloaded file with wrong MD5 value! FilePath=" + local), 1);
        }
    }
}

// Tests the test server itself, through a plain HTTP client and without a manager, because the
// other tests judge the downloads by its request log, its byte counts and its handling of ranges.
TEST_F(DownloadTest, TheContentServerLogsRequestsAndServesABackupRoot) {
    WriteFile(dir.path() / "backup" / "v.manifest", "{\"packageUrl\":\"${SERVER}/files/\"}");
    server.ServeBackupFolder(dir.path() / "backup");
    httplib::Client client(server.Url());
    const auto manifest = client.Get("/backup/v.manifest?p=1&c1=2");
    ASSERT_TRUE(manifest);
    // The server puts its own base address in place of ${SERVER} while serving, since its port is
    // not known when the file is written.
    EXPECT_EQ(manifest->body, "{\"packageUrl\":\"" + server.Url() + "/files/\"}");
    Publish("r.bin", "0123456789");
    // The file has ten bytes, so the end 100 is cut to 9 and bytes 4 to 9 come back, six in all. A
    // start of 10 lies past the last byte and gets 416 instead.
    const auto part = client.Get("/files/r.bin", {{"Range", "bytes=4-100"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "456789");
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 4-9/10");
    EXPECT_EQ(client.Get("/files/r.bin", {{"Range", "bytes=10-"}})->status, 416);
    // Followed literally, this path leads back to the r.bin published above, so the 404 does not
    // come from a missing file.
    EXPECT_EQ(client.Get("/files/../remote/r.bin")->status, 404);
    const auto requests = server.Requests();
    // Stops the test before the list is indexed at 0 and 1.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/backup/v.manifest");
    EXPECT_EQ(requests[0].query, "p=1&c1=2");
    EXPECT_EQ(requests[1].range, "bytes=4-100");
    // Six bytes from the partial answer alone: the 416 and the 404 add nothing to the count of the
    // file.
    EXPECT_EQ(server.BodyBytes("/files/r.bin"), 6);
}

TEST_F(DownloadTest, AFullDiskAndAFileTheRecordDoesNotKnow) {
    // /dev/full takes the open and refuses every write with "no space left".
    const auto info = Publish("full", Payload(20000, 4));
    // The record and the second file's target stay in the temporary folder; the failing device is
    // used for the first file alone.
    NewMgr(true);
    mgr->StartContinueTransfer({info});
    const auto onFinish = [this](const DownloadTaskPtr& t) { results.push_back(t); };
    // The local folder and the name are joined, so "/dev" with "full" opens /dev/full, while the
    // server really has a file of that name to send.
    mgr->AsyncDownloadList({"full"}, RemoteUrl(), "/dev", onFinish);
    // This name was not in the merged list. The worker takes it up after the disk failure, which
    // shows that one failed file does not end the queue.
    mgr->AsyncDownloadList({"not-in-the-record"}, RemoteUrl(), Temp(), onFinish);
    mgr->StartService();
    ASSERT_TRUE(Results(2));
    // The results arrive in the order of queueing, so index 0 is the full disk and index 1 the
    // unknown file.
    EXPECT_EQ(results[0]->status, DownloadStatus::Fail);
    EXPECT_EQ(results[0]->errorCode, DownloadError::DiskFull);
    EXPECT_EQ(results[1]->status, DownloadStatus::Fail);
    EXPECT_EQ(results[1]->errorCode, DownloadError::Unknown);
    EXPECT_EQ(log->Count(engine::LogType::Error, "DownloadFromBreakPoint() - ex: the transfer record has no entry for file[not-in-the-record]"), 1);
    EXPECT_EQ(server.RequestCount("/files/not-in-the-record"), 0);
    EXPECT_FALSE(fs::exists(Temp() + "not-in-the-record"));
}

TEST_F(DownloadTest, AnEmptyFileNeedsNoRequest) {
    const auto info = Publish("empty.txt", "");
    // In the second round the four bytes of "junk" are longer than the expected size of 0, so the
    // file has to be emptied and not kept as finished.
    for (const bool junkOnDisk : {false, true}) {
        SCOPED_TRACE(junkOnDisk ? "junk on disk" : "nothing on disk");
        fs::remove_all(Temp());
        if (junkOnDisk) WriteFile(Temp() + "empty.txt", "junk");
        results.clear();
        NewMgr(true);
        Start({info});
        ASSERT_TRUE(Results(1));
        EXPECT_EQ(results[0]->status, DownloadStatus::Complete);
        EXPECT_EQ(fs::file_size(Temp() + "empty.txt"), 0u);
        // Ends the worker before the next round removes the temporary folder under it.
        mgr.reset();
    }
    // The log is not cleared between the rounds, so the zero covers both.
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(DownloadTest, ResumesAcrossARestartFromTheBytesOnDisk) {
    constexpr long long size = 4 * 1024 * 1024;
    const auto info = Publish("big/content.bin", Payload(size, 11));
    // Half of 4194304 is 2097152: the first answer breaks off after that many bytes, and the next
    // request is served in full.
    server.SetFault("/files/big/content.bin", ContentFault::CutAfter, size / 2, true);
    NewMgr(true);
    Start({info});
    ASSERT_TRUE(Results(1));
    EXPECT_EQ(results[0]->errorCode, DownloadError::NetworkDisconnect);
    mgr.reset();  // the service stops with its owner
    // The worker saved the record at the end of the transfer.
    EXPECT_EQ(SavedRecord()["allFiles"][0]["receivedSize"], size / 2);
    EXPECT_EQ(fs::file_size(Temp() + info.path), static_cast<std::uintmax_t>(size / 2));

    results.clear();
    NewMgr(true);
    // Start is not used here because the total has to be read between the merge and the start of
    // the worker, while it still holds just what the first run left.
    const auto paths = mgr->StartContinueTransfer({info});
    EXPECT_EQ(paths, std::vector<std::string>{info.path});
    EXPECT_EQ(mgr->TotalReceivedBytes(), size / 2);
    mgr->AsyncDownloadList(paths, RemoteUrl(), Temp(), [this](const DownloadTaskPtr& t) { results.push_back(t); });
    mgr->StartService();
    ASSERT_TRUE(Results(1));
    EXPECT_EQ(results[0]->status, DownloadStatus::Complete);
    EXPECT_EQ(mgr->TotalReceivedBytes(), size);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=2097152-4194304");
    // Both requests together sent 2097152 + 2097152 bytes, exactly the size, so no byte was
    // fetched twice.
    EXPECT_EQ(server.BodyBytes("/files/big/content.bin"), size);

    // An outside tool computes the sum, so the check does not rest on the same MD5 code that
    // produced info.md5. md5sum prints the 32 hex digits first, and nothing after them is read.
    std::string md5sum(32, '\0');
    FILE* pipe = ::popen(("md5sum '" + Temp() + info.path + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(std::fread(md5sum.data(), 1, 32, pipe), 32u);
    ::pclose(pipe);
    EXPECT_EQ(md5sum, info.md5);
}

TEST_F(DownloadTest, AListQueuedTwiceQueuesEachFileOnce) {
    std::vector<DownloadFileInfo> list;
    for (int i = 0; i < 5; ++i) list.push_back(Publish("f" + std::to_string(i) + ".txt", Payload(1000 + i, i)));
    NewMgr(true);
    auto paths = mgr->StartContinueTransfer(list);
    const auto onFinish = [this](const DownloadTaskPtr& t) { results.push_back(t); };
    mgr->AsyncDownloadList(paths, RemoteUrl(), Temp(), onFinish);
    // Both calls come before the service starts, so all five files are still waiting when the list
    // is queued again.
    mgr->AsyncDownloadList(paths, RemoteUrl(), Temp(), onFinish);
    mgr->StartService();
    ASSERT_TRUE(Results(5));
    // Results(5) returns at the fifth result. The frames before and after the pause give a sixth
    // one time to be posted and delivered before the size is compared.
    Frames(10);
    std::this_thread::sleep_for(50ms);
    Frames(10);
    ASSERT_EQ(results.size(), 5u);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i]->file, paths[i]);
        EXPECT_EQ(results[i]->status, DownloadStatus::Complete);
        EXPECT_EQ(server.RequestCount("/files/" + paths[i]), 1);
    }
    // 1000 + 1001 + 1002 + 1003 + 1004 = 5010 on both sides; a file counted twice would push the
    // received total above it.
    EXPECT_EQ(mgr->TotalReceivedBytes(), mgr->TotalBytesToReceive());
    EXPECT_EQ(mgr->AllTransferFiles().size(), 5u);
}

TEST_F(DownloadTest, StopWhileWaitingEndsTheWorkerAndAStoppedRunDeliversNothing) {
    const auto info = Publish("a.txt", Payload(5000, 3));
    NewMgr(true);
    mgr->StartContinueTransfer({info});
    mgr->StartService();
    // Nothing has been queued yet, so the worker finds no task and settles into its wait, the
    // state in which it is stopped next.
    ASSERT_TRUE(FramesUntil([&] { return mgr->IsWorkerWaiting(); }));
    mgr->StopService();
    EXPECT_FALSE(mgr->IsServiceRunning());
    EXPECT_FALSE(mgr->IsWorkerWaiting());

    // A result posted but not yet delivered when the service stops never reaches the owner, not
    // even after a restart.
    mgr->AsyncDownloadList({"a.txt"}, RemoteUrl(), Temp(), [this](const DownloadTaskPtr& t) { results.push_back(t); });
    mgr->StartService();
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Polls without running frames, since a frame would deliver the result this test needs
    // undelivered. A full file together with a waiting worker means the task is finished.
    while (!(fs::exists(Temp() + "a.txt") && fs::file_size(Temp() + "a.txt") == 5000 && mgr->IsWorkerWaiting())) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        std::this_thread::sleep_for(2ms);
    }
    mgr->StopService();
    Frames(5);
    mgr->StartService();
    Frames(5);
    mgr->StopService();
    EXPECT_TRUE(results.empty());
}

TEST_F(DownloadTest, StopMidTransferCutsAtOnceAndAStartContinuesTheFile) {
    constexpr long long size = 1024 * 1024;
    const auto info = Publish("b.bin", Payload(size, 5));
    server.SetFault("/files/b.bin", ContentFault::Stall, 300000, true);
    NewMgr(true);
    Start({info});
    // Equality is a stable condition here: the server sends nothing after byte 300000 for 20 s, so
    // the count cannot run past it between two polls.
    ASSERT_TRUE(FramesUntil([&] { return mgr->CurrentTaskReceivedBytes() == 300000; }));
    EXPECT_EQ(mgr->CurrentTaskFileName(), "b.bin");
    EXPECT_EQ(mgr->CurrentTaskTotalBytes(), size);
    const auto before = std::chrono::steady_clock::now();
    mgr->StopService();
    // The server stalls for 20 s; the stop does not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    Frames(5);
    // A stop is not a failure: the interrupted task reports nothing, though its bytes and its
    // record entry are kept for the next start.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(fs::file_size(Temp() + "b.bin"), 300000u);
    EXPECT_EQ(SavedRecord()["allFiles"][0]["receivedSize"], 300000);

    // Queued again (as an owner's retry does) it is still fetched once, from where it stopped.
    mgr->AsyncDownloadList({"b.bin"}, RemoteUrl(), Temp(), [this](const DownloadTaskPtr& t) { results.push_back(t); });
    mgr->StartService();
    ASSERT_TRUE(Results(1));
    // Gives a second result for the same file the chance to appear, since the interrupted task and
    // the new one could both be delivered.
    Frames(5);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->status, DownloadStatus::Complete);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].range, "bytes=300000-1048576");
}

// Nobody calls StopService here: the shutdown of the player has to stop the worker in the middle
// of a stalled transfer. The quitting state this leaves behind is what the base SetUp resets for
// the next test.
TEST_F(DownloadTest, QuitStopsARunningService) {
    const auto info = Publish("c.bin", Payload(200000, 9));
    server.SetFault("/files/c.bin", ContentFault::Stall, 1000, true);
    NewMgr(true);
    Start({info});
    ASSERT_TRUE(FramesUntil([&] { return mgr->CurrentTaskReceivedBytes() == 1000; }));
    player->Shutdown();
    EXPECT_FALSE(mgr->IsServiceRunning());
    EXPECT_TRUE(results.empty());
}

}  // namespace
