// The server-directory manager on a frame-stepped engine with a bound script state: the pump runs
// only while a tree query is open, answers reach the script handler, the manager logs the nodes,
// and without a service record the directory stays unusable. Scripts query, walk and build the
// directory's records.
#include <gtest/gtest.h>

#include <string>

#include "../CloudTestSupport.h"
#include "bindings/BindingsTestSupport.h"
#include "cloud/QDirMgr.h"
#include "sdk/StandInWire.h"
#include "startup/GameConstParser.h"
#include "startup/NimbraConfig.h"
#include "support/ScriptTestSupport.h"

namespace {

using sdk::NativeStandIns;
using sdk::QdirStandIn;

class QDirMgrScriptTest : public kivtest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // Tests begin with a usable record. One that wants none has to switch it before
        // AddManager, since a later change would come after the manager's start.
        ServiceRecord(true);
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        // The manager lets go of its script handler while the state still lives.
        CloudTest::TearDown();
        L.reset();
    }

    // A build whose branch and environment have a service record, or one without.
    static void ServiceRecord(bool present) {
        // The parser is one shared instance, so branch and environment are set afresh here and do
        // not depend on what an earlier test left.
        auto& parser = Framework::GameConstParser::Instance();
        parser.ReLoadFile();
        // For the DisTest environment "hotfix/1" has a service record and "tw/develop" has none.
        parser.SetGameConfigBranchName(present ? "hotfix/1" : "tw/develop");
        parser.SetGameConfigUrlType(Framework::EGameConfigUrlType::DisTest);
    }

    QDirMgr* AddManager() {
        engine::SceneObject* go = engine::SceneObject::Create("Start");
        QDirMgr* mgr = go->AddComponent<QDirMgr>();
        // The manager gets one frame to start before a test uses it; its directory and
        // QDirMgr.Instance are expected to be ready afterwards.
        Frame();
        return mgr;
    }
    // A handler with a table that notes each answer in `answers`.
    void NotingHandler() {
        // The manager has to exist already, as the script reaches it through QDirMgr.Instance. The
        // owner table arrives as `self`, so a note starts with its name, and a missing tree is
        // noted as nil: "panel true 7" or "panel false nil".
        L->DoString(R"(
            answers = {}
            owner = {name = 'panel'}
            QDirMgr.Instance:setHandler(function(self, ok, tree)
                answers[#answers + 1] = self.name .. ' ' .. tostring(ok) .. ' ' .. (tree and tree.TreeId or 'nil')
            end, owner)
        )");
    }
    // Works only after NotingHandler, which creates the `answers` table.
    std::string Answers() { return Text("table.concat(answers, ' | ')"); }
    std::string Text(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    // Counts lines of the plain log type only; errors are checked separately through Errors().
    int Lines(const std::string& part) const { return log->Count(engine::LogType::Log, part); }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(QDirMgrScriptTest, ThePumpRunsOnlyWhileATreeQueryIsOpen) {
    QDirMgr* mgr = AddManager();
    ASSERT_NE(mgr->qdir(), nullptr);
    // The manager starts the native layer itself, and does so once.
    EXPECT_EQ(NativeStandIns::Calls("halvane_init").size(), 1u);
    NotingHandler();
    // Without an open query, frames pass and the directory is not pumped at all.
    Frames(3);
    EXPECT_EQ(QdirStandIn::UpdateCount(), 0);

    mgr->QueryTree(7);
    EXPECT_TRUE(mgr->querying());
    // One frame is enough: its Update delivers the answer, and the answer closes the query.
    Frame();
    EXPECT_EQ(QdirStandIn::UpdateCount(), 1);
    EXPECT_FALSE(mgr->querying());
    EXPECT_EQ(Answers(), "panel true 7");
    Frames(3);
    EXPECT_EQ(QdirStandIn::UpdateCount(), 1);

    // Two queries, one answer: the answer ends the pump although the second is still open.
    mgr->QueryTree(7);
    // The switch falls between the two queries, so 7 has its answer waiting and 8 gets none. The
    // first frame delivers 7 and stops the pump, and the other two frames add nothing: 1 + 1 = 2
    // updates.
    QdirStandIn::SetNeverAnswer(true);
    mgr->QueryTree(8);
    Frames(3);
    EXPECT_EQ(QdirStandIn::UpdateCount(), 2);
    EXPECT_FALSE(mgr->querying());
    EXPECT_EQ(Answers(), "panel true 7 | panel true 7");

    // A query that is never answered keeps the pump running, frame after frame.
    mgr->QueryTree(9);
    // Each of the 20 frames pumps once on top of the 2 updates so far, which gives 22. There is no
    // timeout that would close the query.
    Frames(20);
    EXPECT_TRUE(mgr->querying());
    EXPECT_EQ(QdirStandIn::UpdateCount(), 22);
    EXPECT_EQ(Answers(), "panel true 7 | panel true 7");
}

TEST_F(QDirMgrScriptTest, AnswersAreLoggedNodeByNode) {
    QDirMgr* mgr = AddManager();
    NotingHandler();
    mgr->QueryTree(7);
    Frame();
    EXPECT_EQ(Lines("QueryTree result: Success, 0, 0"), 1);
    // In these lines the id runs straight into "node.ParentId", so the text for node 7 does not
    // also match 70, 701 or 702, and a count of 1 is exact.
    for (const char* line : {"node,id:7node.ParentId:-1", "node,id:70node.ParentId:7", "node,id:701node.ParentId:70",
                             "node,id:702node.ParentId:70"}) {
        EXPECT_EQ(Lines(line), 1) << line;
    }
    EXPECT_TRUE(Errors().empty());

    // A wrapper of an unknown type has no node: an error line in its place.
    sdk::StandInWriter w;
    w.I32(2);
    // Wrapper type 2 around category 3, whose parent is -1. It would be the root if it had a node;
    // as it has none, and node 4 has parent 3, the tree's id becomes -1.
    w.I32(2).I32(0).I32(3).I32(-1).Str("odd").I32(0).I32(0).I32(0).Str("");
    w.I32(0).I32(0).I32(4).I32(3).Str("ok").I32(0).I32(0).I32(0).Str("");
    QdirStandIn::SetTreeAnswer(w.Data());
    mgr->QueryTree(3);
    Frame();
    EXPECT_EQ(Errors(), (std::vector<std::string>{"node is null"}));
    // The node after the odd one is still logged, so a missing node is reported and passed over
    // without ending the walk.
    EXPECT_EQ(Lines("node,id:4node.ParentId:3"), 1);
    EXPECT_EQ(Answers(), "panel true 7 | panel true -1");

    // An error answer: the handler hears false and no tree; no node lines.
    log->Clear();
    QdirStandIn::SetErrorAnswer(500);
    mgr->QueryTree(7);
    Frame();
    EXPECT_EQ(Answers(), "panel true 7 | panel true -1 | panel false nil");
    EXPECT_EQ(Lines("QueryTree result: LeafNotFound, 0, 0"), 1);
    EXPECT_EQ(Lines("node,id:"), 0);
    // An error answer closes the query just as a success does; otherwise the pump would go on for
    // an answer that has already come.
    EXPECT_FALSE(mgr->querying());
}

// The manager calls a handler only together with its table, so passing nil for the table silences
// the handler, while the answer is still logged and still ends the query.
TEST_F(QDirMgrScriptTest, AHandlerWithoutATableIsNotCalled) {
    QDirMgr* mgr = AddManager();
    L->DoString(R"(
        calls = 0
        QDirMgr.Instance:setHandler(function() calls = calls + 1 end, nil)
    )");
    mgr->QueryTree(7);
    Frame();
    EXPECT_FALSE(mgr->querying()) << "the answer still ends the query";
    EXPECT_EQ(Lines("QueryTree result: Success, 0, 0"), 1);
    EXPECT_EQ(Text("calls"), "0");
}

TEST_F(QDirMgrScriptTest, AHandlerErrorIsLoggedAndAFollowUpQueryIsPumped) {
    QDirMgr* mgr = AddManager();
    L->DoString(R"(
        asked = 0
        QDirMgr.Instance:setHandler(function(self, ok, tree)
            asked = asked + 1
            if asked == 1 then
                QDirMgr.Instance:QueryTree(8)  -- a follow-up from inside the answer
            else
                error('handler broke')
            end
        end, {})
    )");
    // The querying flag has to be cleared before the handler runs. Cleared afterwards, it would
    // wipe out the query for 8 that the handler opens, and an error thrown by the handler could
    // leave it set.
    mgr->QueryTree(7);
    Frame();
    EXPECT_TRUE(mgr->querying()) << "the follow-up query keeps the pump going";
    Frame();
    EXPECT_EQ(Text("asked"), "2");
    EXPECT_FALSE(mgr->querying()) << "a failing handler does not leave the pump running";
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("handler broke"), std::string::npos) << Errors()[0];
    Frames(3);
    // One update for tree 7 and one for the follow-up to 8; the last three frames add none.
    EXPECT_EQ(QdirStandIn::UpdateCount(), 2);
}

TEST_F(QDirMgrScriptTest, WithoutAServiceRecordTheDirectoryStaysUnusable) {
    // Replaces the record chosen in SetUp, and has to do so before the manager starts.
    ServiceRecord(false);
    QDirMgr* mgr = AddManager();
    EXPECT_EQ(mgr->qdir(), nullptr);
    // The manager itself still exists and QDirMgr.Instance still works, so scripts may call it
    // without a check: InitQdir and QueryTree do nothing, and IsConnected answers false.
    L->DoString(R"(
        local mgr = QDirMgr.Instance
        mgr:setHandler(function() end, {})
        mgr:InitQdir('open-1')
        mgr:QueryTree(7)
        connected = mgr:IsConnected()
    )");
    Frames(3);
    EXPECT_EQ(Text("connected"), "false");
    EXPECT_FALSE(mgr->querying());
    EXPECT_EQ(QdirStandIn::UpdateCount(), 0);
    // The calls stop inside the manager: none of these native entries is reached, not even the
    // start of the native layer.
    for (const char* entry : {"halvane_init", "halvane_qdir_initialize", "halvane_qdir_querytree", "halvane_qdir_isconnected"}) {
        EXPECT_TRUE(NativeStandIns::Calls(entry).empty()) << entry;
    }
    // The record's own forced line is the only report.
    EXPECT_EQ(Lines("Error! config == null in NimbraConfig GetConfig, branchName == tw/develop"), 2);
    // The report is written as a plain log line although its text begins with "Error!", so the
    // error list stays empty.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(QDirMgrScriptTest, AScriptQueriesAndWalksTheTree) {
    AddManager();
    // The helpers test single bits of an enumeration value. Server One has tag 5, which gives
    // floor(5 / 1) % 2 = 1 for hot and floor(5 / 4) % 2 = 1 for new; its flag 96 gives floor(96 /
    // 32) % 2 = 1 for crown. Lists from the native side count from 0, so the loops end at Count -
    // 1, while the script's own tables start at 1.
    L->DoString(R"(
        local mgr = QDirMgr.Instance
        before = mgr:IsConnected()
        mgr:InitQdir('open-7')
        after = mgr:IsConnected()
        -- A handler without a table first (never called), then one with a table.
        mgr:setHandler(function() error('not called without a table') end, nil)
        lines = {}
        local Tag, Flag = Halvane.TreeNodeTag, Halvane.TreeNodeFlag
        -- An enumeration value as its number: a named value prints its name, a combination its number.
        local function number(value, enum)
            local n = tonumber(tostring(value))
            if n then return n end
            for i = 0, 255 do
                if enum.IntToEnum(i) == value then return i end
            end
        end
        local function has(value, enum, bit) return math.floor(number(value, enum) / bit) % 2 == 1 end
        mgr:setHandler(function(self, ok, tree)
            self.ok = ok
            self.treeId = tree.TreeId
            for i = 0, tree.NodeList.Count - 1 do
                local wrapper = tree.NodeList[i]
                local node = wrapper:GetNode()
                if wrapper:IsLeaf() then
                    local roles = {}
                    local infos = node.RoleCollection.RoleInfos
                    for k = 0, infos.Count - 1 do
                        roles[#roles + 1] = infos[k].RoleName .. '#' .. tostring(infos[k].RoleId)
                    end
                    lines[#lines + 1] = node.Name .. ' ' .. node.Url .. ' hot=' .. tostring(has(node.Tag, Tag, 1)) ..
                        ' new=' .. tostring(has(node.Tag, Tag, 4)) .. ' crown=' .. tostring(has(node.Flag, Flag, 32)) ..
                        ' down=' .. tostring(node.Flag == Flag.Unavailable) .. ' roles=' .. table.concat(roles, ',')
                else
                    lines[#lines + 1] = node.Name .. (wrapper:IsRoot() and ' (root)' or '') .. ' ' .. node.CustomData.UserData
                end
            end
        end, {})
        owner = nil
        mgr:QueryTree(7)
    )");
    // The handler runs within this frame, so `lines` is still empty before it.
    Frame();
    EXPECT_EQ(Text("before"), "false");
    EXPECT_EQ(Text("after"), "true");
    // The expected address is taken from the service record itself, which shows that InitQdir
    // passes on the record's Url and only the open id comes from the script.
    const auto config = Framework::NimbraConfigMgr::Instance().GetConfig();
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(NativeStandIns::Calls("halvane_qdir_initialize").size(), 1u);
    EXPECT_EQ(NativeStandIns::Calls("halvane_qdir_initialize")[0].detail,
              "OpenID=\"open-7\" Url=\"" + config->GameQDirUrl() + "\" EnableManualUpdate=false");
    EXPECT_EQ(NativeStandIns::Calls("halvane_qdir_querytree")[0].detail, "7");
    // The role ids come out exact because the script turns their 64-bit type straight into text;
    // passed through a double, Aster's would end in 992 instead of 993.
    EXPECT_EQ(Text("table.concat(lines, ' | ')"),
              "Mainland (root) region Mainland | East region East | "
              "Server One tcp://127.0.0.1:7701 hot=true new=true crown=true down=false "
              "roles=Aster#9007199254740993,Bram#18446744073709551557 | "
              "Server Two tcp://127.0.0.1:7702 hot=false new=false crown=false down=true roles=");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(QDirMgrScriptTest, AScriptBuildsRecordsThatRoundTrip) {
    // No manager is added, as the records work without one. The large ids are built from strings
    // because a number literal could lose digits. The list holds `r` and its decoded copy, so both
    // an original and a decoded role go through the second encoding.
    L->DoString(R"(
        local R = Halvane.QDirRoleInfo
        local r = R.New()
        r.OpenId = 'open-7'
        r.TreeId = 7
        r.LeafId = 701
        r.LastLoginTime = uint64.new('1700000000123')
        r.RoleId = uint64.new('18446744073709551557')
        r.RoleLevel = 60
        r.RoleName = 'Aster'
        r.UserData = 'seat=1'
        local ok, bytes = r:Encode()
        encoded, size = ok, #bytes
        local back = R.New()
        decoded = back:Decode(bytes)
        same = {}
        for _, f in ipairs({'OpenId', 'TreeId', 'LeafId', 'LastLoginTime', 'RoleId', 'RoleLevel', 'RoleName', 'UserData'}) do
            same[#same + 1] = f .. '=' .. tostring(back[f] == r[f])
        end
        roleId = tostring(back.RoleId)

        -- Lists are built, filled and counted by scripts, and what they hold is what encodes.
        local list = System.Collections.Generic.List_Halvane_QDirRoleInfo.New()
        list:Add(r)
        list:Add(back)
        local collection = Halvane.QDirRoleCollection.New()
        collection.RoleInfos = list
        local leaf = Halvane.LeafNode.New()
        leaf.RoleCollection = collection
        leaf.Tag = Halvane.TreeNodeTag.IntToEnum(5)
        leaf.Url = 'tcp://127.0.0.1:1'
        local wrapper = Halvane.NodeWrapper.New()
        wrapper.Type = Halvane.TreeNodeType.Leaf
        wrapper.Leaf = leaf
        local tree = Halvane.TreeInfo.New()
        tree.NodeList:Add(wrapper)
        local ok2, treeBytes = tree:Encode()
        local copy = Halvane.TreeInfo.New()
        copy:Decode(treeBytes)
        copied = copy.NodeList.Count .. ' ' .. copy.NodeList[0].Leaf.RoleCollection.RoleInfos.Count .. ' ' ..
            tostring(copy.NodeList[0].Leaf.Tag) .. ' ' .. copy.NodeList[0].Leaf.RoleCollection.RoleInfos[1].RoleName ..
            ' ' .. tostring(copy.NodeList[0]:GetNode().Type)
        nilDecode = tostring(copy:Decode(nil))
        nilEncode = tostring(copy:Encode(nil))
        text = tostring(r)
    )");
    EXPECT_EQ(Text("encoded"), "true");
    // Field by field: OpenId 4 + 6, TreeId 4, LeafId 4, LastLoginTime 8, RoleId 8, RoleLevel 4,
    // RoleName 4 + 5 and UserData 4 + 6, together 57 bytes.
    EXPECT_EQ(Text("size"), std::to_string(4 + 6 + 4 + 4 + 8 + 8 + 4 + 4 + 5 + 4 + 6));
    EXPECT_EQ(Text("decoded"), "true");
    EXPECT_EQ(Text("table.concat(same, ' ')"),
              "OpenId=true TreeId=true LeafId=true LastLoginTime=true RoleId=true RoleLevel=true RoleName=true UserData=true");
    EXPECT_EQ(Text("roleId"), "18446744073709551557");
    // One node, two roles, tag 5 printed as a number because it is a combination, the second
    // role's name and the node's type. The script sets a type only on the wrapper, so a new leaf
    // brings its own.
    EXPECT_EQ(Text("copied"), "1 2 5 Aster Leaf");
    // nil is accepted as an argument and answered with false, whereas a number or a table in its
    // place is a script error, as the next test shows.
    EXPECT_EQ(Text("nilDecode"), "false");
    EXPECT_EQ(Text("nilEncode"), "false");
    EXPECT_EQ(Text("text"), "Halvane.QDirRoleInfo");
}

TEST_F(QDirMgrScriptTest, WrongArgumentsAreScriptErrors) {
    // The first cases go through QDirMgr.Instance, which needs a manager.
    AddManager();
    struct Case {
        const char* code;
        const char* error;
    };
    // Encode and Decode are bound once on the base class, so their errors name
    // Halvane.DrovelBufferBase whichever record they are called on, while WriteTo and ReadFrom
    // name the record's own class. An enumeration field refuses a plain number; a script has to
    // convert it with IntToEnum first.
    for (const Case c : {
             Case{"QDirMgr.Instance:QueryTree()", "invalid arguments to method: QDirMgr.QueryTree"},
             Case{"QDirMgr.Instance:InitQdir()", "invalid arguments to method: QDirMgr.InitQdir"},
             Case{"QDirMgr.Instance:setHandler(function() end)", "invalid arguments to method: QDirMgr.setHandler"},
             Case{"QDirMgr.Instance:IsConnected(1)", "invalid arguments to method: QDirMgr.IsConnected"},
             Case{"Halvane.QDirRoleInfo.New():Encode(1, 2)", "invalid arguments to method: Halvane.DrovelBufferBase.Encode"},
             Case{"Halvane.QDirRoleInfo.New():Encode(5)", "invalid arguments to method: Halvane.DrovelBufferBase.Encode"},
             Case{"Halvane.QDirRoleInfo.New():Decode()", "invalid arguments to method: Halvane.DrovelBufferBase.Decode"},
             Case{"Halvane.QDirRoleInfo.New():Decode({})", "invalid arguments to method: Halvane.DrovelBufferBase.Decode"},
             Case{"Halvane.QDirRoleInfo.New():WriteTo()", "invalid arguments to method: Halvane.QDirRoleInfo.WriteTo"},
             Case{"Halvane.TreeInfo.New():ReadFrom()", "invalid arguments to method: Halvane.TreeInfo.ReadFrom"},
             Case{"Halvane.NodeWrapper.New():GetNode(1)", "invalid arguments to method: Halvane.NodeWrapper.GetNode"},
             Case{"Halvane.TreeInfo.New(1)", "invalid arguments to ctor method: Halvane.TreeInfo.New"},
             Case{"Halvane.LeafNode.New().Flag = 32", "Halvane.TreeNodeFlag expected, got number"},
         }) {
        const std::string error = Error(c.code);
        // Only a part of the message is compared, so further text around it does not matter.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    // The bad QueryTree call was turned away before it could reach the native side.
    EXPECT_TRUE(NativeStandIns::Calls("halvane_qdir_querytree").empty());
}

}  // namespace
