// Descriptive metadata on a field of the scene data records: its key name or label, its type
// name, and whether it is shown, exported, saved or the record's identifier.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Kiv {

class ModelFieldAttribute {
public:
    ModelFieldAttribute(std::string describe, std::string type) : _describe(std::move(describe)), _type(std::move(type)) {}

    const std::string& Describe() const { return _describe; }
    void SetDescribe(std::string value) { _describe = std::move(value); }
    const std::string& Type() const { return _type; }
    void SetType(std::string value) { _type = std::move(value); }
    bool IsDisplay() const { return _isDisplay; }
    void SetIsDisplay(bool value) { _isDisplay = value; }
    bool IsExport() const { return _isExport; }
    void SetIsExport(bool value) { _isExport = value; }
    bool IsSave() const { return _isSave; }
    void SetIsSave(bool value) { _isSave = value; }
    bool IsPrimary() const { return _isPrimary; }
    void SetIsPrimary(bool value) { _isPrimary = value; }
    // Position among a record's saved fields, from 0; -1 when unset.
    std::int32_t Sequence() const { return _sequence; }
    void SetSequence(std::int32_t value) { _sequence = value; }

private:
    std::string _describe;
    std::string _type;
    bool _isDisplay = false;
    bool _isExport = false;
    bool _isSave = false;
    bool _isPrimary = false;
    std::int32_t _sequence = -1;
};

}  // namespace Kiv
