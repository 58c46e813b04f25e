/*
 * Works out language and folder from bank file names and event paths by cutting them into pieces
 * and comparing whole pieces with known names. The bank helpers build on GetArgs, and
 * GetBankRelativePath combines both bank tests to choose a folder. The event helpers cut at "/"
 * and go by a piece's position instead.
 */
#include "audio/SonraAudioUtils.h"

#include <algorithm>

#include "resources/FileUtils.h"
#include "startup/GameConstParser.h"
#include "startup/LanguageMgr.h"

namespace Kiv {

namespace {

// Keeps empty pieces and returns at least one, even for empty text: "a--b" gives "a", "" and "b".
// Callers rely on this when they touch the first piece unchecked.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        pieces.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return pieces;
}

bool IsLanguageName(const std::vector<std::string>& names, std::string_view piece) {
    return std::find(names.begin(), names.end(), piece) != names.end();
}

}  // namespace

Framework::EGameConfigUrlType SonraAudioUtils::GetGameConfigUrlType() {
    return Framework::GameConstParser::Instance().gameConfigUrlType();
}

std::vector<std::string> SonraAudioUtils::GetArgs(std::string_view fileName) {
    std::string_view name = fileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    // Two rounds take off both endings of a companion bank: "voice-zh.assets.bank" becomes
    // "voice-zh.assets", then "voice-zh". A name without a dot is left alone.
    for (int i = 0; i < 2; ++i) {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) break;
        name = name.substr(0, dot);
    }
    std::vector<std::string> pieces = Split(name, SPLIT_SYMBOL[0]);
    // A name without "-" is a single piece, so its argument list ends up empty.
    pieces.erase(pieces.begin());
    return pieces;
}

bool SonraAudioUtils::IsLanguageAsset(std::string_view fileName, std::string& lang) {
    const std::vector<std::string> args = GetArgs(fileName);
    for (const std::string& name : Framework::LocalGameConfigLanguageProxyRT::GetGameConfigLanguageTypeNames()) {
        if (std::find(args.begin(), args.end(), name) != args.end()) {
            lang = name;
            return true;
        }
    }
    // Overwrites whatever the caller passed in, so no stale language survives a miss.
    lang.clear();
    return false;
}

bool SonraAudioUtils::IsAudioOutAsset(std::string_view fileName) {
    const std::vector<std::string> args = GetArgs(fileName);
    return std::find(args.begin(), args.end(), AudioOutDirName) != args.end();
}

// "voice-zh-audioout" gives "language/zh/audioout/banks/voice-zh-audioout" when zh is configured.
// Without a language argument, "audioout" has no effect on the folder. No extension is added.
std::string SonraAudioUtils::GetBankRelativePath(std::string_view bankName) {
    std::string path = "banks/" + std::string(bankName);
    std::string lang;
    if (IsLanguageAsset(bankName, lang)) {
        std::string folder = Framework::FileUtils::LanguageRootDir + "/" + lang;
        if (IsAudioOutAsset(bankName)) folder += "/" + AudioOutDirName;
        path = folder + "/" + path;
    }
    return path;
}

bool SonraAudioUtils::IsLanguageEvent(std::string_view eventStr, std::string& lang) {
    const std::vector<std::string> pieces = Split(eventStr, '/');
    // The path splits into "event:", "language", "zh" and so on; the size test must come first
    // because pieces 1 and 2 are read.
    if (pieces.size() > 2 && pieces[1] == Framework::FileUtils::LanguageRootDir &&
        IsLanguageName(Framework::LocalGameConfigLanguageProxyRT::GetGameConfigLanguageTypeNames(), pieces[2])) {
        lang = pieces[2];
        return true;
    }
    lang.clear();
    return false;
}

std::string SonraAudioUtils::GetEventNameWithoutLanguage(std::string_view eventStr) {
    std::string lang;
    if (!IsLanguageEvent(eventStr, lang)) return std::string(eventStr);
    const std::vector<std::string> pieces = Split(eventStr, '/');
    std::string out = pieces[0] + "/";
    // Skips pieces 1 and 2, the language folder and its name. With nothing after them,
    // "event:/language/zh" gives "event:/".
    for (std::size_t i = 3; i < pieces.size(); ++i) {
        if (i > 3) out += "/";
        out += pieces[i];
    }
    return out;
}

}  // namespace Kiv
