// Data assets: plain objects made with the game's content, stored in bundles as JSON
//   {"type": "<registered type name>", "fields": {...}}
// The bundle creates the named type (it must derive from DataAsset and be known to the type
// registry by then) and hands it the "fields" object. References to other assets are written as
// asset or sprite names and looked up through the resolver the bundle passes: its own assets and
// atlas sprites first, then those of the other loaded bundles. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/AssetStore.h"
#include "engine/Object.h"

namespace engine {

class DataAsset : public Object {
    KIV_TYPE(DataAsset, Object, "Engine.DataAsset")

    DataAsset() = default;
    explicit DataAsset(std::string name) : Object(std::move(name)) {}

    // The asset of that name and type, or none.
    using Resolver = std::function<Ref<Object>(std::string_view name, const TypeInfo& type)>;

    // Fills the asset from its file; false and `error` set for a malformed field. The default
    // reads nothing.
    virtual bool ReadFields(const nlohmann::json& fields, const Resolver& resolve, std::string& error);

    // A new asset of the file's type filled from it, or null and `error` set.
    static std::unique_ptr<DataAsset> FromJson(std::string name, std::string_view json, const Resolver& resolve,
                                               std::string& error);

protected:
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }
};

}  // namespace engine
