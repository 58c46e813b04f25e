// Copy of packaged files into the persistent folder for installs whose content ships in an
// expansion file: the files named in the built-in text "persistent-obb-list" are read out of the
// package with web requests, all at once, written under FileUtils::LocalResRootPath() and the
// caller is called back once every copy has ended. Path resolution then sends loads of the copied
// files to the persistent copy.
//
// A file whose read or write fails is not redirected: loads keep reading it from the package.
// Writes go through a temporary file and a rename, so a failed write leaves no partial file.
// Main thread only; path resolution on other threads reads a locked snapshot.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "core/Singleton.h"
#include "engine/Type.h"
#include "lunex/LuaRef.h"

namespace Framework {

class CopyFileFromObbProcessor : public SingletonScenelet<CopyFileFromObbProcessor> {
    KIV_TYPE(CopyFileFromObbProcessor, SingletonScenelet<CopyFileFromObbProcessor>, "Framework.CopyFileFromObbProcessor")

    using CompleteCallBack = Callback<>;

    CopyFileFromObbProcessor();
    ~CopyFileFromObbProcessor() override;

    // Name of the built-in list of files to copy.
    const std::string PersistentObbConfigName = "persistent-obb-list";

    // Keep the callback (one-shot) and run the copy.
    void StartProcess(std::optional<CompleteCallBack> completeCallBack);
    void StartProcess(lunex::LuaFunctionPtr luaCallback, lunex::LuaTablePtr luaCallbackObj);

    // The last run has ended.
    bool IsProcessFinish() const { return isProcessFinish_; }
    // True in the editor and on Android when the data path holds ".obb".
    bool IsObbPackage() const;
    // Whether `path` is a listed file that the copy did not fail on (false before the list loads).
    bool IsPersistentObbFile(const std::string& path) const;

    // Loads the list once: trimmed lines, blank ones skipped, files already present locally left
    // out. False when the list resource is missing.
    bool LoadConfig();

    void Awake() override;
    void OnDestroy() override;

private:
    class Index;

    void DoProcess();
    void StartCopy(const std::string& obbPath);
    void OnCopyOneFile(int run);
    void onComplete();
    void Publish();

    std::optional<std::vector<std::string>> needCopyCfg_;
    bool isProcessFinish_ = false;
    int needLoadSize_ = 0;
    int curLoadedSize_ = 0;
    std::optional<CompleteCallBack> completeCallBack_;
    lunex::LuaFunctionPtr luaCompleteCb_;
    lunex::LuaTablePtr luaCompleteCbObj_;
    // Runs are numbered so that copies of a run that a new StartProcess replaced do not count.
    int run_ = 0;
    // Listed files whose copy failed in their last run.
    std::vector<std::string> failed_;
    std::shared_ptr<Index> index_;
};

}  // namespace Framework
