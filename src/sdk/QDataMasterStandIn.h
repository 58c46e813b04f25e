// The stand-in of the data-reporting library "QDataMaster" (the entries of sdk/QDataMasterApi.h)
// and its test control. Every entry appends a decoded line to the shared native call log
// (NativeStandIns::Calls): user records field by field, event records as their pairs, binary
// events as hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

class QDataMasterStandIn {
public:
    static constexpr const char* kLibrary = "QDataMaster";
    // What qdm_get_uid answers ("qdm-standin-uid" unless set).
    static void SetUid(std::string uid);
    static bool ReportEnabled();
    static std::int32_t LogLevel();
    // The bytes of the last record that reached qdm_set_user, qdm_report_login or qdm_report_event.
    static std::vector<std::uint8_t> LastRecord();
    static void Reset();
};

}  // namespace sdk
