/*
 * Prints engine log entries on the terminal, with colour tags turned into escape sequences or
 * removed. While a ConsoleLog lives, the engine's own console output is off and a log handler
 * takes its place; the destructor undoes both. For each entry the handler picks a stream, passes
 * the message through RenderColourTags and writes it under a mutex shared by the process.
 */
#include "app/ConsoleLog.h"

#include <cstdio>
#include <mutex>

#include <unistd.h>

#include "engine/Application.h"
#include "engine/Debug.h"

namespace kiv::app {

namespace {

std::mutex printMutex;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The terminal sequence of a colour value ("#rrggbb", "#rrggbbaa" or a common name); empty
// when unknown.
std::string AnsiFor(std::string_view value) {
    // Only the first three pairs of digits are read, so the alpha pair of the longer form has no
    // effect. "#00ff80" gives 0, 255 and 128, since ff is 15 * 16 + 15.
    if (value.size() == 7 || value.size() == 9) {
        if (value[0] == '#') {
            int rgb[3];
            for (int i = 0; i < 3; ++i) {
                const int hi = HexDigit(value[1 + 2 * i]), lo = HexDigit(value[2 + 2 * i]);
                if (hi < 0 || lo < 0) return {};
                rgb[i] = hi * 16 + lo;
            }
            return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]) + "m";
        }
    }
    struct Named {
        std::string_view name;
        const char* code;
    };
    static constexpr Named kNamed[] = {{"red", "\x1b[31m"},    {"green", "\x1b[32m"}, {"yellow", "\x1b[33m"},
                                       {"blue", "\x1b[34m"},   {"cyan", "\x1b[36m"},  {"white", "\x1b[37m"},
                                       {"orange", "\x1b[33m"}, {"grey", "\x1b[90m"},  {"black", "\x1b[30m"}};
    // Names match exactly, in lower case only.
    for (const auto& n : kNamed) {
        if (n.name == value) return n.code;
    }
    return {};
}

}  // namespace

std::string RenderColourTags(std::string_view text, bool ansi) {
    static constexpr std::string_view kOpen = "<color=";
    static constexpr std::string_view kClose = "</color>";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, kOpen.size(), kOpen) == 0) {
            // Without a closing '>' or a known colour, control falls to the plain copy below,
            // which puts out the '<' and moves on by one character.
            const std::size_t end = text.find('>', i + kOpen.size());
            if (end != std::string_view::npos) {
                const std::string code = AnsiFor(text.substr(i + kOpen.size(), end - i - kOpen.size()));
                if (!code.empty()) {
                    // The colour is looked up even when ansi is false, because only tags with a
                    // known colour are removed.
                    if (ansi) out += code;
                    i = end + 1;
                    continue;
                }
            }
        } else if (text.compare(i, kClose.size(), kClose) == 0) {
            if (ansi) out += "\x1b[0m";
            i += kClose.size();
            continue;
        }
        out += text[i++];
    }
    return out;
}

ConsoleLog::ConsoleLog() {
    engine::Debug::SetConsoleEnabled(false);
    handler_ = engine::Application::AddLogHandler([](const std::string& message, const std::string& stackTrace,
                                                     engine::LogType type) {
        FILE* out = type == engine::LogType::Log ? stdout : stderr;
        // Asked for the stream in use, so a redirected stdout gets plain text while stderr can
        // still be coloured.
        const bool ansi = ::isatty(::fileno(out)) == 1;
        const std::string line = RenderColourTags(message, ansi);
        // Held until the flush, so that a message and its stack trace stay together when several
        // threads log.
        std::lock_guard lock(printMutex);
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        if (!stackTrace.empty()) {
            std::fwrite(stackTrace.data(), 1, stackTrace.size(), out);
            if (stackTrace.back() != '\n') std::fputc('\n', out);
        }
        std::fflush(out);
    });
}

ConsoleLog::~ConsoleLog() {
    engine::Application::RemoveLogHandler(handler_);
    engine::Debug::SetConsoleEnabled(true);
}

}  // namespace kiv::app
