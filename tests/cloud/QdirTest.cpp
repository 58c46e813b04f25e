// The server directory's records decoded from hand-built bytes, and the directory client against
// the "halvane" stand-in through the object protocol on a frame-stepped engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "cloud/Qdir.h"
#include "sdk/StandInWire.h"

namespace {

using namespace Halvane;
using Bytes = std::vector<std::uint8_t>;
using sdk::StandInWriter;

// A node wrapper's bytes: the wrapper's type, then the node's common part.
void Node(StandInWriter& w, std::int32_t wrapperType, std::int32_t nodeType, std::int32_t id, std::int32_t parent) {
    // The wrapper type selects the body that is read, while the node type is only a field inside
    // that body, so a test can set the two apart. The zero after the name is the tag.
    w.I32(wrapperType).I32(nodeType).I32(id).I32(parent).Str("n" + std::to_string(id)).I32(0);
    w.I32(0).I32(0).Str("");  // custom data
}
void Category(StandInWriter& w, std::int32_t id, std::int32_t parent) { Node(w, 0, 0, id, parent); }
// A leaf with no roles.
void Leaf(StandInWriter& w, std::int32_t id, std::int32_t parent) {
    Node(w, 1, 1, id, parent);
    // A leaf goes on after the common part with its flag, its Url and its role count; with a count
    // of 0 the record ends there.
    w.I32(0).Str("").I32(0);
}

// The count is passed in and not derived from what the callback writes, so a caller has to keep
// the two in step: two nodes need a count of 2.
Bytes Tree(const std::function<void(StandInWriter&)>& nodes, std::int32_t count) {
    StandInWriter w;
    w.I32(count);
    nodes(w);
    return w.Data();
}

TEST(QdirRecords, TheFixtureTreeDecodesNodeForNode) {
    TreeInfo tree;
    ASSERT_TRUE(tree.Decode(sdk::QdirStandIn::FixtureTree()));
    const auto& nodes = tree.NodeList()->Items();
    // The indexing below relies on this size, so a mismatch has to end the test here.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(tree.TreeId(), 7);

    ASSERT_TRUE(nodes[0]->IsCategory() && nodes[0]->IsRoot());
    const CategoryNode& root = *nodes[0]->Category;
    EXPECT_EQ(root.Name, "Mainland");
    EXPECT_EQ(root.Tag, TreeNodeTag::Recommend);
    EXPECT_EQ(root.CustomData->Attr1, 7);
    EXPECT_EQ(root.CustomData->Attr2, -1);
    EXPECT_EQ(root.CustomData->UserData, "region Mainland");
    EXPECT_FALSE(nodes[1]->IsRoot());
    EXPECT_EQ(nodes[1]->GetNode()->ParentId, 7);

    ASSERT_TRUE(nodes[2]->IsLeaf());
    const LeafNode& leaf = *nodes[2]->Leaf;
    // GetNode hands out the very object held in Leaf, not a copy, so a change through one is seen
    // through the other.
    EXPECT_EQ(nodes[2]->GetNode().get(), &leaf);
    EXPECT_EQ(nodes[2]->Category, nullptr);
    EXPECT_EQ(leaf.Type(), TreeNodeType::Leaf);
    EXPECT_EQ(leaf.Id, 701);
    // Tag and flag are bit sets: 1 | 4 is 5 and 32 | 64 is 96. The casts allow a comparison with
    // combinations as plain numbers.
    EXPECT_EQ(static_cast<int>(leaf.Tag), 1 | 4);
    EXPECT_EQ(static_cast<int>(leaf.Flag), 32 | 64);
    EXPECT_EQ(leaf.Url, "tcp://127.0.0.1:7701");
    const auto& roles = leaf.RoleCollection->RoleInfos->Items();
    ASSERT_EQ(roles.size(), 2u);
    // The 64-bit fields stay exact above 2^53 and near 2^64.
    EXPECT_EQ(roles[0]->RoleId, 9007199254740993ULL);
    // This is 2^64 - 59. Read as a signed 64-bit value it would turn negative, and as a double it
    // would round up to 2^64.
    EXPECT_EQ(roles[1]->RoleId, 18446744073709551557ULL);
    EXPECT_EQ(roles[0]->LastLoginTime, 1700000000123ULL);
    EXPECT_EQ(roles[0]->OpenId, "player-1");
    EXPECT_EQ(roles[0]->TreeId, 7);
    EXPECT_EQ(roles[0]->LeafId, 701);
    EXPECT_EQ(roles[0]->RoleLevel, 42);
    EXPECT_EQ(roles[1]->RoleName, "Bram");
    EXPECT_EQ(roles[1]->UserData, "seat=3");

    // The unavailable leaf has empty lists and still gets its role collection and custom data.
    const LeafNode& bare = *nodes[3]->Leaf;
    EXPECT_EQ(bare.Flag, TreeNodeFlag::Unavailable);
    ASSERT_NE(bare.RoleCollection, nullptr);
    EXPECT_EQ(bare.RoleCollection->RoleInfos->Count(), 0);
    ASSERT_NE(bare.CustomData, nullptr);
    EXPECT_EQ(bare.CustomData->UserData, "");

    // What the records encode is the fixture again.
    Bytes again;
    // Equal bytes need each field written back in the same order and width, so this also covers
    // the fields not checked above.
    ASSERT_TRUE(tree.Encode(again));
    EXPECT_EQ(again, sdk::QdirStandIn::FixtureTree());
}

// The tree has no id of its own on the wire: TreeId is the Id of the first category whose parent
// is -1, and -1 when the list holds none. A leaf with parent -1 does not count, which is why "root
// after a leaf" skips 4 and answers 9.
TEST(QdirRecords, TreeIdIsTheFirstRootCategory) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t treeId;
    };
    const Case cases[] = {
        {"empty list", Tree([](StandInWriter&) {}, 0), -1},
        {"no bytes at all", {}, -1},
        {"no root", Tree([](StandInWriter& w) { Category(w, 3, 1), Leaf(w, 4, 3); }, 2), -1},
        {"root after a leaf", Tree([](StandInWriter& w) { Leaf(w, 4, -1), Category(w, 9, -1); }, 2), 9},
        {"first of two roots", Tree([](StandInWriter& w) { Category(w, 5, -1), Category(w, 6, -1); }, 2), 5},
        // A wrapper of type 2 reads a category body, but wraps no node, so it is no root either.
        {"unknown wrapper type", Tree([](StandInWriter& w) { Node(w, 2, 0, 8, -1); }, 1), -1},
    };
    for (const Case& c : cases) {
        TreeInfo tree;
        // Each case has to decode, even the one without bytes: input that ends before a value
        // begins is not a failure, it leaves the defaults in place.
        EXPECT_TRUE(tree.Decode(c.bytes)) << c.name;
        EXPECT_EQ(tree.TreeId(), c.treeId) << c.name;
    }
}

TEST(QdirRecords, AWrapperOfAnUnknownTypeHoldsACategoryButNoNode) {
    StandInWriter w;
    Node(w, 2, 0, 8, -1);
    NodeWrapper wrapper;
    ASSERT_TRUE(wrapper.Decode(w.Data()));
    EXPECT_EQ(static_cast<int>(wrapper.Type), 2);
    ASSERT_NE(wrapper.Category, nullptr);
    EXPECT_EQ(wrapper.Category->Id, 8);
    EXPECT_EQ(wrapper.Leaf, nullptr);
    // GetNode goes by the wrapper's type and not by which field is filled, so category 8 stays out
    // of reach here although it was read. Callers have to expect null.
    EXPECT_EQ(wrapper.GetNode(), nullptr);
    EXPECT_FALSE(wrapper.IsCategory() || wrapper.IsLeaf() || wrapper.IsRoot());
}

// Decode fails when the bytes end inside a value and succeeds when they end between two fields.
// Either way the fields read so far keep their new values and the later ones keep what they held
// before.
TEST(QdirRecords, CutAnswersFailInsideAValueAndKeepWhatWasRead) {
    const Bytes full = sdk::QdirStandIn::FixtureTree();
    StandInWriter role;
    role.Str("p").I32(7).I32(701).U64(5).U64(9007199254740993ULL).I32(3).Str("Cyan").Str("u");
    const Bytes roleBytes = role.Data();
    // A string takes a 4-byte length plus its text, so OpenId "p" is 4 + 1. TreeId and LeafId add
    // 4 each, LastLoginTime and RoleId 8 each: 29 bytes in all.
    const std::size_t roleIdEnd = 4 + 1 + 4 + 4 + 8 + 8;  // up to and including RoleId
    // The role's first `size` bytes into a role whose later fields were set before.
    const auto decodeRole = [&](std::size_t size, std::string& kept) {
        QDirRoleInfo r;
        r.RoleLevel = 99;
        r.RoleName = "before";
        const bool ok = r.Decode(Bytes(roleBytes.begin(), roleBytes.begin() + static_cast<std::ptrdiff_t>(size)));
        kept = std::to_string(r.RoleId) + " " + std::to_string(r.RoleLevel) + " " + r.RoleName;
        return ok;
    };

    struct Case {
        const char* name;
        std::function<bool(std::string&)> decode;  // decodes, describes what it kept
        bool ok;
        const char* kept;
    };
    // With 29 + 2 = 31 bytes only half of RoleLevel is there, so decoding fails; with exactly 29
    // it succeeds. Both leave 99 and "before" standing, so only the return value tells the two
    // cuts apart.
    const Case cases[] = {
        {"role cut inside RoleLevel", [&](std::string& kept) { return decodeRole(roleIdEnd + 2, kept); }, false,
         "9007199254740993 99 before"},
        {"role cut at the RoleLevel boundary", [&](std::string& kept) { return decodeRole(roleIdEnd, kept); }, true,
         "9007199254740993 99 before"},
        {"tree cut inside the third node",
         [&](std::string& kept) {
             TreeInfo t;
             // Half of the fixture's bytes end within the third node. The two complete nodes stay
             // in the list, the partial one is not added, and the root among them still gives tree
             // 7.
             const bool ok = t.Decode(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2)));
             kept = std::to_string(t.NodeList()->Count()) + " nodes, tree " + std::to_string(t.TreeId());
             return ok;
         },
         false, "2 nodes, tree 7"},
        {"a list count far beyond the bytes",
         [&](std::string& kept) {
             TreeInfo t;
             // The list starts with one wrapper, so the expected "0 nodes" shows that Decode drops
             // old content even when it then fails.
             t.NodeList()->Add(std::make_shared<NodeWrapper>());
             StandInWriter w;
             // The count promises 2147483647 nodes and only four bytes follow. Decoding has to end
             // with a failure instead of trusting the count.
             w.I32(0x7FFFFFFF).I32(0);
             const bool ok = t.Decode(w.Data());
             kept = std::to_string(t.NodeList()->Count()) + " nodes";
             return ok;
         },
         false, "0 nodes"},
        {"a role count beyond the bytes",
         [&](std::string& kept) {
             QDirRoleCollection c;
             StandInWriter w;
             // Once a count is read, its elements are owed: 1000 roles with no bytes behind them
             // is a failure, unlike a tree input with no bytes at all.
             w.I32(1000);
             const bool ok = c.Decode(w.Data());
             kept = std::to_string(c.RoleInfos->Count()) + " roles";
             return ok;
         },
         false, "0 roles"},
    };
    for (const Case& c : cases) {
        std::string kept;
        // The decode call also fills `kept`, so it has to come before the comparison of the text.
        EXPECT_EQ(c.decode(kept), c.ok) << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(QdirRecords, ScriptBuiltRecordsRoundTrip) {
    // A leaf as a script would build it: nested records exist from the start, so the bytes of a
    // new leaf decode into a new leaf field for field.
    LeafNode leaf;
    leaf.Id = 3;
    leaf.ParentId = 1;
    leaf.Name = "Third";
    // 2 | 16 is 18, a combination that has to survive as a number.
    leaf.Tag = static_cast<TreeNodeTag>(2 | 16);
    leaf.Flag = TreeNodeFlag::Heavy;
    leaf.Url = "tcp://127.0.0.1:9";
    auto role = std::make_shared<QDirRoleInfo>();
    // The largest 64-bit value, 2^64 - 1, with all bits set.
    role->RoleId = 18446744073709551615ULL;
    role->RoleName = "Dune";
    leaf.RoleCollection->RoleInfos->Add(role);
    Bytes bytes;
    ASSERT_TRUE(leaf.Encode(bytes));

    LeafNode back;
    ASSERT_TRUE(back.Decode(bytes));
    EXPECT_EQ(back.Id, 3);
    EXPECT_EQ(back.Name, "Third");
    EXPECT_EQ(static_cast<int>(back.Tag), 18);
    EXPECT_EQ(back.Flag, TreeNodeFlag::Heavy);
    EXPECT_EQ(back.Url, leaf.Url);
    ASSERT_EQ(back.RoleCollection->RoleInfos->Count(), 1);
    EXPECT_EQ(back.RoleCollection->RoleInfos->Get(0)->RoleId, 18446744073709551615ULL);
    Bytes again;
    ASSERT_TRUE(back.Encode(again));
    // Comparing the bytes also covers the fields not looked at one by one, such as ParentId and
    // RoleName.
    EXPECT_EQ(again, bytes);

    // A category reads its own type from the bytes like any other node field.
    CategoryNode category;
    // A category takes only the common part of a leaf's bytes. The flag, Url and roles behind it
    // stay unread, and leftover bytes do not make Decode fail.
    ASSERT_TRUE(category.Decode(bytes));
    EXPECT_EQ(category.Type(), TreeNodeType::Leaf);
    EXPECT_EQ(category.Id, 3);
}

// --- The client against the stand-in ------------------------------------------------------------

using QdirClientTest = kivtest::CloudTest;

TEST_F(QdirClientTest, InitializeSendsTheRecordAndConnects) {
    const std::shared_ptr<IQdir> qdir = QdirFactory::CreateInstance();
    // The factory hands out the one shared instance, so handlers and connection state are common
    // to everyone who asks for it.
    EXPECT_EQ(qdir.get(), Qdir::Instance().get());
    EXPECT_EQ(sdk::OstrelStandIn::PlatformObjects().at(Qdir::Instance()->ObjectId()), "Halvane.Qdir");
    EXPECT_FALSE(qdir->IsConnected());
    QdirInitInfo info;
    info.OpenID = "open-1";
    info.Url = "qdir.test.invalid";
    EXPECT_TRUE(qdir->Initialize(info));
    EXPECT_TRUE(qdir->IsConnected());
    StandInWriter expected;
    // The record goes out as OpenID, Url and then the manual-update switch, which the test leaves
    // at its default of false.
    expected.Str("open-1").Str("qdir.test.invalid").Bool(false);
    EXPECT_EQ(sdk::QdirStandIn::LastInitBytes(), expected.Data());
    EXPECT_EQ(sdk::NativeStandIns::Calls("halvane_qdir_initialize")[0].detail,
              "OpenID=\"open-1\" Url=\"qdir.test.invalid\" EnableManualUpdate=false");
}

TEST_F(QdirClientTest, TheThreeAnswersArriveAsEventsOnTheNextUpdate) {
    const std::shared_ptr<IQdir> qdir = QdirFactory::CreateInstance();
    std::vector<std::string> seen;
    // This handler uses its record without a null check, which works because QueryAll is asked
    // once and answered with success. The two handlers below also have to cope with a missing
    // record.
    qdir->OnQueryAll().Add([&](const Result& r, const std::shared_ptr<TreeCollection>& trees) {
        seen.push_back("all " + r.ToString() + " " + std::to_string(trees->TreeList.size()) + " tree " +
                       std::to_string(trees->TreeList.at(0)->TreeId()));
    });
    const auto treeHandler = qdir->OnQueryTree().Add([&](const Result& r, const std::shared_ptr<TreeInfo>& tree) {
        seen.push_back("tree " + r.ToString() + " " + (tree ? std::to_string(tree->TreeId()) : "none"));
    });
    qdir->OnQueryLeaf().Add([&](const Result& r, const std::shared_ptr<NodeWrapper>& leaf) {
        seen.push_back("leaf " + r.ToString() + " " + (leaf ? std::to_string(leaf->GetNode()->Id) : "none"));
    });
    // The 0 only says that the request went out; the answer itself comes later through the event.
    EXPECT_EQ(qdir->QueryAll(), 0);
    EXPECT_EQ(qdir->QueryTree(7), 0);
    EXPECT_EQ(qdir->QueryLeaf(7, 702), 0);
    Frame();  // the base layer's pump does not deliver directory answers
    EXPECT_TRUE(seen.empty());
    // A single Update delivers all the waiting answers, in the order in which the queries were
    // made.
    qdir->Update();
    EXPECT_EQ(seen, (std::vector<std::string>{"all Success, 0, 0 1 tree 7", "tree Success, 0, 0 7",
                                              "leaf Success, 0, 0 702"}));

    // An error answer carries no record; a removed handler hears nothing.
    seen.clear();
    sdk::QdirStandIn::SetErrorAnswer(static_cast<std::int32_t>(ErrorCode::LeafNotFound));
    qdir->QueryLeaf(7, 9);
    qdir->QueryTree(7);
    // The query for tree 7 is already out when its handler is removed. The event is raised only
    // inside Update, so the removal still takes effect and just the leaf answer is noted.
    qdir->OnQueryTree().Remove(treeHandler);
    qdir->Update();
    EXPECT_EQ(seen, (std::vector<std::string>{"leaf LeafNotFound, 0, 0 none"}));
}

}  // namespace
