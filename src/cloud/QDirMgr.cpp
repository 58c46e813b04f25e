/*
 * Connects one script handler to the directory client. Init must succeed first, since the other
 * calls do nothing without a client; a query then opens the pump, Update drives the client, and
 * the answer closes the pump before it goes to the script.
 */
#include "cloud/QDirMgr.h"

#include <exception>
#include <utility>

#include "cloud/Halvane.h"
#include "core/CLogger.h"
#include "startup/NimbraConfig.h"

using Framework::CLogger;

void QDirMgr::Awake() {
    SingletonScenelet<QDirMgr>::Awake();
    Init();
}

void QDirMgr::Init() {
    std::shared_ptr<Framework::NimbraConfig> config = Framework::NimbraConfigMgr::Instance().GetConfig();
    if (!config) return;
    try {
        // The start-up code is the SDK's own business; the directory answers for itself.
        Halvane::IHalvane::Instance().Initialize(
            std::make_shared<Halvane::InitializeInfo>(config->GameId(), config->GameKey()));
        // Has to run while qdir_ still holds the old client. The factory hands out one shared
        // client, so a second Init would otherwise leave two subscriptions and answer the script
        // twice.
        Unsubscribe();
        qdir_ = Halvane::QdirFactory::CreateInstance();
        engine::Ref<QDirMgr> self(this);
        subscription_ = qdir_->OnQueryTree().Add(
            [self](const Halvane::Result& result, const std::shared_ptr<Halvane::TreeInfo>& tree) {
                if (QDirMgr* mgr = self.Get()) mgr->OnQueryTree(result, tree);
            });
    } catch (const std::exception& e) {
        // A cloud library that cannot be reached leaves the directory unusable.
        qdir_.reset();
        // With the client gone, queries and updates turn into no-ops and IsConnected gives false.
        CLogger::LogError(std::string("QDirMgr Init failed: ") + e.what());
    }
}

void QDirMgr::InitQdir(const std::string& openId) {
    std::shared_ptr<Framework::NimbraConfig> config = Framework::NimbraConfigMgr::Instance().GetConfig();
    if (!config || !qdir_) return;
    Halvane::QdirInitInfo info;
    info.Url = config->GameQDirUrl();
    info.OpenID = openId;
    qdir_->Initialize(info);
}

void QDirMgr::setHandler(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget) {
    handler_ = std::move(handler);
    handlerTarget_ = std::move(handlerTarget);
}

void QDirMgr::QueryTree(std::int32_t treeId) {
    if (!qdir_) return;
    // Set before the request goes out: an answer arriving inside the call clears the flag, and
    // setting it afterwards would reopen the pump.
    querying_ = true;
    qdir_->QueryTree(treeId);
}

bool QDirMgr::IsConnected() { return qdir_ && qdir_->IsConnected(); }

void QDirMgr::Update() {
    if (qdir_ && querying_) qdir_->Update();
}

void QDirMgr::OnQueryTree(const Halvane::Result& result, const std::shared_ptr<Halvane::TreeInfo>& tree) {
    CLogger::Log("QueryTree result: " + result.ToString());
    if (tree && result.IsSuccess()) {
        for (const auto& wrapper : tree->NodeList()->Items()) {
            std::shared_ptr<Halvane::TreeNodeBase> node = wrapper ? wrapper->GetNode() : nullptr;
            if (node) {
                CLogger::Log("node,id:" + std::to_string(node->Id) + "node.ParentId:" + std::to_string(node->ParentId));
            } else {
                CLogger::LogError("node is null");
            }
        }
    }
    // The query is over before the handler runs: a query that the handler starts keeps the pump
    // going, and a failing handler does not leave it running.
    querying_ = false;
    // Local copies keep both references alive through the call, even if the script replaces them
    // with setHandler meanwhile.
    lunex::LuaFunctionPtr handler = handler_;
    lunex::LuaTablePtr target = handlerTarget_;
    if (handler && handler->IsAlive() && target && target->IsAlive()) {
        // A failed query is reported too, with false and whatever tree came along, which is null
        // on an error.
        handler->Invoke<void>(target, result.IsSuccess(), tree);
    }
}

void QDirMgr::Unsubscribe() {
    if (qdir_ && subscription_ != 0) qdir_->OnQueryTree().Remove(subscription_);
    // Zero stands for no subscription, so calling this repeatedly is harmless.
    subscription_ = 0;
}

void QDirMgr::OnDestroy() {
    // The shared client outlives this manager, so the subscription would otherwise stay on its
    // event.
    Unsubscribe();
    SingletonScenelet<QDirMgr>::OnDestroy();
}
