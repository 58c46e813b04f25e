/*
 * Copies the files named in a text list from the package to the local resource folder, then calls
 * one completion callback. StartProcess stores the callback and runs DoProcess, which loads the
 * list and starts a routine for each entry. Each routine ends in OnCopyOneFile, and the last one
 * of the run leads to onComplete. Runs with nothing to copy go to onComplete directly. The list,
 * the failed entries and the finished flag belong to the processor, and Publish must follow a
 * change to them so that the shared Index agrees.
 */
#include "resources/CopyFileFromObbProcessor.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "core/CLogger.h"
#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/WebRequest.h"
#include "lunex/Stack.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"
#include "startup/OSDef.h"

namespace Framework {

namespace {

// Strips blanks at both ends, including the '\r' left when a list with CRLF line ends is split at
// '\n'. Text made only of blanks gives an empty string.
std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

// What path resolution reads, from any thread: a snapshot that the processor refreshes on the
// main thread.
class CopyFileFromObbProcessor::Index : public IObbCopyIndex {
public:
    bool IsProcessFinish() const override {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    bool IsPersistentObbFile(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        // Both values are read under one lock, so the answer comes from a single snapshot.
        return obbPackage_ && files_.count(path) != 0;
    }
    void Set(bool finished, bool obbPackage, std::unordered_set<std::string> files) {
        std::lock_guard lock(mutex_);
        finished_ = finished;
        obbPackage_ = obbPackage;
        files_ = std::move(files);
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    bool finished_ = false;
    bool obbPackage_ = false;
    std::unordered_set<std::string> files_;
};

CopyFileFromObbProcessor::CopyFileFromObbProcessor() : index_(std::make_shared<Index>()) {}
CopyFileFromObbProcessor::~CopyFileFromObbProcessor() = default;

void CopyFileFromObbProcessor::Awake() {
    SingletonScenelet::Awake();
    FileUtils::SetObbCopyIndex(index_);
}

void CopyFileFromObbProcessor::OnDestroy() {
    // An object that is not the current instance leaves the installed index alone when it is
    // destroyed.
    if (Instance() == this) FileUtils::SetObbCopyIndex(nullptr);
    SingletonScenelet::OnDestroy();
}

// Rebuilds the whole snapshot. Failed entries are left out: with a, b and c listed and b failed,
// readers see a and c. Entries are present as soon as the list is loaded, before their copies end,
// so membership alone does not mean that the file has been written.
void CopyFileFromObbProcessor::Publish() {
    std::unordered_set<std::string> files;
    if (needCopyCfg_) {
        for (const auto& entry : *needCopyCfg_) {
            if (std::find(failed_.begin(), failed_.end(), entry) == failed_.end()) files.insert(entry);
        }
    }
    index_->Set(isProcessFinish_, IsObbPackage(), std::move(files));
}

void CopyFileFromObbProcessor::StartProcess(std::optional<CompleteCallBack> completeCallBack) {
    // Stored before DoProcess, which can complete within the call when there is nothing to copy.
    completeCallBack_ = std::move(completeCallBack);
    DoProcess();
}

void CopyFileFromObbProcessor::StartProcess(lunex::LuaFunctionPtr luaCallback, lunex::LuaTablePtr luaCallbackObj) {
    luaCompleteCb_ = std::move(luaCallback);
    luaCompleteCbObj_ = std::move(luaCallbackObj);
    DoProcess();
}

bool CopyFileFromObbProcessor::IsObbPackage() const {
    if (OSDef::isEditor) return true;
    if (OSDef::RunOS == OSDef::Android) return engine::Application::dataPath().find(".obb") != std::string::npos;
    return false;
}

// Gives the Index's answer from the live members, which are not locked, so other threads should
// ask the Index instead.
bool CopyFileFromObbProcessor::IsPersistentObbFile(const std::string& path) const {
    if (!IsObbPackage() || !needCopyCfg_) return false;
    if (std::find(needCopyCfg_->begin(), needCopyCfg_->end(), path) == needCopyCfg_->end()) return false;
    return std::find(failed_.begin(), failed_.end(), path) == failed_.end();
}

// Loads the list once and keeps only the entries that have no regular file in the local folder at
// that time. Later runs reuse this list without looking at the disk again. False means that the
// list resource could not be loaded.
bool CopyFileFromObbProcessor::LoadConfig() {
    if (needCopyCfg_) {
        CLogger::Log("CopyFileFromObbProcessor::LoadConfig() 这个配置已经加载过了一次，不用重新加载！");
        return true;
    }
    const auto text = engine::Resources::LoadText(PersistentObbConfigName);
    if (!text) {
        CLogger::LogError("CopyFileFromObbProcessor::LoadConfig() - 缺少文件：Resources/obb-move-list.manifest!!!");
        return false;
    }
    const std::string localRoot = FileUtils::LocalResRootPath();
    std::vector<std::string> list;
    const std::string_view all(*text);
    // For "a\r\n\nb" the pieces start at 0, 3 and 4 and give "a", an empty entry that is skipped,
    // and "b". The last piece needs no line end.
    for (std::size_t start = 0;;) {
        const auto nl = all.find('\n', start);
        const std::string entry = Trim(all.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (!entry.empty()) {
            std::error_code ec;
            // The error_code overload does not throw on a file system error; such an entry counts
            // as missing and is listed for copying.
            if (!std::filesystem::is_regular_file(localRoot + entry, ec)) list.push_back(entry);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    needCopyCfg_ = std::move(list);
    Publish();
    return true;
}

void CopyFileFromObbProcessor::DoProcess() {
    isProcessFinish_ = false;
    // A new run number makes OnCopyOneFile ignore copies still running from an earlier start.
    ++run_;
    Publish();
    if (!IsObbPackage()) {
        CLogger::Log("CopyFileFromObbProcessor 不是obb的包，不用处理!");
        onComplete();
        return;
    }
    if (!LoadConfig()) {
        CLogger::Log("CopyFileFromObbProcessor 加载文件列表失败, 配置文件路径是： Resources/obb-move-list.manifest !");
        // A list that cannot be loaded still completes the process, so the caller waiting for the
        // callback is not left hanging.
        onComplete();
        return;
    }
    if (needCopyCfg_->empty()) {
        CLogger::Log("CopyFileFromObbProcessor 没有需要从obb中拷贝到外部目录的资源!");
        onComplete();
        return;
    }
    // Both counters must be set before the first StartCopy, since a copy that ends at once is
    // counted immediately.
    needLoadSize_ = static_cast<int>(needCopyCfg_->size());
    curLoadedSize_ = 0;
    // A copy may end within its first step; iterate over a copy of the list.
    const std::vector<std::string> entries = *needCopyCfg_;
    for (const auto& entry : entries) StartCopy(entry);
}

void CopyFileFromObbProcessor::StartCopy(const std::string& obbPath) {
    // The state of one copy, shared by the `end` and `step` functions and by the check after
    // StartRoutine. `run` records the run that started it.
    struct Copy {
        std::string entry;
        std::string source;
        int run = 0;
        std::shared_ptr<engine::WebRequest> request;
        bool ended = false;
    };
    auto copy = std::make_shared<Copy>();
    copy->entry = obbPath;
    copy->run = run_;

    // Every copy ends exactly once, whatever its outcome.
    auto end = [this, copy](bool ok) {
        copy->ended = true;
        copy->request.reset();
        // failed_ holds an entry at most once, and a successful copy in a later run takes it out
        // again.
        auto failed = std::find(failed_.begin(), failed_.end(), copy->entry);
        if (ok && failed != failed_.end()) failed_.erase(failed);
        if (!ok && failed == failed_.end()) failed_.push_back(copy->entry);
        // Published here because OnCopyOneFile returns early for a copy from an older run, whose
        // result still changes failed_.
        Publish();
        OnCopyOneFile(copy->run);
    };
    // The routine's body, entered twice in a normal copy. The first entry finds no request, sends
    // one and waits for it; the second finds it done and writes the file.
    auto step = [copy, end]() -> engine::Wait {
        if (!copy->request) {
            CLogger::Log("CopyFileFromObbProcessor StartCopy, obbPath = " + copy->entry);
            copy->source = FileUtils::FullPathForFile(copy->entry, ResourceType::BYTES);
            CLogger::Log("CopyFileFromObbProcessor StartCopy, fullObbPath = " + copy->source);
            try {
                copy->request = engine::WebRequest::Get(copy->source);
                copy->request->SendWebRequest();
            } catch (const std::exception& e) {
                CLogger::LogError("CopyFileFromObbProcessor StartCopy, fullObbPath = " + copy->source + " failed, www errorMsg=" + e.what());
                end(false);
                return engine::Wait::Done();
            }
            const auto request = copy->request;
            return engine::Wait::Until([request] { return request->isDone(); });
        }
        // This local handle keeps the request, and the `body` reference into it, alive when `end`
        // resets copy->request.
        const auto request = copy->request;
        if (request->result() != engine::WebRequest::Result::Success || !request->error().empty()) {
            CLogger::LogError("CopyFileFromObbProcessor StartCopy, fullObbPath = " + copy->source +
                              " failed, www errorMsg=" + request->error());
            end(false);
            return engine::Wait::Done();
        }
        const std::string target = FileUtils::LocalResRootPath() + copy->entry;
        const std::string& body = request->data();
        try {
            // A write that throws is turned into a failed copy, so the run's count still reaches
            // its total.
            FileUtils::WriteFile(std::string_view(body), target);
        } catch (const std::exception& e) {
            CLogger::LogException(e);
            end(false);
            return engine::Wait::Done();
        }
        CLogger::Log("CopyFileFromObbProcessor StartCopy, Extracting " + copy->source + " to Persistant Data path, outFullPath = " +
                     target + ". file size = " + std::to_string(body.size()));
        end(true);
        return engine::Wait::Done();
    };
    const engine::RoutineHandle handle = StartRoutine(step);
    // An empty handle alone does not show that the step never ran. Testing `ended` as well
    // prevents a copy that finished inside StartRoutine from being counted twice.
    if (!handle && !copy->ended) {
        CLogger::LogError("CopyFileFromObbProcessor StartCopy, obbPath = " + copy->entry + " failed: the processor is not active");
        end(false);
    }
}

void CopyFileFromObbProcessor::OnCopyOneFile(int run) {
    if (run != run_) return;
    // Failures count as well as successes, so with three entries the third call completes the run
    // even if some copies failed.
    ++curLoadedSize_;
    if (curLoadedSize_ == needLoadSize_) onComplete();
}

void CopyFileFromObbProcessor::onComplete() {
    ResourceCache::Instance().DestroyUnusedResources();
    // The finished state is published before the callback runs, so code called from it already
    // sees the process as finished.
    isProcessFinish_ = true;
    Publish();
    if (completeCallBack_) {
        const CompleteCallBack callback = *completeCallBack_;
        // Cleared before the call, so the callback may start the process again with a new callback
        // without losing it. The C++ callback takes precedence over the Lua one.
        completeCallBack_.reset();
        try {
            callback();
        } catch (const std::exception& e) {
            CLogger::LogException(e);
        }
        return;
    }
    if (luaCompleteCb_) {
        // Taken out of the members first for the same reason. The Lua function receives the target
        // object as its argument when there is one.
        const auto fn = std::move(luaCompleteCb_);
        const auto target = std::move(luaCompleteCbObj_);
        luaCompleteCb_.reset();
        luaCompleteCbObj_.reset();
        try {
            if (target) {
                fn->Invoke<void>(target);
            } else {
                fn->Invoke<void>();
            }
        } catch (const std::exception& e) {
            CLogger::LogException(e);
        }
    }
}

}  // namespace Framework
