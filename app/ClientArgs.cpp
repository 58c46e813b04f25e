/*
 * Turns the client's command-line words into a ClientOptions or a single error text, and holds the
 * help text. ParseClientArgs walks the words once, left to right, and passes numbers through two
 * strict parsers that answer nullopt for anything malformed. The first mistake ends the walk, and
 * rules that span two options are tested after it. Folders and files are only carried on as text;
 * whether they exist is left to the run.
 */
#include "app/ClientArgs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kiv::app {

namespace {

// The whole text must be a decimal number: from_chars skips no spaces and takes no plus sign, and
// the test on end refuses trailing characters. "12" gives 12, while "12x", "-1", an empty text and
// a number too large for long give nullopt. Zero passes, so callers that need 1 or more test for
// it themselves.
std::optional<long> ParseFrames(const std::string& text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end position is compared with the
    // text's length: "2.5" gives 2.5 and "2.5s" is refused. The isfinite test refuses "inf", "nan"
    // and texts such as "1e999" that overflow to infinity.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string DefaultPackageDir() { return KIV_DEFAULT_PACKAGE; }
std::string DefaultDataDir() { return KIV_DEFAULT_DATA; }

ParsedArgs ParseClientArgs(const std::vector<std::string>& args) {
    ParsedArgs out;
    // Returns a copy of out, so a failed result still carries the options read before the mistake;
    // test ok before using them.
    auto fail = [&](std::string why) {
        out.ok = false;
        out.error = std::move(why);
        return out;
    };
    bool sawFrames = false, sawSeconds = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only words that begin with two dashes are split, and at the first equals sign, so
        // "--input=a=b" gives the name --input and the value "a=b". "--input=" gives a value that
        // is present but empty, which keeps takeValue from reaching for the next word and lets the
        // option refuse it.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // A value joined by the equals sign comes first. Otherwise the next word is used up by
        // moving i, so the loop does not read it as an option; a second call for the same option
        // could swallow one word too many.
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (name == "--help" || name == "-h") {
            if (value) return fail("--help takes no value");
            // The walk goes on after this, so a later mistake still fails the parse.
            out.options.help = true;
        } else if (name == "--fast") {
            if (value) return fail("--fast takes no value");
            out.options.fast = true;
        } else if (name == "--package" || name == "--data") {
            auto v = takeValue();
            if (!v || v->empty()) return fail(name + " needs a folder");
            (name == "--package" ? out.options.package : out.options.data) = *v;
        } else if (name == "--frames") {
            auto v = takeValue();
            auto n = v ? ParseFrames(*v) : std::nullopt;
            if (!n) return fail("--frames needs a whole number of frames (0 or more)");
            out.options.frames = *n;
            sawFrames = true;
        } else if (name == "--seconds") {
            auto v = takeValue();
            auto s = v ? ParseSeconds(*v) : std::nullopt;
            if (!s) return fail("--seconds needs a positive number of seconds");
            out.options.seconds = *s;
            sawSeconds = true;
        } else if (name == "--ui-dump") {
            auto v = takeValue();
            if (!v || (*v != "text" && *v != "json")) return fail("--ui-dump needs text or json");
            out.options.uiDump = *v;
        } else if (name == "--render-log") {
            auto v = takeValue();
            if (!v || (*v != "text" && *v != "json")) return fail("--render-log needs text or json");
            out.options.renderLog = *v;
        } else if (name == "--render-log-at") {
            auto v = takeValue();
            auto n = v ? ParseFrames(*v) : std::nullopt;
            if (!n || *n < 1) return fail("--render-log-at needs a frame number (1 or more)");
            // Repeating the option adds another frame, whereas for options that hold one value the
            // last one given wins.
            out.options.renderLogAt.push_back(*n);
        } else if (name == "--input") {
            auto v = takeValue();
            if (!v || v->empty()) return fail("--input needs a file");
            out.options.input = *v;
        } else if (name == "--update-url") {
            auto v = takeValue();
            if (!v || v->empty()) return fail("--update-url needs an address");
            out.options.updateUrl = *v;
        } else if (name == "--ui-dump-at") {
            auto v = takeValue();
            auto n = v ? ParseFrames(*v) : std::nullopt;
            if (!n || *n < 1) return fail("--ui-dump-at needs a frame number (1 or more)");
            out.options.uiDumpAt.push_back(*n);
        } else {
            // No value has been taken on this path, so args[i] is still the whole word, including
            // any part after an equals sign.
            return fail("unknown argument '" + args[i] + "'");
        }
    }
    if (sawFrames && sawSeconds) return fail("--frames and --seconds exclude each other");
    // Tested only after the walk, so "--ui-dump-at 5 --ui-dump text" works as well as the reverse
    // order.
    if (!out.options.uiDumpAt.empty() && out.options.uiDump.empty()) return fail("--ui-dump-at needs --ui-dump");
    if (!out.options.renderLogAt.empty() && out.options.renderLog.empty()) {
        return fail("--render-log-at needs --render-log");
    }
    // ok starts out false and becomes true only here, once every test has passed.
    out.ok = true;
    return out;
}

// The text restates values kept elsewhere: RunClient sets the 3 seconds used without --seconds and
// the extra second before the player stops, and both RunClient and main return the exit code 2.
// Change them together with this text.
std::string ClientUsage(const std::string& program) {
    return "Usage: " + program +
           " [--package DIR] [--data DIR] [--frames N | --seconds S] [--fast]\n"
           "       [--ui-dump text|json [--ui-dump-at FRAME]...]\n"
           "       [--render-log text|json [--render-log-at FRAME]...] [--input FILE] [--update-url URL]\n"
           "       [--help]\n"
           "\n"
           "Runs the game client headless: builds the first scene of the package's scene\n"
           "description (scenes.json) and runs frames until the application quits.\n"
           "\n"
           "  --package DIR  the package folder: scenes.json, built-in resources (Resources/)\n"
           "                 and bundles; it is also the streaming-assets and data folder.\n"
           "                 Default: the sample package built from samples/demo,\n"
           "                 " + DefaultPackageDir() + "\n"
           "  --data DIR     the persistent data folder (player preferences, logs, downloads);\n"
           "                 the temporary cache is DIR/cache. Created when missing.\n"
           "                 Default: " + DefaultDataDir() + "\n"
           "  --frames N     quit after N frames.\n"
           "  --seconds S    run S seconds of frame time (3 when not given): the package's scripts\n"
           "                 read S from KIV_CLIENT_SECONDS and quit themselves; the player stops\n"
           "                 one second later if nothing quit.\n"
           "  --fast         no pacing: run frames back to back on a simulated clock, each\n"
           "                 frame 1/target-frame-rate seconds long (1/60 by default).\n"
           "  --ui-dump F    print what the user interface shows (the tree under every canvas)\n"
           "                 as text or json on standard output, after the last frame.\n"
           "  --ui-dump-at N print it after frame N instead (repeatable).\n"
           "  --render-log F print what the renderer was asked to do in the last frame (camera\n"
           "                 passes, render hooks, blits, temporaries, target changes, reads) as\n"
           "                 text or json on standard output. Scripts also get the test-render\n"
           "                 module Engine.TestRender.\n"
           "  --render-log-at N print it for frame N instead (repeatable).\n"
           "  --input FILE   replay the input in FILE: one JSON object a line, each with the\n"
           "                 \"frame\" it takes effect in and a \"touch\", \"mouse\", \"key\" or\n"
           "                 \"text\" event (see src/engine/Input.h). A bad line is reported by\n"
           "                 its number and the run does not start. Scripts also get the\n"
           "                 test-input module Engine.TestInput.\n"
           "  --update-url U the content server to hot-update from, handed to the scripts as\n"
           "                 KIV_UPDATE_URL (the sample updates itself from it first).\n"
           "  --help         show this text.\n"
           "\n"
           "SIGINT and SIGTERM quit the application normally (quit callbacks run, player\n"
           "preferences are saved). The exit code is 0 after a normal quit, 2 for bad\n"
           "arguments or an unusable package.\n";
}

}  // namespace kiv::app
