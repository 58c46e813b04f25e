// Digests against the RFC 1321 vectors and known file digests; extraction of real archives.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stop_token>

#include "resources/MD5Hash.h"
#include "resources/ResTestSupport.h"
#include "resources/ZipUtil.h"
#include "resources/io/ZipTestSupport.h"

namespace {

using Framework::MD5Hash;
using Framework::UnzipStatus;
using Framework::ZipUtil;
using restest::ZipEntry;
namespace fs = std::filesystem;

// Compares digests of texts, byte spans, streams and files with fixed values, and extracts
// archives built on the spot to check the status, the files on disk, the list of names and the
// log. Generated content follows a fixed formula, so its digests can be written down as constants.
// The extraction tests share one names list that each run refills, and a log that loops have to
// clear before they count lines.
std::vector<std::uint8_t> PatternBytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // On its own, i * 31 would repeat every 256 bytes; adding i / 7 stretches the period to 1792,
    // so neighbouring 64-byte blocks differ. For i = 10 the sum is 310 + 1 = 311, stored as 55.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + i / 7) & 0xff);
    return v;
}

// Turns d41d into D4-1D. It takes two characters per step and so expects an even length, which the
// 32 digits of an MD5 digest have.
std::string Dashed(const std::string& lower) {
    std::string out;
    for (std::size_t i = 0; i < lower.size(); i += 2) {
        if (i != 0) out += '-';
        out += static_cast<char>(std::toupper(lower[i]));
        out += static_cast<char>(std::toupper(lower[i + 1]));
    }
    return out;
}

TEST(MD5HashTest, KnownVectorsInEveryInputForm) {
    // The lengths run from no input at all to 80 bytes, which is more than one 64-byte MD5 block.
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"中文 text", "1668788d4317334950e6c04f0d24b6b9"},  // UTF-8 bytes
    };
    for (const auto& [text, digest] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MD5Hash::Get(text), digest);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(MD5Hash::Get(std::span<const std::uint8_t>(bytes)), digest);
        std::istringstream stream(text);
        EXPECT_EQ(MD5Hash::Get(stream), digest);

        std::string upper = digest;
        for (char& c : upper) c = static_cast<char>(std::toupper(c));
        EXPECT_TRUE(MD5Hash::Verify(text, digest));
        EXPECT_TRUE(MD5Hash::Verify(text, upper));
        // Verify ignores the case of the digits but not the form: neither the dashed digest nor
        // one that is a digit short is accepted.
        EXPECT_FALSE(MD5Hash::Verify(text, Dashed(digest)));
        EXPECT_FALSE(MD5Hash::Verify(text, digest.substr(1)));
        EXPECT_TRUE(MD5Hash::Verify(std::span<const std::uint8_t>(bytes), upper));
        // The first stream was read to its end by Get, so verifying needs a new one.
        std::istringstream again(text);
        EXPECT_TRUE(MD5Hash::Verify(again, digest));
    }
}

TEST(MD5HashTest, StreamFromItsCurrentPosition) {
    // The extra 7 bytes keep the length from being a multiple of the block size, so the last block
    // is a partial one.
    const auto bytes = PatternBytes(1024 * 1024 + 7);
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // Bytes before the current position do not count: the digest covers the remaining 1047583 of
    // 1048583 bytes.
    stream.seekg(1000);
    EXPECT_EQ(MD5Hash::Get(stream), "3212916ee9427e2636934a6ed072a975");
}

class MD5FileTest : public restest::ResourceTest {};

TEST_F(MD5FileTest, FileDigestsInBothFormsOverSeveralReads) {
    const fs::path file = dir / "big.bin";
    restest::WriteBytes(file, PatternBytes(1024 * 1024 + 7));
    EXPECT_EQ(MD5Hash::GetFileMD5_lowercase(file.string()), "82877ddd8a29823131b746a2a80cff0d");
    EXPECT_EQ(MD5Hash::GetFileMD5(file.string()), "82-87-7D-DD-8A-29-82-31-31-B7-46-A2-A8-0C-FF-0D");

    // An empty file is not a failure: it has the digest of the empty text and logs nothing.
    restest::WriteBytes(dir / "empty.bin", {});
    EXPECT_EQ(MD5Hash::GetFileMD5_lowercase((dir / "empty.bin").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(MD5FileTest, MissingFileIsNoneWithAnErrorLineAndUnreadableFileThrows) {
    const std::string missing = (dir / "nope.bin").string();
    EXPECT_EQ(MD5Hash::GetFileMD5(missing), std::nullopt);
    EXPECT_EQ(MD5Hash::GetFileMD5_lowercase(missing), std::nullopt);
    // Each of the two calls logs its own line, hence 2.
    EXPECT_EQ(log->Errors("File[" + missing + "] not exists when check md5!"), 2);

    // A folder exists but cannot be read as a file.
    EXPECT_THROW(MD5Hash::GetFileMD5(dir.str()), std::system_error);
}

class ZipUtilTest : public restest::ResourceTest {
protected:
    // A second archive under the same name replaces the first, so tests that need several pass
    // their own names. The zips folder keeps archives apart from extracted files.
    fs::path Archive(const std::vector<ZipEntry>& entries, const std::string& name = "a.zip") {
        const fs::path path = dir / "zips" / name;
        restest::MakeZip(path, entries);
        return path;
    }
    // The names member is handed over to be filled, so it shows what the latest run extracted. A
    // default stop token can never be stopped.
    UnzipStatus Run(const fs::path& archive, const std::string& folder, const ZipUtil::ExtractProgress& progress = {},
                    std::stop_token stop = {}) {
        return ZipUtil::UnZip(archive.string(), folder, names, progress, stop);
    }
    std::string Read(const fs::path& p) {
        const auto b = restest::ReadBytes(p);
        return {b.begin(), b.end()};
    }
    // A failed run logs two errors: this summary and one for the cause. The text searched for ends
    // before the path being extracted, which differs from case to case. The total is only right if
    // nothing else was logged since the last clear.
    void ExpectFailureLines(const fs::path& archive) {
        EXPECT_EQ(log->Errors("unzip faild-->zipFile:" + archive.string() + "\n unzip progress:"), 1);
        EXPECT_EQ(log->Errors(), 2);
    }

    // Starts with an entry that no archive contains, so a run that fails to empty the list is
    // noticed.
    std::vector<std::string> names{"stale"};
};

TEST_F(ZipUtilTest, ExtractsFilesAndFoldersInArchiveOrderWithProgress) {
    // Large enough that its progress arrives in several pieces rather than just at the start and
    // the end.
    std::string big(600 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 13 + i / 97) % 26);
    const auto archive = Archive({
        {"readme.txt", "top level"},
        {"data/", ""},
        {"data/deep/big.bin", big},
        {"data/stored.txt", "kept as is", true},
        {"empty.txt", ""},
        {"win\\style.txt", "backslash"},
    });
    const fs::path out = dir / "out";
    // The old content is longer than the new, so overwriting without cutting the file would leave
    // a visible tail.
    restest::WriteText(out / "readme.txt", "an older, longer file that must be replaced");

    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    ASSERT_EQ(Run(archive, out.string() + "/", [&](std::uint64_t w, std::uint64_t t) { progress.emplace_back(w, t); }),
              UnzipStatus::Success);
    // Folders are created but not listed. The last entry keeps its backslash in the list, while on
    // disk it becomes a file inside win.
    EXPECT_EQ(names, (std::vector<std::string>{"readme.txt", "data/deep/big.bin", "data/stored.txt", "empty.txt", "win\\style.txt"}));
    EXPECT_EQ(Read(out / "readme.txt"), "top level");
    EXPECT_EQ(Read(out / "data/deep/big.bin"), big);
    EXPECT_EQ(Read(out / "data/stored.txt"), "kept as is");
    EXPECT_TRUE(fs::is_regular_file(out / "empty.txt"));
    EXPECT_EQ(Read(out / "win/style.txt"), "backslash");

    // Every entry starts at 0 and ends at its size; the big one reports pieces on the way.
    ASSERT_FALSE(progress.empty());
    // The first entry, "top level", has 9 bytes, and so does the last one, "backslash"; that is
    // why both ends of the record show 9.
    EXPECT_EQ(progress.front(), (std::pair<std::uint64_t, std::uint64_t>{0, 9}));
    int bigReports = 0;
    for (const auto& [w, t] : progress) {
        EXPECT_LE(w, t);
        // Reports carry no name, so the big entry is recognised by its total, which no other entry
        // shares.
        if (t == big.size()) ++bigReports;
    }
    EXPECT_GE(bigReports, 3);
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{9, 9}));
    EXPECT_EQ(log->Errors(), 0);

    // The same folder given with and without the trailing '/' is the same place.
    ASSERT_EQ(Run(archive, out.string()), UnzipStatus::Success);
    // The list is refilled and not extended: 5 names after the second run, not 10.
    EXPECT_EQ(names.size(), 5u);
    EXPECT_FALSE(fs::exists(out / "out"));
}

TEST_F(ZipUtilTest, EmptyAndFolderOnlyArchivesSucceedWithNoNames) {
    // The library writes no file for an archive without entries: the end record alone is one.
    std::vector<std::uint8_t> endRecord(22, 0);
    // An end record without a comment is 22 bytes long. Only its signature is set here; the zeros
    // after it say that there are no entries.
    endRecord[0] = 'P', endRecord[1] = 'K', endRecord[2] = 5, endRecord[3] = 6;
    restest::WriteBytes(dir / "zips/empty.zip", endRecord);
    ASSERT_EQ(Run(dir / "zips/empty.zip", (dir / "e").string()), UnzipStatus::Success);
    EXPECT_TRUE(names.empty());
    // The target folder is created even when there is nothing to put into it.
    EXPECT_TRUE(fs::is_directory(dir / "e"));

    ASSERT_EQ(Run(Archive({{"one/", ""}, {"one/two/", ""}, {"three/", ""}}, "folders.zip"), (dir / "f").string()),
              UnzipStatus::Success);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(fs::is_directory(dir / "f/one/two"));
    EXPECT_TRUE(fs::is_directory(dir / "f/three"));
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(ZipUtilTest, MissingArchiveIsNotFoundAndCreatesNothing) {
    EXPECT_EQ(Run(dir / "missing.zip", (dir / "never").string()), UnzipStatus::NotFound);
    // Even a run that finds no archive empties the list.
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(fs::exists(dir / "never"));
}

TEST_F(ZipUtilTest, EntriesLeavingTheFolderFailWithNothingWrittenOutside) {
    const std::string absolute = (dir / "outside/abs.txt").string();
    // Each path leaves the folder by another route: plain, after a detour, with a backslash,
    // absolute, and as a folder. For instance, sub/../../evil.txt goes down one level and up two,
    // which would end in box/evil.txt.
    const std::string cases[] = {"../evil.txt", "sub/../../evil.txt", "..\\evil.txt", absolute, "sub/../../outside/"};
    int n = 0;
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad);
        log->Clear();
        // Each case gets its own folder, so files from one cannot satisfy the checks of the next.
        // The counter is raised only once the archive is named.
        const fs::path out = dir / "box" / std::to_string(n);
        // The bad entry sits between two good ones, which shows both sides of the failure: what
        // came before stays on disk, what follows is never reached. The list is empty all the
        // same.
        const auto archive = Archive({{"first.txt", "inside"}, {bad, "payload"}, {"after.txt", "never"}},
                                     "slip" + std::to_string(n++) + ".zip");
        EXPECT_EQ(Run(archive, out.string()), UnzipStatus::Exception);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(Read(out / "first.txt"), "inside");
        EXPECT_FALSE(fs::exists(out / "after.txt"));
        EXPECT_FALSE(fs::exists(dir / "box/evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "outside"));
        EXPECT_FALSE(fs::exists(dir / "box/outside"));
        ExpectFailureLines(archive);
    }
    // ".." that stays inside the folder is fine.
    names = {};
    // The path is judged by where it ends: sub/../ok.txt resolves to ok.txt directly in the target
    // folder.
    ASSERT_EQ(Run(Archive({{"sub/../ok.txt", "fine"}}, "inside.zip"), (dir / "in").string()), UnzipStatus::Success);
    EXPECT_EQ(Read(dir / "in/ok.txt"), "fine");
}

TEST_F(ZipUtilTest, BrokenArchivesFailAsException) {
    const std::string payload(4000, 'x');
    // Stored without compression, the payload appears byte for byte in the archive, so it can be
    // searched for and altered below.
    const auto good = Archive({{"a.txt", "first"}, {"b.txt", payload, true}}, "good.zip");
    const auto bytes = restest::ReadBytes(good);

    auto truncated = bytes;
    // A zip keeps its directory at the end, so the first half alone has lost it.
    truncated.resize(bytes.size() / 2);
    restest::WriteBytes(dir / "zips/truncated.zip", truncated);

    // One byte of the stored content changed: the entry's checksum no longer matches.
    auto corrupt = bytes;
    // A run of 64 equal letters occurs only in the payload, so the changed byte cannot fall into a
    // header.
    const std::string needle(64, 'x');
    const auto at = std::search(corrupt.begin(), corrupt.end(), needle.begin(), needle.end());
    ASSERT_NE(at, corrupt.end());
    *(at + 10) = 'y';
    restest::WriteBytes(dir / "zips/corrupt.zip", corrupt);

    restest::WriteBytes(dir / "zips/zero.zip", {});
    restest::WriteText(dir / "zips/text.zip", "this is not an archive at all");

    for (const char* name : {"truncated.zip", "corrupt.zip", "zero.zip", "text.zip"}) {
        SCOPED_TRACE(name);
        log->Clear();
        // The previous round emptied the list, so it gets its marker back to prove that this run
        // clears it too.
        names = {"stale"};
        const fs::path archive = dir / "zips" / name;
        EXPECT_EQ(Run(archive, (dir / "broken" / name).string()), UnzipStatus::Exception);
        EXPECT_TRUE(names.empty());
        ExpectFailureLines(archive);
        if (std::string(name) == "corrupt.zip") {
            // Only this archive gets as far as an entry before it fails: a.txt is intact, so the
            // progress line has to name b.txt.
            EXPECT_EQ(log->Errors("unzip progress:" + (dir / "broken/corrupt.zip/b.txt").string()), 1);
        }
    }
}

TEST_F(ZipUtilTest, StopBetweenEntriesKeepsWhatWasWritten) {
    const auto archive = Archive({{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
    std::stop_source stop;
    const fs::path out = dir / "stopped";
    // The stop arrives while the first entry is written.
    EXPECT_EQ(Run(archive, out.string(), [&](std::uint64_t, std::uint64_t) { stop.request_stop(); }, stop.get_token()),
              UnzipStatus::ThreadAbort);
    EXPECT_EQ(names, std::vector<std::string>{"one.txt"});
    EXPECT_EQ(Read(out / "one.txt"), "1");
    EXPECT_FALSE(fs::exists(out / "two.txt"));
    EXPECT_EQ(log->Infos("unzip abort:->the thread is abored"), 1);
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(ZipUtilTest, FullStorageIsDiskFull) {
    // The target folder is a file system of 64 KiB: the second entry does not fit. (Entries are
    // written beside their target and renamed over it, so a device in the target's place would
    // not be written to.)
    const fs::path out = dir / "full";
    fs::create_directories(out);
    // Mounting needs rights that the test process may lack, so the test is skipped rather than
    // failed.
    if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    struct Unmount {
        fs::path p;
        // Runs however the test body is left, and before the base fixture's TearDown, so the
        // folder is no longer a mount point by then.
        ~Unmount() { ::umount(p.c_str()); }
    } unmount{out};
    // The second entry holds 100000 bytes against the 65536 the file system offers, while the
    // first fits easily.
    const auto archive = Archive({{"one.txt", "fits"}, {"two.bin", std::string(100000, 'z')}, {"three.txt", "3"}});
    EXPECT_EQ(Run(archive, out.string()), UnzipStatus::DiskFull);
    EXPECT_TRUE(names.empty());
    // What was complete before the storage ran out stays on disk, although the list of names is
    // empty.
    EXPECT_EQ(Read(out / "one.txt"), "fits");
    EXPECT_FALSE(fs::exists(out / "three.txt"));
    EXPECT_EQ(log->Errors("Disk full"), 1);
    // The "Disk full" line is the cause, so together with the summary it makes up the two errors
    // expected.
    ExpectFailureLines(archive);
}

}  // namespace
