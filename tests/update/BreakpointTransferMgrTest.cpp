// The resume record: merging a new list with the saved record and the files on disk, the totals,
// the record file's text, and the lists that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "update/BreakpointTransferMgr.h"

namespace {

namespace fs = std::filesystem;
using Framework::Download::BreakpointTransferMgr;
using Framework::Download::DownloadFileInfo;

// The manager and the fixture's own readers and writers use this one name below Root(), so a test
// can prepare, read or remove the very file the manager works with.
const std::string kRecord = "record.cfg";

// Takes the size before the md5, while DownloadFileInfo is filled with the md5 first. The defaults
// matter in the merge cases: two entries built without an md5 both carry "m" and so count as the
// same file content.
DownloadFileInfo File(const std::string& path, int size, const std::string& md5 = "m", int ver = 1) {
    return DownloadFileInfo{path, md5, size, ver};
}

// Key order and the absence of spaces are part of the check, because the save test compares this
// text with the record file byte for byte. The path and the md5 are inserted without escaping, so
// callers must pass plain text.
std::string Entry(const std::string& path, int size, long long received, const std::string& md5 = "m", int ver = 1) {
    return "{\"path\":\"" + path + "\",\"md5\":\"" + md5 + "\",\"size\":" + std::to_string(size) + ",\"ver\":" + std::to_string(ver) +
           ",\"receivedSize\":" + std::to_string(received) + "}";
}

// Puts a comma before each entry but the first; an empty vector gives {"allFiles":[]}.
std::string Record(const std::vector<std::string>& entries) {
    std::string out = "{\"allFiles\":[";
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "]}";
}

class BreakpointTransferMgrTest : public kivtest::EngineTest {
protected:
    // The trailing slash is needed because the helpers append names directly.
    std::string Root() const { return dir.str() + "/temp/"; }
    // Only the length of the file matters to the merge, so the content is a run of 'x'.
    void Disk(const std::string& path, size_t length) { kivtest::WriteBinaryFile(Root() + path, std::vector<std::uint8_t>(length, 'x')); }
    bool OnDisk(const std::string& path) const { return fs::exists(Root() + path); }
    // The folder is made first because an ofstream does not create one. The stream is a temporary,
    // so it is closed and the text is on disk when the statement ends.
    void SaveRecord(const std::string& text) {
        fs::create_directories(Root());
        std::ofstream(Root() + kRecord, std::ios::binary) << text;
    }
    std::string RecordText() const {
        const auto bytes = kivtest::ReadBinaryFile(Root() + kRecord);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(BreakpointTransferMgrTest, MergesTheListWithTheSavedRecordAndTheFilesOnDisk) {
    struct Case {
        const char* what;
        std::optional<std::string> record;           // the saved record file, none for no file
        std::map<std::string, size_t> disk;          // files in the temporary folder
        std::vector<DownloadFileInfo> list;
        std::vector<std::string> toFetch;
        std::vector<std::pair<std::string, long long>> entries;  // path, received, in order
        // Sums over the merged entries, not over the paths to fetch. The interrupted run has 10 +
        // 20 + 5 = 35 in total and 4 + 20 + 0 = 24 received, although "b" is no longer fetched.
        long long total, received;
        std::vector<std::string> deleted;
        // Null demands that no error at all is logged; otherwise exactly one error must match the
        // given text.
        const char* errorLine = nullptr;
    };
    // The last case shows the rule for disagreement: "a" has 8 recorded but 3 on disk and resumes
    // at 3, "b" has 20 recorded but no file and restarts at 0, and "c" has 7 bytes for a size of
    // 5, so its file is deleted and it restarts at 0. That leaves 3 of 35 bytes received.
    const std::vector<Case> cases = {
        {"no record: one new entry per file", std::nullopt, {}, {File("a", 10), File("b", 20)}, {"a", "b"}, {{"a", 0}, {"b", 0}}, 30, 0, {}},
        {"interrupted run: counts kept, only unfinished paths",
         Record({Entry("a", 10, 4), Entry("b", 20, 20), Entry("c", 5, 0)}),
         {{"a", 4}, {"b", 20}},
         {File("a", 10), File("b", 20), File("c", 5)},
         {"a", "c"},
         {{"a", 4}, {"b", 20}, {"c", 0}},
         35, 24, {}},
        {"md5 changed: the partial file is deleted, the entry starts at 0",
         Record({Entry("a", 10, 5, "old")}), {{"a", 5}}, {File("a", 10, "new")}, {"a"}, {{"a", 0}}, 10, 0, {"a"}},
        {"new files between kept ones take their places; entries not in the list are dropped",
         Record({Entry("a", 10, 3), Entry("c", 10, 2), Entry("gone", 10, 10)}),
         {{"a", 3}, {"c", 2}, {"gone", 10}},
         {File("n1", 1), File("a", 10), File("n2", 2), File("c", 10), File("n3", 3)},
         {"n1", "a", "n2", "c", "n3"},
         {{"n1", 0}, {"a", 3}, {"n2", 0}, {"c", 2}, {"n3", 0}},
         26, 5, {}},
        {"wholly received: the first path alone",
         Record({Entry("a", 10, 10), Entry("b", 20, 20)}), {{"a", 10}, {"b", 20}}, {File("a", 10), File("b", 20)}, {"a"},
         {{"a", 10}, {"b", 20}}, 30, 30, {}},
        {"empty list", Record({Entry("a", 10, 10)}), {{"a", 10}}, {}, {}, {}, 0, 0, {}},
        {"unparsable record: error line, every entry at 0", std::string("not json{"), {{"a", 4}}, {File("a", 10)}, {"a"},
         {{"a", 0}}, 10, 0, {}, "解析本地断点续传记录json文件失败,json string=not json{"},
        {"a record of the wrong shape is unparsable too", std::string("{\"allFiles\":[{\"path\":7}]}"), {}, {File("a", 10)}, {"a"},
         {{"a", 0}}, 10, 0, {}, "解析本地断点续传记录json文件失败"},
        {"the file wins over the saved count: shorter, missing, longer than its size",
         Record({Entry("a", 10, 8), Entry("b", 20, 20), Entry("c", 5, 2)}),
         {{"a", 3}, {"c", 7}},
         {File("a", 10), File("b", 20), File("c", 5)},
         {"a", "b", "c"},
         {{"a", 3}, {"b", 0}, {"c", 0}},
         35, 3, {"c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record lies in this folder too, so removing it keeps one case's record and partial
        // files out of the next.
        fs::remove_all(Root());
        fs::create_directories(Root());
        if (c.record) SaveRecord(*c.record);
        for (const auto& [path, length] : c.disk) Disk(path, length);
        // The error counts below must cover this case alone.
        log->Clear();

        BreakpointTransferMgr mgr(Root(), kRecord);
        EXPECT_EQ(mgr.StartContinueTransfer(c.list), c.toFetch);
        std::vector<std::pair<std::string, long long>> entries;
        for (const auto& e : mgr.AllFiles()) entries.emplace_back(e->path, e->receivedSize.load());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(mgr.TotalBytesToReceive(), c.total);
        EXPECT_EQ(mgr.TotalReceivedBytes(), c.received);
        for (const auto& path : c.deleted) EXPECT_FALSE(OnDisk(path)) << path;
        if (c.errorLine != nullptr) {
            EXPECT_EQ(log->Count(engine::LogType::Error, c.errorLine), 1);
        } else {
            EXPECT_EQ(log->Count(engine::LogType::Error), 0);
        }
        for (const auto& [path, received] : c.entries) {
            ASSERT_NE(mgr.GetDownloadFileInfo(path), nullptr);
        }
        EXPECT_EQ(mgr.GetDownloadFileInfo("unknown"), nullptr);
    }
}

TEST_F(BreakpointTransferMgrTest, RefusesListsWithUnsafeOrRepeatedPathsBeforeAnythingChanges) {
    const std::string saved = Record({Entry("a", 10, 4, "old")});
    // The check works on path segments: "x/.." is refused although it would resolve to the folder
    // itself, and so are empty and "." segments.
    for (const std::string bad : {"/etc/passwd", "C:/x", "c:x", "a\\b", "../x", "a/../../x", "a/./b", "a//b", "", "x/.."}) {
        SCOPED_TRACE(bad);
        SaveRecord(saved);
        Disk("a", 4);
        BreakpointTransferMgr mgr(Root(), kRecord);
        // The md5 of "a" changed, so a merge would delete it: the refusal comes first.
        EXPECT_THROW(mgr.StartContinueTransfer({File("a", 10, "new"), File(bad, 1)}), std::invalid_argument);
        EXPECT_TRUE(OnDisk("a"));
        EXPECT_TRUE(mgr.AllFiles().empty());
        EXPECT_EQ(RecordText(), saved);
    }
    // A repeated path is refused even when both entries are identical. Dots inside a longer name
    // are accepted, since "..a" and "a.." are not parent segments.
    BreakpointTransferMgr mgr(Root(), kRecord);
    EXPECT_THROW(mgr.StartContinueTransfer({File("a", 10), File("b", 1), File("a", 10)}), std::invalid_argument);
    EXPECT_NO_THROW(mgr.StartContinueTransfer({File("dir/sub/a.b", 10), File("..a", 1), File("a..", 1)}));
}

TEST_F(BreakpointTransferMgrTest, SavesTheRecordAsJsonAndCountsProgress) {
    BreakpointTransferMgr mgr(Root(), kRecord);
    mgr.StartContinueTransfer({File("a", 10, "m1", 2), File("b", 30, "m2", 1)});
    auto a = mgr.GetDownloadFileInfo("a");
    // The counts are absolute, not increments: "a" goes to 6 and then 10, not 16. With "b" at 10
    // and the unknown path ignored, that is 20 of 40 bytes, hence 0.5.
    mgr.UpdateFileTransferProgress(*a, 6);
    mgr.UpdateFileTransferProgress(*a, 10);
    mgr.UpdateFileTransferProgress("b", 10);
    mgr.UpdateFileTransferProgress("unknown", 99);
    EXPECT_EQ(mgr.TotalReceivedBytes(), 20);
    EXPECT_FLOAT_EQ(mgr.GetTotalTransferProgress(), 0.5f);
    EXPECT_TRUE(a->IsSuccess());
    EXPECT_TRUE(mgr.GetDownloadFileInfo("b")->IsDownloading());
    EXPECT_GT(a->CompareTo(*mgr.GetDownloadFileInfo("b")), 0);

    mgr.SaveTransferProgress("SaveOnError:a");
    EXPECT_EQ(RecordText(), Record({Entry("a", 10, 10, "m1", 2), Entry("b", 30, 10, "m2", 1)}));
    EXPECT_EQ(log->Count(engine::LogType::Log, "BreakpointTransferMgr::SaveTransferProgress() msg====SaveOnError:a"), 1);
    // No temporary file is left beside the record.
    int files = 0;
    // This test writes no data files, so the record must be the only entry in the folder.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(Root())) ++files;
    EXPECT_EQ(files, 1);

    // After Dispose nothing is written.
    mgr.Dispose();
    fs::remove(Root() + kRecord);
    mgr.SaveTransferProgress("SaveOnAbort: StopAllDownload");
    EXPECT_FALSE(fs::exists(Root() + kRecord));
    // A manager without entries has a total of 0 and must still give 0 rather than the result of a
    // division by zero.
    EXPECT_FLOAT_EQ(BreakpointTransferMgr(Root(), kRecord).GetTotalTransferProgress(), 0.0f);
}

TEST_F(BreakpointTransferMgrTest, TheRecordInMemorySurvivesARemovedRecordFile) {
    BreakpointTransferMgr mgr(Root(), kRecord);
    mgr.StartContinueTransfer({File("a", 10, "m1")});
    Disk("a", 6);
    mgr.UpdateFileTransferProgress("a", 6);
    mgr.SaveTransferProgress("x");
    // With the file gone, only the entries in memory can tell that "a" had the same md5.
    fs::remove(Root() + kRecord);
    // Same md5: the kept entry continues from the file's length.
    EXPECT_EQ(mgr.StartContinueTransfer({File("b", 5), File("a", 10, "m1")}), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(mgr.GetDownloadFileInfo("a")->receivedSize.load(), 6);
    EXPECT_EQ(mgr.TotalReceivedBytes(), 6);

    mgr.DeleteTempFile("a");
    EXPECT_FALSE(OnDisk("a"));
    // Resolves to a file beside Root(). The refusal must leave it in place and log one error.
    Disk("../outside", 1);
    mgr.DeleteTempFile("../outside");
    EXPECT_TRUE(fs::exists(Root() + "../outside"));
    EXPECT_EQ(log->Count(engine::LogType::Error, "DeleteTempFile() - refused"), 1);
}

}  // namespace
