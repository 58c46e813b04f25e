/*
 * Turns calls to the qdm_ entries into readable lines in the shared native call log. Record bytes
 * go through Wire, which checks them field by field, and Keep stores a raw copy so that LastRecord
 * can show the exact input, decodable or not. The exported entries and the test controls share one
 * State behind one mutex. Entries write their log line before or after holding that mutex, not
 * under it, so the logging code runs without this lock.
 */
#include "sdk/QDataMasterStandIn.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "sdk/NativeStandIns.h"
#include "sdk/QDataMasterApi.h"

namespace sdk {

namespace {

constexpr const char* kDefaultUid = "qdm-standin-uid";

// The fields are read and written only with mutex held. The initial values match what Reset
// restores, so change both together.
struct State {
    std::mutex mutex;
    std::string uid = kDefaultUid;
    bool enabled = true;
    std::int32_t level = 0;
    std::vector<std::uint8_t> lastRecord;
};

// Built on first use, which C++ makes thread-safe, so a call during static initialization still
// finds a constructed state.
State& S() {
    static State state;
    return state;
}

// Building a std::string from a null pointer is undefined, so null becomes an empty text and logs
// the same as "".
std::string Text(const char* s) { return s == nullptr ? std::string() : std::string(s); }
std::string Quoted(const char* s) { return "\"" + Text(s) + "\""; }

// A small big-endian reader for the library's own view of the records it receives.
class Wire {
public:
    // A negative length counts as zero, so the first read fails instead of running outside the
    // data.
    Wire(const std::uint8_t* data, std::int32_t len) : data_(data), len_(len < 0 ? 0 : len) {}
    // A failed read changes neither the output nor the position. Comparing what remains, instead
    // of adding to pos_, cannot overflow.
    bool Int(std::int32_t& out) {
        if (len_ - pos_ < 4) return false;
        // Each byte is widened to unsigned before the shift, so a high top byte does not shift
        // into a sign bit. Bytes 00 00 01 02 give 258, and FF FF FF FF gives -1.
        out = static_cast<std::int32_t>((std::uint32_t(data_[pos_]) << 24) | (std::uint32_t(data_[pos_ + 1]) << 16) |
                                        (std::uint32_t(data_[pos_ + 2]) << 8) | std::uint32_t(data_[pos_ + 3]));
        pos_ += 4;
        return true;
    }
    bool Str(std::string& out) {
        std::int32_t n = 0;
        // Int has already moved past the count, so n is held against the bytes after it: in a
        // 10-byte record that starts with count 7, only 6 remain and the read fails. The position
        // is not rewound, so callers give up on the record at the first failure.
        if (!Int(n) || n < 0 || n > len_ - pos_) return false;
        out.assign(reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(n));
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == len_; }

private:
    const std::uint8_t* data_;
    std::int32_t len_;
    std::int32_t pos_ = 0;
};

// Replaces the stored record and returns the length suffix for the log line. The suffix shows the
// length as passed, even a negative one, while a null pointer or negative length stores nothing.
std::string Keep(const std::uint8_t* data, std::int32_t len) {
    std::lock_guard lock(S().mutex);
    S().lastRecord.assign(data, data + (len < 0 || data == nullptr ? 0 : len));
    return " (" + std::to_string(len) + " bytes)";
}

std::string UserRecord(const std::uint8_t* data, std::int32_t len) {
    Wire w(data, len);
    std::string id, nick, region;
    std::int32_t account = 0, gender = 0, age = 0, level = 0;
    // The order of the reads is the record layout, and && stops at the first field that fails.
    // AtEnd also rejects surplus bytes. The shortest valid record is 28 bytes: three empty texts
    // and four integers, 4 bytes each.
    const bool ok = w.Str(id) && w.Str(nick) && w.Str(region) && w.Int(account) && w.Int(gender) && w.Int(age) &&
                    w.Int(level) && w.AtEnd();
    if (!ok) return "undecodable user record" + Keep(data, len);
    return "UserID=\"" + id + "\" NickName=\"" + nick + "\" Region=\"" + region +
           "\" AccountType=" + std::to_string(account) + " Gender=" + std::to_string(gender) +
           " Age=" + std::to_string(age) + " Level=" + std::to_string(level) + Keep(data, len);
}

std::string EventRecord(const std::uint8_t* data, std::int32_t len) {
    Wire w(data, len);
    std::int32_t count = 0;
    // A pair takes at least 8 bytes, so a count above len cannot be real and is refused before the
    // loop. Count 0 is valid: four zero bytes log as "{} (4 bytes)".
    if (!w.Int(count) || count < 0 || count > len) return "undecodable event record" + Keep(data, len);
    std::string pairs = "{";
    for (std::int32_t i = 0; i < count; ++i) {
        std::string k, v;
        if (!w.Str(k) || !w.Str(v)) return "undecodable event record" + Keep(data, len);
        if (i > 0) pairs += ", ";
        pairs += k + "=" + v;
    }
    if (!w.AtEnd()) return "undecodable event record" + Keep(data, len);
    return pairs + "}" + Keep(data, len);
}

std::string Hex(const std::uint8_t* data, std::int32_t len) {
    std::string out;
    char buf[4];
    for (std::int32_t i = 0; i < len; ++i) {
        // The longest piece, a space and two digits, fills buf exactly with its NUL. Bytes 0A FF
        // become "0a ff".
        std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : " %02x", data[i]);
        out += buf;
    }
    return out;
}

void Record(const char* entry, std::string detail = {}) {
    NativeStandIns::Record(QDataMasterStandIn::kLibrary, entry, std::move(detail));
}

}  // namespace

void QDataMasterStandIn::SetUid(std::string uid) {
    std::lock_guard lock(S().mutex);
    S().uid = std::move(uid);
}

bool QDataMasterStandIn::ReportEnabled() {
    std::lock_guard lock(S().mutex);
    return S().enabled;
}

std::int32_t QDataMasterStandIn::LogLevel() {
    std::lock_guard lock(S().mutex);
    return S().level;
}

// Returns a copy made under the lock, so later records do not change what the caller holds.
std::vector<std::uint8_t> QDataMasterStandIn::LastRecord() {
    std::lock_guard lock(S().mutex);
    return S().lastRecord;
}

void QDataMasterStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().uid = kDefaultUid;
    S().enabled = true;
    S().level = 0;
    S().lastRecord.clear();
}

}  // namespace sdk

using namespace sdk;

extern "C" {

const char* qdm_get_uid() {
    Record("qdm_get_uid");
    // The library owns the text; it stays valid until the next SetUid or Reset.
    std::lock_guard lock(S().mutex);
    return S().uid.c_str();
}

// Reports 1 whatever the arguments are; they go nowhere but into the log line.
std::int32_t qdm_initialize(const char* appID, const char* appChannel, std::int32_t test) {
    Record("qdm_initialize", Quoted(appID) + " " + Quoted(appChannel) + " " + std::to_string(test));
    return 1;
}

void qdm_enable_report(std::int32_t enable) {
    Record("qdm_enable_report", std::to_string(enable));
    std::lock_guard lock(S().mutex);
    // Only ReportEnabled reads this flag; the report entries keep logging while it is off.
    S().enabled = enable != 0;
}

void qdm_set_log(std::int32_t level) {
    Record("qdm_set_log", std::to_string(level));
    std::lock_guard lock(S().mutex);
    S().level = level;
}

void qdm_set_user(const std::uint8_t* data, std::int32_t len) { Record("qdm_set_user", UserRecord(data, len)); }

void qdm_report_event(const char* eventName, const std::uint8_t* data, std::int32_t len, std::int32_t isBinary) {
    // Either branch calls Keep once, so LastRecord is updated for both kinds. Binary data is not
    // decoded: bytes 01 02 give "binary 01 02 (2 bytes)".
    const std::string body = isBinary != 0 ? "binary " + Hex(data, len) + Keep(data, len) : EventRecord(data, len);
    Record("qdm_report_event", Quoted(eventName) + " " + body);
}

void qdm_report_login(const std::uint8_t* data, std::int32_t len) { Record("qdm_report_login", UserRecord(data, len)); }

void qdm_report_logout() { Record("qdm_report_logout"); }

void qdm_report_pay(const char* orderID, const char* itemID, std::int32_t itemAmount, std::int32_t itemSum,
                    std::int32_t payChannel, double expense, const char* currencyType, const char* scene) {
    char money[32];
    // %g keeps six significant digits and drops trailing zeros: 6.50 logs as 6.5 and 1234567 as
    // 1.23457e+06. Expected log lines must use that form.
    std::snprintf(money, sizeof money, "%g", expense);
    Record("qdm_report_pay", Quoted(orderID) + " " + Quoted(itemID) + " " + std::to_string(itemAmount) + " " +
                                 std::to_string(itemSum) + " " + std::to_string(payChannel) + " " + money + " " +
                                 Quoted(currencyType) + " " + Quoted(scene));
}

void qdm_report_buy(const char* itemID, std::int32_t itemAmount, std::int32_t itemSum, const char* sourceItem,
                    std::int32_t sourceAmount, std::int32_t sourceRemain, const char* scene) {
    Record("qdm_report_buy", Quoted(itemID) + " " + std::to_string(itemAmount) + " " + std::to_string(itemSum) + " " +
                                 Quoted(sourceItem) + " " + std::to_string(sourceAmount) + " " +
                                 std::to_string(sourceRemain) + " " + Quoted(scene));
}

void qdm_report_consume(const char* itemID, std::int32_t itemAmount, std::int32_t itemRemain, const char* scene) {
    Record("qdm_report_consume", Quoted(itemID) + " " + std::to_string(itemAmount) + " " + std::to_string(itemRemain) +
                                     " " + Quoted(scene));
}

void qdm_report_reward(const char* itemID, std::int32_t itemAmount, std::int32_t itemSum, const char* scene) {
    Record("qdm_report_reward", Quoted(itemID) + " " + std::to_string(itemAmount) + " " + std::to_string(itemSum) +
                                    " " + Quoted(scene));
}

void qdm_report_upgrade(std::int32_t level, const char* scene) {
    Record("qdm_report_upgrade", std::to_string(level) + " " + Quoted(scene));
}

void qdm_task_begin(const char* taskID) { Record("qdm_task_begin", Quoted(taskID)); }

// The task is not matched against an earlier qdm_task_begin, so either call may come alone.
void qdm_task_end(const char* taskID, std::int32_t result, const char* extendInfo) {
    Record("qdm_task_end", Quoted(taskID) + " " + std::to_string(result) + " " + Quoted(extendInfo));
}

}  // extern "C"
