// Analytics reports for scripts: each call becomes one call of the native data-reporting library
// "QDataMaster"; user and event records travel in the record format of QBuffer.h.
//
//   QDM::IQDataMaster::Instance()->ReportUpgrade(12, "battle");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "platform/QBuffer.h"

namespace QDM {

// The numbers are part of the record format, since UserInfo writes them as 32-bit integers.
// Renumbering would change the meaning of records already encoded.
enum class UserGender : std::int32_t { Unknow = 0, Male = 1, Female = 2, Other = 3 };

// The order matters as much as the names: the filter compares these numbers, and SetLogLevel hands
// the same numbers to the native library. None has to stay the highest so that, as a level, it
// silences the rest.
enum class QLogPriority : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, None = 4 };

// A log filter in front of the engine log: a message is written only when Level is at or below
// its priority.
class QLog {
public:
    static QLogPriority Level();
    // Changes the filter of QLog alone. Use IQDataMaster::SetLogLevel to move the native library's
    // level along with it.
    static void SetLevel(QLogPriority level);
    static void D(std::string_view message);
    static void I(std::string_view message);
    static void W(std::string_view message);
    static void E(std::string_view message);
    static void Exception(const std::exception& e);
};

// Describes one user, both for SetUserInfo and for ReportLogin, which encode it the same way and
// differ only in the native entry they call. Unset fields are written too, as empty strings and
// zeros.
class UserInfo : public QBufferBase {
    KIV_TYPE(UserInfo, QBufferBase, "QDM.UserInfo")
public:
    // The members are declared in the order in which WriteTo and ReadFrom handle them; a new one
    // needs a place in both methods.
    std::string UserID;
    std::string NickName;
    std::string Region;
    std::int32_t AccountType = 0;
    UserGender Gender = UserGender::Unknow;
    std::int32_t Age = 0;
    std::int32_t Level = 0;

    void WriteTo(QBufferWriter& writer) const override;
    void ReadFrom(QBufferReader& reader) override;
};

// Free-form event properties; on the wire one map of strings in the dictionary's order.
class CustomInfo : public QBufferBase {
    KIV_TYPE(CustomInfo, QBufferBase, "QDM.CustomInfo")
public:
    CustomInfo() = default;
    // A copy of the caller's pairs, in their order.
    explicit CustomInfo(std::vector<std::pair<std::string, std::string>> kvInfo) : KVInfo(std::move(kvInfo)) {}

    // A vector of pairs rather than a map keeps the insertion order and allows the same key twice.
    // ReadFrom replaces the whole content instead of adding to it.
    std::vector<std::pair<std::string, std::string>> KVInfo;

    void WriteTo(QBufferWriter& writer) const override;
    void ReadFrom(QBufferReader& reader) override;
};

// The interface that callers and scripts hold, while the encoding and the native calls stay in
// QDataMaster. A new report needs a pure virtual here, an override there and, for scripts, a line
// in the wrapper's Register.
class IQDataMaster : public engine::Typed {
    KIV_TYPE(IQDataMaster, engine::Typed, "QDM.IQDataMaster")
public:
    ~IQDataMaster() override = default;

    // The one reporter of the process (a QDataMaster).
    static const std::shared_ptr<IQDataMaster>& Instance();

    virtual std::string GetQDMUID() = 0;
    virtual bool Initialize(const std::string& appId, const std::string& appChannel) = 0;
    virtual void EnableReport(bool enable) = 0;
    virtual void SetLogLevel(QLogPriority level) = 0;
    // The record is borrowed for the call. In QDataMaster, null sends nothing, and so does a
    // record too long for the send buffer; neither is reported back to the caller, as the return
    // type is void.
    virtual void SetUserInfo(const UserInfo* info) = 0;
    virtual void ReportEvent(const std::string& eventName, const CustomInfo* eventInfo) = 0;
    // The length counts bytes from the start of the data and may be smaller than the array, for
    // example 100 bytes of a 256-byte array. A length that does not fit is logged and nothing is
    // sent.
    virtual void ReportBinary(const std::string& eventName, const Bytes* data, int len) = 0;
    virtual void ReportLogin(const UserInfo* info) = 0;
    virtual void ReportLogout() = 0;
    virtual void ReportPay(const std::string& orderID, const std::string& itemID, int itemAmount, int itemSum,
                           int payChannel, double expense, const std::string& currencyType,
                           const std::string& scene) = 0;
    virtual void ReportBuy(const std::string& itemID, int itemAmount, int itemSum, const std::string& sourceItem,
                           int sourceAmount, int sourceRemain, const std::string& scene) = 0;
    virtual void ReportConsume(const std::string& itemID, int itemAmount, int itemRemain, const std::string& scene) = 0;
    virtual void ReportReward(const std::string& itemID, int itemAmount, int itemSum, const std::string& scene) = 0;
    virtual void ReportUpgrade(int level, const std::string& scene) = 0;
    virtual void TaskBegin(const std::string& taskID) = 0;
    virtual void TaskEnd(const std::string& taskID, bool result, const std::string& extendInfo) = 0;
};

// Keeps one writer and one send buffer for its lifetime, so encoding does not need a new send
// buffer for each record. Both are overwritten by the next record, so two records cannot be in
// preparation at the same time.
class QDataMaster : public IQDataMaster {
    KIV_TYPE(QDataMaster, IQDataMaster, "QDM.QDataMaster")
public:
    // Being constexpr, the name is ready before the namespace-level entries in the source file are
    // constructed with it, whatever the order of static initialisation.
    static constexpr const char* LibName = "QDataMaster";
    // Upper limit for an encoded user or event record, in bytes. A record of 5000 bytes is logged
    // and dropped whole, not cut to 4096.
    static constexpr std::size_t kSendBufferSize = 4096;

    std::string GetQDMUID() override;
    bool Initialize(const std::string& appId, const std::string& appChannel) override;
    void EnableReport(bool enable) override;
    void SetLogLevel(QLogPriority level) override;
    void SetUserInfo(const UserInfo* info) override;
    void ReportEvent(const std::string& eventName, const CustomInfo* eventInfo) override;
    void ReportBinary(const std::string& eventName, const Bytes* data, int len) override;
    void ReportLogin(const UserInfo* info) override;
    void ReportLogout() override;
    void ReportPay(const std::string& orderID, const std::string& itemID, int itemAmount, int itemSum, int payChannel,
                   double expense, const std::string& currencyType, const std::string& scene) override;
    void ReportBuy(const std::string& itemID, int itemAmount, int itemSum, const std::string& sourceItem,
                   int sourceAmount, int sourceRemain, const std::string& scene) override;
    void ReportConsume(const std::string& itemID, int itemAmount, int itemRemain, const std::string& scene) override;
    void ReportReward(const std::string& itemID, int itemAmount, int itemSum, const std::string& scene) override;
    void ReportUpgrade(int level, const std::string& scene) override;
    void TaskBegin(const std::string& taskID) override;
    void TaskEnd(const std::string& taskID, bool result, const std::string& extendInfo) override;

private:
    // Encodes the record into the send buffer; the byte count, or 0 when there is nothing to send.
    int EncodeRecord(const QBufferBase& record, const char* what);

    // Holds the growing encoded form; its length can exceed the send buffer, which is how
    // EncodeRecord can name the real size in its warning.
    QBufferWriter writer_;
    // Parentheses matter here: they make a vector of 4096 bytes, whereas braces would treat the
    // number as an element.
    std::vector<std::uint8_t> sendBuffer_ = std::vector<std::uint8_t>(kSendBufferSize);
};

}  // namespace QDM
