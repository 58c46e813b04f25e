// What the two sound tables (event → bank, event → languages) share: the JSON shape
// { "ds": [ { "eN": ..., ... }, ... ] }, rows keyed by their event path, and the Init callback
// answered once the table is read.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lunex/LuaRef.h"

namespace Kiv::SonraTables {

// Calls readRow for every object of the "ds" array (none when "ds" is missing or null). False,
// with the reason in *error, for text that is no such table or a row that readRow refuses.
bool ReadRows(const std::string& text, const std::function<bool(const nlohmann::json& row, std::string& why)>& readRow,
              std::string* error);
// A string member of a row; a missing or null member leaves `out` as it is. False for another kind.
bool ReadString(const nlohmann::json& row, const char* key, std::string& out, std::string& why);

// Fills `table` from the rows under their eN. A repeated eN is logged (`owner` names the
// table) and ends the filling, keeping the rows before it; false then.
template <class Row, class Entry, class Make>
bool AddByEventPath(std::vector<Row>& rows, std::unordered_map<std::string, Entry>& table, const std::string& owner, Make make);

// Takes the pending Init callback (both fields end up empty) and answers it: fn(target, ok)
// with a live table, else fn(ok); nothing without a live function.
void AnswerPending(lunex::LuaFunctionPtr& fn, lunex::LuaTablePtr& target, bool ok);

void LogRepeated(const std::string& owner, const std::string& eventPath);

template <class Row, class Entry, class Make>
bool AddByEventPath(std::vector<Row>& rows, std::unordered_map<std::string, Entry>& table, const std::string& owner, Make make) {
    for (Row& row : rows) {
        const std::string key = row.eN;
        if (!table.emplace(key, make(std::move(row))).second) {
            LogRepeated(owner, key);
            return false;
        }
    }
    return true;
}

}  // namespace Kiv::SonraTables
