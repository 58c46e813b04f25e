// The entry component that works when it starts, after every component of the first scene woke:
// screen and frame rate, paths and logger, the nine managers, the script file loader, the load
// mode and the resource registry, then the two script bundles (in bundle mode) and the script
// host. No script interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "resources/Resource.h"
#include "resources/ResourceLoadMode.h"

namespace lunex {
class LuaFileLoader;
}

namespace Kiv {

class QuillanStarter : public engine::Component {
    KIV_TYPE(QuillanStarter, engine::Component, "Kiv.QuillanStarter")

    // The script the host runs once the state is up.
    static constexpr const char* kBootstrapScript = "bootstrap/starter_lua.lua";

    // Held once, for the whole run, from the moment each bundle loaded successfully.
    std::shared_ptr<Framework::Resource> _lunexRes;
    std::shared_ptr<Framework::Resource> _bootstrapRes;

    // The two script bundles for this process: the 32-bit pair only in a 32-bit Android process.
    struct ScriptBundlePaths {
        std::string lunex;
        std::string bootstrap;
    };
    static ScriptBundlePaths BundlePathsFor(const std::string& runOS, bool is64Cpu);

    QuillanStarter();
    ~QuillanStarter() override;

    void Start() override;
    void InitFramework();
    // Starts the script host; called once, when the scripts can be read.
    virtual void StartLua();
    void OnLunexBundleLoaded(std::shared_ptr<Framework::Resource> res);
    void OnBootstrapBundleLoaded(std::shared_ptr<Framework::Resource> res);

    // What the start chose (read by tests and diagnostics).
    Framework::ResourceLoadMode loadMode() const { return loadMode_; }
    bool scriptsFromBundles() const { return scriptsFromBundles_; }
    lunex::LuaFileLoader* loader() const { return loader_.get(); }
    // The script search folders StartLua built (empty before it ran).
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

private:
    void OnBundleLoaded(const std::shared_ptr<Framework::Resource>& res, const char* what, const char* bundleName,
                        std::shared_ptr<Framework::Resource>& slot);

    std::unique_ptr<lunex::LuaFileLoader> loader_;
    Framework::ResourceLoadMode loadMode_ = Framework::ResourceLoadMode::AssetBundle;
    bool scriptsFromBundles_ = true;
    bool useOutText_ = false;
    std::vector<std::string> searchPaths_;
};

}  // namespace Kiv
