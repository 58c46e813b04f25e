/*
 * Builds data assets from bundle JSON in one pass: the text is parsed, its type name looked up in
 * the type registry, an instance created and named, and its fields read by that instance's own
 * ReadFields. Each failed step sets `error` and returns null, and an asset already created is
 * destroyed on the way out.
 */
#include "engine/DataAsset.h"

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"

namespace engine {

bool DataAsset::ReadFields(const nlohmann::json& /*fields*/, const Resolver& /*resolve*/, std::string& /*error*/) {
    return true;
}

std::unique_ptr<DataAsset> DataAsset::FromJson(std::string name, std::string_view json, const Resolver& resolve,
                                               std::string& error) {
    const auto doc = ParseJson(json);
    if (!doc.is_object()) {
        error = "the data asset is not a JSON object";
        return nullptr;
    }
    const auto type = doc.find("type");
    if (type == doc.end() || !type->is_string()) {
        error = "the data asset names no type";
        return nullptr;
    }
    const TypeInfo* info = TypeRegistry::Instance().Find(type->get<std::string>());
    // IsA is what makes the static_cast below valid: a registered type outside the DataAsset
    // family must be refused before it is created.
    if (info == nullptr || !info->IsA(StaticType()) || !info->CanCreate()) {
        error = "'" + type->get<std::string>() + "' is no known data asset type";
        return nullptr;
    }
    std::unique_ptr<Typed> made = info->Create();
    std::unique_ptr<DataAsset> asset(static_cast<DataAsset*>(made.release()));
    asset->SetName(std::move(name));
    // Without "fields" the asset still gets ReadFields, with this shared empty object; "fields":
    // null is present but no object, so it fails.
    static const nlohmann::json kNoFields = nlohmann::json::object();
    const auto fields = doc.find("fields");
    if (fields != doc.end() && !fields->is_object()) {
        error = "the data asset's \"fields\" is not an object";
        return nullptr;
    }
    if (!asset->ReadFields(fields != doc.end() ? *fields : kNoFields, resolve, error)) return nullptr;
    return asset;
}

}  // namespace engine
