// The server-directory manager for scripts: starts the cloud SDK and the directory client with the
// build's service record, relays a tree query of a script to the client, pumps the client once a
// frame while the query is open, logs the answer's nodes and hands the answer to the script's
// handler. A query that is never answered keeps the pump running: there is no time-out. Without a
// service record the directory stays unusable: InitQdir and QueryTree do nothing and IsConnected
// answers false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/Qdir.h"
#include "core/Singleton.h"
#include "lunex/LuaRef.h"

class QDirMgr : public Framework::SingletonScenelet<QDirMgr> {
    KIV_TYPE(QDirMgr, Framework::SingletonScenelet<QDirMgr>, "QDirMgr")

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Starts the SDK with the record's game id and key and subscribes to the client's tree answers.
    void Init();
    // Starts the directory client for the player's open id and the record's directory service.
    void InitQdir(const std::string& openId);
    // The handler is called with (target, success, tree) once a tree answer arrives, and only when
    // both are set.
    void setHandler(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr handlerTarget);
    void QueryTree(std::int32_t treeId);
    bool IsConnected();

    bool querying() const { return querying_; }
    const std::shared_ptr<Halvane::IQdir>& qdir() const { return qdir_; }

private:
    void OnQueryTree(const Halvane::Result& result, const std::shared_ptr<Halvane::TreeInfo>& tree);
    void Unsubscribe();

    std::shared_ptr<Halvane::IQdir> qdir_;
    lunex::LuaFunctionPtr handler_;
    lunex::LuaTablePtr handlerTarget_;
    bool querying_ = false;
    std::uint64_t subscription_ = 0;
};
