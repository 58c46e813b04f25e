// The script file loader base. Every script a state runs or requires is read through the current
// loader: constructing a loader makes it current; Instance() creates a plain loader when there is
// none. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"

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

    // Script bundles by name ("lunex", "bootstrap", ...); a later bundle of the same name replaces
    // the earlier one. Specialised loaders read their scripts out of them.
    void AddSearchBundle(const std::string& name, engine::Ref<engine::AssetBundle> bundle);
    // The bundle registered under `name`; none when there is none.
    engine::Ref<engine::AssetBundle> GetSearchBundle(const std::string& name) const;
    const std::map<std::string, engine::Ref<engine::AssetBundle>>& SearchBundles() const { return bundles_; }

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
    std::map<std::string, engine::Ref<engine::AssetBundle>> bundles_;
};

}  // namespace lunex
