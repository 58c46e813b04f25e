// The C interface of the publisher's data-reporting library "QDataMaster" as far as the client
// calls it. Texts are NUL-terminated 8-bit strings, bools 32-bit 0/1, records a pointer to their
// first byte plus a length. The uid that qdm_get_uid returns belongs to the library.
#pragma once

#include <cstdint>

extern "C" {

const char* qdm_get_uid();
std::int32_t qdm_initialize(const char* appID, const char* appChannel, std::int32_t test);
void qdm_enable_report(std::int32_t enable);
void qdm_set_log(std::int32_t level);
void qdm_set_user(const std::uint8_t* data, std::int32_t len);
void qdm_report_event(const char* eventName, const std::uint8_t* data, std::int32_t len, std::int32_t isBinary);
void qdm_report_login(const std::uint8_t* data, std::int32_t len);
void qdm_report_logout();
void qdm_report_pay(const char* orderID, const char* itemID, std::int32_t itemAmount, std::int32_t itemSum,
                    std::int32_t payChannel, double expense, const char* currencyType, const char* scene);
void qdm_report_buy(const char* itemID, std::int32_t itemAmount, std::int32_t itemSum, const char* sourceItem,
                    std::int32_t sourceAmount, std::int32_t sourceRemain, const char* scene);
void qdm_report_consume(const char* itemID, std::int32_t itemAmount, std::int32_t itemRemain, const char* scene);
void qdm_report_reward(const char* itemID, std::int32_t itemAmount, std::int32_t itemSum, const char* scene);
void qdm_report_upgrade(std::int32_t level, const char* scene);
void qdm_task_begin(const char* taskID);
void qdm_task_end(const char* taskID, std::int32_t result, const char* extendInfo);

}  // extern "C"
