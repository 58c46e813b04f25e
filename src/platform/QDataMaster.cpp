/*
 * Turns reporting calls into calls of a native library whose entries are looked up by name. User
 * and event records go through EncodeRecord, which serialises them with writer_ into sendBuffer_
 * and returns a byte count; the caller passes the bytes on only when that count is above zero.
 * Reports made of plain values skip the buffer and hand over numbers and C strings directly. Since
 * the buffer is reused, one record has to be handed over before the next is encoded. QLog filters
 * messages by one process-wide level, which SetLogLevel changes together with the library's own.
 */
#include "platform/QDataMaster.h"

#include <atomic>

#include "cloud/NativeLibrary.h"
#include "core/CLogger.h"
#include "engine/Debug.h"
#include "sdk/QDataMasterApi.h"

namespace QDM {

namespace {

using Halvane::NativeEntry;

// Atomic, so the level can be read and changed from different threads without a lock. The starting
// value Debug is the lowest, so all messages pass until someone raises it.
std::atomic<QLogPriority> gLevel{QLogPriority::Debug};

// With the level at Warning (2), Info fails because 2 <= 1 is false, while Warning and Error pass.
// At None (4) not even Error (3) passes.
bool Passes(QLogPriority priority) { return gLevel.load() <= priority; }

// The library's entries, found on first use.
const NativeEntry<decltype(qdm_get_uid)> kGetUid{QDataMaster::LibName, "qdm_get_uid"};
// The function type comes from the API header through decltype, so arguments are checked at
// compile time, but the quoted name is not: it has to be spelled like the declared function.
const NativeEntry<decltype(qdm_enable_report)> kEnableReport{QDataMaster::LibName, "qdm_enable_report"};
const NativeEntry<decltype(qdm_set_log)> kSetLog{QDataMaster::LibName, "qdm_set_log"};
const NativeEntry<decltype(qdm_set_user)> kSetUser{QDataMaster::LibName, "qdm_set_user"};
const NativeEntry<decltype(qdm_report_event)> kReportEvent{QDataMaster::LibName, "qdm_report_event"};
const NativeEntry<decltype(qdm_report_login)> kReportLogin{QDataMaster::LibName, "qdm_report_login"};
const NativeEntry<decltype(qdm_report_logout)> kReportLogout{QDataMaster::LibName, "qdm_report_logout"};
const NativeEntry<decltype(qdm_report_pay)> kReportPay{QDataMaster::LibName, "qdm_report_pay"};
const NativeEntry<decltype(qdm_report_buy)> kReportBuy{QDataMaster::LibName, "qdm_report_buy"};
const NativeEntry<decltype(qdm_report_consume)> kReportConsume{QDataMaster::LibName, "qdm_report_consume"};
const NativeEntry<decltype(qdm_report_reward)> kReportReward{QDataMaster::LibName, "qdm_report_reward"};
const NativeEntry<decltype(qdm_report_upgrade)> kReportUpgrade{QDataMaster::LibName, "qdm_report_upgrade"};
const NativeEntry<decltype(qdm_task_begin)> kTaskBegin{QDataMaster::LibName, "qdm_task_begin"};
const NativeEntry<decltype(qdm_task_end)> kTaskEnd{QDataMaster::LibName, "qdm_task_end"};

// The native interface takes its booleans as 32-bit integers, 1 for true and 0 for false.
std::int32_t Flag(bool b) { return b ? 1 : 0; }

}  // namespace

// --- QLog ---------------------------------------------------------------------------------------

QLogPriority QLog::Level() { return gLevel.load(); }
void QLog::SetLevel(QLogPriority level) { gLevel.store(level); }
void QLog::D(std::string_view message) {
    if (Passes(QLogPriority::Debug)) engine::Debug::Log(message);
}
void QLog::I(std::string_view message) {
    if (Passes(QLogPriority::Info)) engine::Debug::Log(message);
}
void QLog::W(std::string_view message) {
    if (Passes(QLogPriority::Warning)) engine::Debug::LogWarning(message);
}
void QLog::E(std::string_view message) {
    if (Passes(QLogPriority::Error)) engine::Debug::LogError(message);
}
// Exceptions have no priority of their own and pass or fail together with errors.
void QLog::Exception(const std::exception& e) {
    if (Passes(QLogPriority::Error)) engine::Debug::LogException(e);
}

// --- records ------------------------------------------------------------------------------------

void UserInfo::WriteTo(QBufferWriter& writer) const {
    // The format carries no field names here, so position alone identifies a value. Any change of
    // order or type has to be made in ReadFrom as well.
    writer.Write(std::string_view(UserID));
    writer.Write(std::string_view(NickName));
    writer.Write(std::string_view(Region));
    writer.Write(AccountType);
    writer.Write(static_cast<std::int32_t>(Gender));
    writer.Write(Age);
    writer.Write(Level);
}

void UserInfo::ReadFrom(QBufferReader& reader) {
    reader.ReadString(UserID);
    reader.ReadString(NickName);
    reader.ReadString(Region);
    AccountType = reader.ReadInt32();
    // The number is not checked against the enumerators: a 9 on the wire becomes a UserGender that
    // equals none of them, and WriteTo would write it back as 9.
    Gender = static_cast<UserGender>(reader.ReadInt32());
    Age = reader.ReadInt32();
    Level = reader.ReadInt32();
}

namespace {

QType StringType() { return QType::Of(QType::Kind::String); }

}  // namespace

void CustomInfo::WriteTo(QBufferWriter& writer) const {
    // The pairs are copied into a temporary map typed string to string. Its entries are a
    // sequence, so the order of KVInfo is kept and repeated keys are not merged here.
    QMap map{StringType(), StringType(), {}};
    map.entries.reserve(KVInfo.size());
    for (const auto& [key, value] : KVInfo) map.entries.emplace_back(key, value);
    writer.Write(&map);
}

void CustomInfo::ReadFrom(QBufferReader& reader) {
    QMap map{StringType(), StringType(), {}};
    // The pairs are read into a local map first, so a failed read leaves the old KVInfo untouched.
    // It is cleared only once the new entries are there.
    if (!reader.Read(map)) return;
    KVInfo.clear();
    for (const auto& [key, value] : map.entries) {
        KVInfo.emplace_back(std::get<std::string>(key), std::get<std::string>(value));
    }
}

// --- the reporter -------------------------------------------------------------------------------

const std::shared_ptr<IQDataMaster>& IQDataMaster::Instance() {
    // A function-local static is built on the first call, and the language makes that construction
    // happen once even when threads race for it.
    static const std::shared_ptr<IQDataMaster> instance = std::make_shared<QDataMaster>();
    return instance;
}

std::string QDataMaster::GetQDMUID() {
    const char* uid = kGetUid();
    // Building a std::string from a null pointer is undefined, so a missing id becomes an empty
    // string. Otherwise the text is copied and the caller does not depend on the library's memory.
    return uid == nullptr ? std::string() : std::string(uid);
}

// Makes no native call and ignores both arguments; the result is true for whatever is passed.
bool QDataMaster::Initialize(const std::string& /*appId*/, const std::string& /*appChannel*/) { return true; }

void QDataMaster::EnableReport(bool enable) { kEnableReport(Flag(enable)); }

void QDataMaster::SetLogLevel(QLogPriority level) {
    // Both filters are set from the same number, so QLog and the library agree on what is shown.
    QLog::SetLevel(level);
    kSetLog(static_cast<std::int32_t>(level));
}

int QDataMaster::EncodeRecord(const QBufferBase& record, const char* what) {
    // The writer still holds the previous record, and without the reset the new one would be added
    // behind it.
    writer_.Reset();
    record.Encode(&writer_);
    const int length = writer_.GetBufferData(sendBuffer_);
    if (length < 0) {
        // The library takes at most one send buffer; a longer record is not sent, but said.
        Framework::CLogger::LogWarn(std::string("QDataMaster: ") + what + " record of " +
                                       std::to_string(writer_.Length()) + " bytes exceeds the " +
                                       std::to_string(kSendBufferSize) + "-byte send buffer and is not sent");
        // Zero makes the callers skip their native call, so an oversized record is handled like an
        // empty one.
        return 0;
    }
    return length;
}

void QDataMaster::SetUserInfo(const UserInfo* info) {
    if (info == nullptr) return;
    // The record is fully encoded before the call, so nothing here keeps the info pointer
    // afterwards.
    if (const int n = EncodeRecord(*info, "user"); n > 0) kSetUser(sendBuffer_.data(), n);
}

void QDataMaster::ReportEvent(const std::string& eventName, const CustomInfo* eventInfo) {
    if (eventInfo == nullptr) return;
    if (const int n = EncodeRecord(*eventInfo, "event"); n > 0) {
        // The last argument tells the two users of this entry apart: 0 for an encoded record, 1
        // for the raw bytes of ReportBinary.
        kReportEvent(eventName.c_str(), sendBuffer_.data(), n, Flag(false));
    }
}

void QDataMaster::ReportBinary(const std::string& eventName, const Bytes* data, int len) {
    if (data == nullptr) return;
    // The library reads `len` bytes from the data: a length beyond the array (or a negative one)
    // would have it read memory that is not the caller's.
    if (len < 0 || static_cast<std::size_t>(len) > data->size()) {
        Framework::CLogger::LogError("QDataMaster: ReportBinary \"" + eventName + "\" length " + std::to_string(len) +
                                     " does not fit its " + std::to_string(data->size()) +
                                     "-byte data; nothing is sent");
        return;
    }
    // The caller's array goes out directly, without the send buffer and its size limit. For 10
    // bytes of data, lengths 0 to 10 get here; a length of 0 is still reported, unlike an empty
    // record.
    kReportEvent(eventName.c_str(), data->data(), len, Flag(true));
}

void QDataMaster::ReportLogin(const UserInfo* info) {
    if (info == nullptr) return;
    if (const int n = EncodeRecord(*info, "login"); n > 0) kReportLogin(sendBuffer_.data(), n);
}

void QDataMaster::ReportLogout() { kReportLogout(); }

void QDataMaster::ReportPay(const std::string& orderID, const std::string& itemID, int itemAmount, int itemSum,
                            int payChannel, double expense, const std::string& currencyType,
                            const std::string& scene) {
    // Amounts and expense are passed on unchecked, negative ones included. The text pointers
    // belong to the caller's strings and are good for the duration of this call.
    kReportPay(orderID.c_str(), itemID.c_str(), itemAmount, itemSum, payChannel, expense, currencyType.c_str(),
               scene.c_str());
}

void QDataMaster::ReportBuy(const std::string& itemID, int itemAmount, int itemSum, const std::string& sourceItem,
                            int sourceAmount, int sourceRemain, const std::string& scene) {
    kReportBuy(itemID.c_str(), itemAmount, itemSum, sourceItem.c_str(), sourceAmount, sourceRemain, scene.c_str());
}

void QDataMaster::ReportConsume(const std::string& itemID, int itemAmount, int itemRemain, const std::string& scene) {
    kReportConsume(itemID.c_str(), itemAmount, itemRemain, scene.c_str());
}

void QDataMaster::ReportReward(const std::string& itemID, int itemAmount, int itemSum, const std::string& scene) {
    kReportReward(itemID.c_str(), itemAmount, itemSum, scene.c_str());
}

void QDataMaster::ReportUpgrade(int level, const std::string& scene) { kReportUpgrade(level, scene.c_str()); }

void QDataMaster::TaskBegin(const std::string& taskID) { kTaskBegin(taskID.c_str()); }

void QDataMaster::TaskEnd(const std::string& taskID, bool result, const std::string& extendInfo) {
    // The task is identified by its text alone; no list of begun tasks is kept here, so an end
    // without a begin is forwarded too.
    kTaskEnd(taskID.c_str(), Flag(result), extendInfo.c_str());
}

}  // namespace QDM
