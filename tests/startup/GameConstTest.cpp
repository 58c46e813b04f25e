/*
 * Checks the "key=value;" text form of GameConst and the rules by which GameConstParser picks
 * between a built-in copy and a local copy. The GameConstTest cases work in memory: text goes in
 * through Load or the setters and comes out through ToString or the typed getters. The
 * GameConstFileTest cases put the copies on disk with WriteInner and WriteLocal, choose the build
 * with BuildKind and then create a parser. The parser reads both files, and may rewrite the local
 * one, while it is constructed, so files and build kind must be set first.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "startup/GameConst.h"
#include "startup/GameConstParser.h"
#include "startup/OSDef.h"
#include "startup/StartupTestSupport.h"

using Framework::EGameConfigUrlType;
using Framework::GameConst;
using Framework::GameConstParser;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Needs ToString to end every entry with ';'. For "a=1;b=2;" the first round finds eq 1 and semi
// 3, yields a and 1, and goes on at 4. Without a closing ';' semi would be npos, semi + 1 would
// wrap to 0 and the loop would start over.
Pairs EntriesOf(const GameConst& c) {
    // The text form lists the entries in their order; split it back without the class's reader.
    Pairs out;
    std::string text = c.ToString();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eq = text.find('=', at);
        std::size_t semi = text.find(';', eq);
        out.emplace_back(text.substr(at, eq - at), text.substr(eq + 1, semi - eq - 1));
        at = semi + 1;
    }
    return out;
}

TEST(GameConstTest, LoadReadsItemsAsWritten) {
    struct Case {
        const char* text;
        Pairs expected;
    };
    // Load splits at ';' and keeps only parts with exactly one '=', so "noequals" and "c=x=y"
    // vanish without an error. The last part needs no ';'. Spaces and line breaks stay in keys and
    // values, an empty key or value is allowed, and the order of the text is kept rather than
    // sorted.
    const Case cases[] = {
        {"", {}},
        {"a=1;;b=2;", {{"a", "1"}, {"b", "2"}}},
        {"a=1;noequals;c=x=y;d=4", {{"a", "1"}, {"d", "4"}}},
        {" key = v ;", {{" key ", " v "}}},
        {"k=;=v;", {{"k", ""}, {"", "v"}}},
        {"a=1;\nb=2\n;", {{"a", "1"}, {"\nb", "2\n"}}},
        {"b=1;a=2;", {{"b", "1"}, {"a", "2"}}},
    };
    for (const Case& c : cases) {
        GameConst gc;
        // No expected list holds this entry, so each case, the empty text included, also shows
        // that Load replaces the old contents instead of adding to them.
        gc.Set("stale", "x");
        gc.Load(c.text);
        EXPECT_EQ(EntriesOf(gc), c.expected) << "text: " << c.text;
    }
}

// Load throws at the second 'a' without undoing its work: a keeps 1, b stays, and c=4 is never
// reached. Callers that catch the error go on with this partial set.
TEST(GameConstTest, RepeatedKeyStopsReadingAndKeepsEarlierPairs) {
    GameConst gc;
    try {
        gc.Load("a=1;b=2;a=3;c=4;");
        FAIL() << "no error for the repeated key";
    } catch (const Framework::DuplicateKeyError& e) {
        EXPECT_NE(std::string(e.what()).find("the key 'a' is given twice"), std::string::npos) << e.what();
    }
    EXPECT_EQ(EntriesOf(gc), (Pairs{{"a", "1"}, {"b", "2"}}));
}

TEST(GameConstTest, TypedReadsDefaultsAndUnreadableValues) {
    // With no entries each getter falls back to its own default. A missing key and an unreadable
    // value can differ: nativeVersionCode is 1 when missing but 0 for "abc", and gameOpenHotUpdate
    // is true when missing but false for "yes".
    GameConst none;
    EXPECT_EQ(none.gameConfigUrlType(), EGameConfigUrlType::Dev);
    EXPECT_TRUE(none.gameOpenHotUpdate());
    EXPECT_FALSE(none.gameLuaFromText());
    EXPECT_EQ(none.gameConfigBranchName(), "develop");
    EXPECT_EQ(none.gameConfigLanguageType(), "zh");
    EXPECT_EQ(none.gameConfigSupportLanguageType(), "zh");
    EXPECT_EQ(none.nativeVersionCode(), 1);
    EXPECT_FALSE(none.forceReadLocalOnRelease());

    struct IntCase {
        const char* text;
        int expected;
    };
    // Outer spaces and one sign are accepted; anything else that is not a whole decimal number in
    // int range reads 0. The smallest int is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int.
    for (const IntCase& c : std::vector<IntCase>{{"7", 7}, {" -12 ", -12}, {"+3", 3}, {"abc", 0}, {"", 0},
                                                 {"1.5", 0}, {"2147483648", 0}, {"-2147483648", -2147483647 - 1},
                                                 {"+-1", 0}, {"0x10", 0}}) {
        GameConst gc;
        gc.Load(std::string("nativeVersionCode=") + c.text + ";");
        EXPECT_EQ(gc.nativeVersionCode(), c.expected) << "'" << c.text << "'";
    }
    struct BoolCase {
        const char* text;
        bool expected;
    };
    // Only "true" counts as true, in any letter case and with outer white space ignored; "1" and
    // "yes" are false.
    for (const BoolCase& c : std::vector<BoolCase>{{"True", true}, {" tRuE\t", true}, {"false", false},
                                                   {"yes", false}, {"1", false}, {"", false}}) {
        GameConst gc;
        // The two keys have opposite defaults, so an equal answer from both must come from the
        // text. An empty value is therefore not treated as a missing key: gameOpenHotUpdate gives
        // false here, not its default true.
        gc.Load(std::string("gameOpenHotUpdate=") + c.text + ";forceReadLocalOnRelease=" + c.text + ";");
        EXPECT_EQ(gc.gameOpenHotUpdate(), c.expected) << "'" << c.text << "'";
        EXPECT_EQ(gc.forceReadLocalOnRelease(), c.expected) << "'" << c.text << "'";
    }

    GameConst env;
    env.Load("gameConfigUrlType=Dis;");
    EXPECT_EQ(env.gameConfigUrlType(), EGameConfigUrlType::Dev) << "a member name is no number";
    // A number is taken over as it stands: 3 does not fall back to Dev, and it prints as its
    // digits.
    env.Load("gameConfigUrlType=3;");
    EXPECT_EQ(static_cast<int>(env.gameConfigUrlType()), 3);
    EXPECT_EQ(Framework::ToString(env.gameConfigUrlType()), "3");
}

TEST(GameConstTest, WritesReplaceInPlaceAndAppendNewKeys) {
    GameConst gc;
    gc.Load("gameOpenHotUpdate=yes;b=1;");
    // The key exists already, so its unreadable "yes" is overwritten in first position. The three
    // keys set after it are new and go to the end in call order, with the enum written as its
    // number (Dis is 2) and booleans as True or False.
    gc.SetGameOpenHotUpdate(false);
    gc.SetGameConfigUrlType(EGameConfigUrlType::Dis);
    gc.SetNativeVersionCode(-4);
    gc.SetGameLuaFromText(true);
    EXPECT_EQ(gc.ToString(),
              "gameOpenHotUpdate=False;b=1;gameConfigUrlType=2;nativeVersionCode=-4;gameLuaFromText=True;");
    // Loading the written text into a second object shows that the reader accepts what the setters
    // write.
    GameConst back;
    back.Load(gc.ToString());
    EXPECT_EQ(back.gameConfigUrlType(), EGameConfigUrlType::Dis);
    EXPECT_TRUE(back.gameLuaFromText());
}

TEST(GameConstTest, BranchGroups) {
    using H = Framework::GameConfigBranchTypeHelper;
    EXPECT_EQ(H::MianlandNames(), (std::vector<std::string>{"develop", "hotfix/1", "release/month-1", "release/weekly-1",
                                                          "release/weekly-2", "release/1"}));
    struct Case {
        const char* name;
        bool mainland;
        bool tw;
    };
    // Names are matched by case, so "Develop" is in neither group. The groups are not opposites:
    // "jp/month" and the empty name answer false to both.
    for (const Case& c : std::vector<Case>{{"develop", true, false},
                                           {"release/1", true, false},
                                           {"Develop", false, false},
                                           {"tw/hotfix", false, true},
                                           {"jp/month", false, false},
                                           {"", false, false}}) {
        EXPECT_EQ(H::isMianland(c.name), c.mainland) << c.name;
        EXPECT_EQ(H::isTW(c.name), c.tw) << c.name;
    }
    // A null name is an argument error, unlike the empty name above, which just answers false.
    EXPECT_THROW(H::isMianland(static_cast<const char*>(nullptr)), std::invalid_argument);
    EXPECT_THROW(H::isTW(static_cast<const char*>(nullptr)), std::invalid_argument);
}

// The file tests need a fixture, and GoogleTest does not allow TEST and TEST_F under one suite
// name, hence a suite of their own.
class GameConstFileTest : public kivtest::StartupTest {};

TEST_F(GameConstFileTest, SaveWritesTheTextFormAndCreatesTheFolder) {
    // The arguments are editor and debug, in that order.
    BuildKind(false, true);
    GameConst gc;
    gc.Load("b=1;a=2;");
    const auto path = dir.path() / "deep" / "er" / "GameConst.txt";
    gc.Save(path.string());
    EXPECT_EQ(kivtest::ReadText(path), "b=1;a=2;");

    // The editor never writes.
    const auto editorPath = dir.path() / "editor.txt";
    BuildKind(true, true);
    gc.Save(editorPath.string());
    // Here BuildKind says no editor, so the OSDef flag alone has to stop the write. The flag is
    // static and must go back to false, or later tests would run as if in the editor.
    Framework::OSDef::isEditor = true;
    BuildKind(false, true);
    gc.Save(editorPath.string());
    Framework::OSDef::isEditor = false;
    EXPECT_FALSE(std::filesystem::exists(editorPath));

    // A target that cannot be written is an error line, not a crash; the set is unchanged.
    std::filesystem::create_directories(dir.path() / "blocked" / "GameConst.txt");
    // A folder already has the target's name, so the path cannot be opened as a file.
    gc.Save((dir.path() / "blocked" / "GameConst.txt").string());
    EXPECT_EQ(log->Count(engine::LogType::Error, "GameConst.Save"), 1);
    EXPECT_EQ(gc.ToString(), "b=1;a=2;");
}

// Six keys with different texts in the two copies: which copy answers each, per build kind.
TEST_F(GameConstFileTest, AnsweringCopyPerBuildKind) {
    const std::string inner =
        "gameConfigUrlType=2;gameOpenHotUpdate=True;gameLuaFromText=False;gameConfigBranchName=release/1;"
        "gameConfigLanguageType=zh;gameConfigSupportLanguageType=zh|ko;nativeVersionCode=5;";
    // Both copies carry nativeVersionCode=5 on purpose. With different versions the parser would
    // overwrite the local file with the built-in text and the two copies could no longer be told
    // apart.
    const std::string local =
        "gameConfigUrlType=0;gameOpenHotUpdate=False;gameLuaFromText=True;gameConfigBranchName=tw/month;"
        "gameConfigLanguageType=ko;gameConfigSupportLanguageType=ko;nativeVersionCode=5;";
    const char* keys[] = {"gameConfigUrlType",      "gameOpenHotUpdate",
                          "gameLuaFromText",        "gameConfigBranchName",
                          "gameConfigLanguageType", "gameConfigSupportLanguageType"};
    struct Case {
        const char* name;
        bool editor, debug;
        const char* innerExtra;
        const char* localExtra;
        const char* answers;  // per key: 'i' built-in, 'l' local
    };
    // Each letter matches the key at the same index. In "iiiill" the two language keys, at 4 and
    // 5, come from the local copy and the rest from the package. Forcing by the package gives
    // "llilll": index 2, gameLuaFromText, stays built-in even then.
    const Case cases[] = {
        {"editor", true, false, "", "forceReadLocalOnRelease=True;", "iiiiii"},
        {"development", false, true, "", "", "llllll"},
        {"release", false, false, "", "", "iiiill"},
        // A local file cannot unlock a release build.
        {"release, local force", false, false, "", "forceReadLocalOnRelease=True;", "iiiill"},
        {"release, package force", false, false, "forceReadLocalOnRelease=True;", "", "llilll"},
    };
    for (const Case& c : cases) {
        // Both base texts end with ';', so the extra text starts an entry of its own.
        WriteInner(inner + c.innerExtra);
        WriteLocal(local + c.localExtra);
        BuildKind(c.editor, c.debug);
        GameConstParser parser;
        for (int k = 0; k < 6; ++k) {
            // Comparing addresses shows which copy was chosen, whatever it contains; GetGameConst
            // must return a reference to the parser's own copy, not a new object.
            GameConst& expected = c.answers[k] == 'i' ? parser.GetInnerGameConst() : parser.GetLocalGameConst();
            EXPECT_EQ(&parser.GetGameConst(keys[k]), &expected) << c.name << ", key " << keys[k];
        }
        // The typed getters must follow the same choice as GetGameConst: the branch is the
        // package's "release/1", while the language is the local "ko".
        if (std::string(c.name) == "release") {
            EXPECT_EQ(parser.gameConfigUrlType(), EGameConfigUrlType::Dis);
            EXPECT_TRUE(parser.gameOpenHotUpdate());
            EXPECT_FALSE(parser.gameLuaFromText());
            EXPECT_EQ(parser.gameConfigBranchName(), "release/1");
            EXPECT_EQ(parser.gameConfigLanguageType(), "ko");
            EXPECT_EQ(parser.gameConfigSupportLanguageType(), "ko");
        }
    }
}

TEST_F(GameConstFileTest, LocalCopyRefreshOnNativeVersionChange) {
    BuildKind(false, false);
    struct Case {
        const char* name;
        const char* inner;
        const char* local;  // null: no local file
        bool replaced;
    };
    // The local file is replaced as a whole when its version differs from the built-in one, so 3
    // against 4 turns ko back into zh. With no version on either side both read the default 1,
    // count as equal, and the local ko survives.
    const Case cases[] = {
        {"missing local file", "nativeVersionCode=3;gameConfigLanguageType=zh;", nullptr, true},
        {"same version", "nativeVersionCode=3;gameConfigLanguageType=zh;", "nativeVersionCode=3;gameConfigLanguageType=ko;",
         false},
        {"other version", "nativeVersionCode=4;gameConfigLanguageType=zh;", "nativeVersionCode=3;gameConfigLanguageType=ko;",
         true},
        // Not a number reads 0, which differs from a built-in copy without the key (1).
        {"unreadable version", "gameConfigLanguageType=zh;", "nativeVersionCode=x;gameConfigLanguageType=ko;", true},
        {"both without version", "gameConfigLanguageType=zh;", "gameConfigLanguageType=ko;", false},
    };
    for (const Case& c : cases) {
        // Removes what the previous case left, so that a null local text really means no file.
        std::filesystem::remove(LocalConst());
        WriteInner(c.inner);
        if (c.local != nullptr) WriteLocal(c.local);
        GameConstParser parser;
        // A case with a null local text must have replaced set to true, or a string would be built
        // from a null pointer.
        const std::string expected = c.replaced ? c.inner : c.local;
        EXPECT_EQ(kivtest::ReadText(LocalConst()), expected) << c.name;
        EXPECT_EQ(parser.GetLocalGameConst().ToString(), expected) << c.name;
    }
}

TEST_F(GameConstFileTest, BrokenLocalFileIsLoggedAndLeftAlone) {
    BuildKind(false, false);
    WriteInner("nativeVersionCode=9;gameConfigLanguageType=zh;");
    // Version 2 is read before the repeated key and differs from the built-in 9, which would
    // normally replace the file. The failed read takes precedence, so the text on disk stays as it
    // was.
    const std::string broken = "gameConfigLanguageType=jp;nativeVersionCode=2;gameConfigLanguageType=ko;";
    WriteLocal(broken);
    GameConstParser parser;
    EXPECT_EQ(log->Count(engine::LogType::Error, "the key 'gameConfigLanguageType' is given twice"), 1);
    EXPECT_EQ(kivtest::ReadText(LocalConst()), broken);
    EXPECT_EQ(parser.gameConfigLanguageType(), "jp") << "the pairs before the repeated key stay";

    // A local path that cannot be read at all.
    std::filesystem::remove(LocalConst());
    // A folder in place of the file makes reading fail. The parser is still created, with an empty
    // local copy that is not filled from the package.
    std::filesystem::create_directories(LocalConst());
    GameConstParser unreadable;
    EXPECT_EQ(unreadable.GetLocalGameConst().Count(), 0u);
    EXPECT_EQ(log->Count(engine::LogType::Error, "GameConst.txt"), 1);
}

TEST_F(GameConstFileTest, BuiltInCopyProblems) {
    BuildKind(false, false);
    // Missing: every key answers its default, and the local file is created from the empty copy.
    {
        GameConstParser parser;
        EXPECT_EQ(parser.GetInnerGameConst().Count(), 0u);
        EXPECT_EQ(parser.gameConfigBranchName(), "develop");
        EXPECT_TRUE(std::filesystem::exists(LocalConst()));
    }
    // A repeated key in the package is not caught: creating the parser fails.
    WriteInner("a=1;a=2;");
    // This differs from the local copy, where a repeated key is only logged and the parser lives
    // on.
    EXPECT_THROW(GameConstParser{}, Framework::DuplicateKeyError);
}

TEST_F(GameConstFileTest, ReleaseWritesToTheBuiltInCopyStayInMemory) {
    BuildKind(false, false);
    WriteInner("gameConfigUrlType=2;nativeVersionCode=1;");
    GameConstParser parser;
    // A setter changes the copy that answers its key. In a release build this one goes to the
    // built-in copy and the language below to the local copy.
    parser.SetGameConfigUrlType(EGameConfigUrlType::Dev);
    parser.SetGameConfigLanguageType("ko");
    EXPECT_EQ(parser.gameConfigUrlType(), EGameConfigUrlType::Dev);
    EXPECT_EQ(parser.GetInnerGameConst().gameConfigUrlType(), EGameConfigUrlType::Dev);
    parser.Save();
    // Save writes the local copy. That file was created from the package text before the setters
    // ran, so it still has gameConfigUrlType=2 and gains only the language.
    EXPECT_EQ(kivtest::ReadText(LocalConst()), "gameConfigUrlType=2;nativeVersionCode=1;gameConfigLanguageType=ko;");
    // The versions match (1 and 1), so the new parser keeps the local file and its ko, while the
    // URL type is read from the package again.
    GameConstParser restarted;
    EXPECT_EQ(restarted.gameConfigUrlType(), EGameConfigUrlType::Dis);
    EXPECT_EQ(restarted.gameConfigLanguageType(), "ko");
}

}  // namespace
