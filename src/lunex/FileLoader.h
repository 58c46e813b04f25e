// The script file loader base. Every script a state runs or requires is read through the current
// loader: constructing a loader makes it current; Instance() creates a plain loader when there is
// none. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lunex {

class LuaFileLoader {
public:
    LuaFileLoader();
    virtual ~LuaFileLoader();
    LuaFileLoader(const LuaFileLoader&) = delete;
    LuaFileLoader& operator=(const LuaFileLoader&) = delete;

    // The current loader; a plain one is created when none exists.
    static LuaFileLoader& Instance();
    // The current loader, or null.
    static LuaFileLoader* Current();

    // Whether scripts come from bundles.
    bool IsBundleMode() const { return bundleMode_; }
    void SetBundleMode(bool on) { bundleMode_ = on; }

    // Appends a search pattern ("folder/?.lua") unless it is already present.
    void AddSearchPath(const std::string& pattern);
    const std::vector<std::string>& SearchPaths() const { return searchPaths_; }

    // The first existing file among the patterns, '?' replaced by the name without ".lua"; an
    // absolute name is taken as it is. Empty when none exists.
    std::string FindFile(const std::string& fileName) const;

    // The script's bytes, or none when it is nowhere. The base reads loose files.
    virtual std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& fileName);
    // What the runtime appends to its "cannot open" error: one "\n\tno file '...'" per pattern.
    virtual std::string FindFileError(const std::string& fileName);

    // Reads a whole file; none when it cannot be read.
    static std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

private:
    bool bundleMode_ = false;
    std::vector<std::string> searchPaths_;
};

}  // namespace lunex
