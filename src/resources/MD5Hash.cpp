/*
 * Computes MD5 digests of files, strings, byte spans and streams with OpenSSL and writes them as
 * hex text. Each input runs through one digest object that takes any number of updates and then a
 * single final step. Files and streams are read in chunks, so memory use does not grow with their
 * length. A file whose status cannot be read gives no value and a log line, while failures to open
 * or read one throw. Verify hashes the input and compares the hex text, ignoring ASCII case.
 */
#include "resources/MD5Hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include "core/CLogger.h"

namespace Framework {

namespace {

// Read size: measured against md5sum on a 256 MiB file, 64 KiB to 1 MiB hash alike; 64 KiB stays
// below the allocator's mapping threshold, so no call maps and faults in a fresh buffer.
constexpr std::size_t kChunk = 64 * 1024;

struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One running digest.
class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new()) {
        // If this throws, ctx_ is already a complete member, so its deleter still frees the
        // context.
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5: cannot start a digest");
    }
    void Update(const void* data, std::size_t size) {
        // An empty view may have a null data pointer, so OpenSSL is not called for it. The digest
        // is then that of no bytes, d41d8cd98f00b204e9800998ecf8427e.
        if (size != 0 && EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw std::runtime_error("MD5: digest update failed");
    }
    // Ends the digest: the context takes no further Update after this, so every input needs a new
    // Md5.
    std::array<std::uint8_t, 16> Final() {
        std::array<std::uint8_t, 16> out{};
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &n) != 1 || n != out.size()) throw std::runtime_error("MD5: digest final failed");
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

// Sole owner of a descriptor. A copy would close the same number twice, and by then it could
// belong to another open file.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<std::array<std::uint8_t, 16>> FileDigest(const std::string& filePath) {
    struct stat st {};
    // c_str() ends at the first NUL, so a path made of "a", NUL and "b" would silently look up
    // "a"; such a path is refused. Every stat failure ends here, not only a missing file.
    if (filePath.find('\0') != std::string::npos || ::stat(filePath.c_str(), &st) != 0) {
        CLogger::LogError("File[" + filePath + "] not exists when check md5!");
        return std::nullopt;
    }
    Fd fd(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), "MD5: cannot open " + filePath);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Md5 md5;
    std::vector<std::uint8_t> buffer(kChunk);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            // Saved first, because building the message below may allocate and change errno.
            const int err = errno;
            throw std::system_error(err, std::generic_category(), "MD5: cannot read " + filePath);
        }
        // A read may return less than the buffer holds, so only the n bytes just read are hashed.
        md5.Update(buffer.data(), static_cast<std::size_t>(n));
    }
    return md5.Final();
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string MD5Hash::ToLowerHex(std::span<const std::uint8_t, 16> digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0x3f gives 3 and then 15, written as "3f".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xf];
    }
    return out;
}

std::string MD5Hash::ToDashedUpperHex(std::span<const std::uint8_t, 16> digest) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Sixteen pairs of digits and fifteen dashes: 32 + 15 = 47.
    out.reserve(47);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i != 0) out += '-';
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xf];
    }
    return out;
}

std::optional<std::string> MD5Hash::GetFileMD5(const std::string& filePath) {
    const auto digest = FileDigest(filePath);
    if (!digest) return std::nullopt;
    return ToDashedUpperHex(*digest);
}

std::optional<std::string> MD5Hash::GetFileMD5_lowercase(const std::string& filePath) {
    const auto digest = FileDigest(filePath);
    if (!digest) return std::nullopt;
    return ToLowerHex(*digest);
}

std::string MD5Hash::Get(std::string_view input) {
    Md5 md5;
    md5.Update(input.data(), input.size());
    return ToLowerHex(md5.Final());
}

std::string MD5Hash::Get(std::span<const std::uint8_t> input) {
    Md5 md5;
    md5.Update(input.data(), input.size());
    return ToLowerHex(md5.Final());
}

// Hashes from the stream's current position, not from its start, and reads it to the end.
std::string MD5Hash::Get(std::istream& input) {
    Md5 md5;
    std::vector<char> buffer(kChunk);
    while (input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, yet gcount still tells how
        // much arrived. A stream of 70000 bytes gives 65536 and then 4464, and both parts are
        // hashed before the loop ends.
        const std::streamsize n = input.gcount();
        if (n > 0) md5.Update(buffer.data(), static_cast<std::size_t>(n));
    }
    // Leaving the loop only means that reading stopped; without the end-of-file state the digest
    // would cover just part of the data.
    if (input.bad() || !input.eof()) throw std::ios_base::failure("MD5: the stream could not be read to its end");
    return ToLowerHex(md5.Final());
}

// Get writes 32 digits without dashes. An upper-case hash of that form matches, but the
// 47-character text from GetFileMD5 does not, because the lengths differ.
bool MD5Hash::Verify(std::string_view input, std::string_view hash) { return EqualsIgnoreCase(Get(input), hash); }
bool MD5Hash::Verify(std::span<const std::uint8_t> input, std::string_view hash) { return EqualsIgnoreCase(Get(input), hash); }
bool MD5Hash::Verify(std::istream& input, std::string_view hash) { return EqualsIgnoreCase(Get(input), hash); }

}  // namespace Framework
