// Path helpers of the sound manager: the arguments a bank's file name carries after its first
// part ("voice-zh-audioout" carries "zh" and "audioout"), where a bank file lies below the resource
// root, and the language folder inside an event path ("event:/language/zh/voice/hello").
// Stateless; the language names are the game's, in their configured order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Type.h"
#include "startup/GameConst.h"

namespace Kiv {

class SonraAudioUtils : public engine::Typed {
    KIV_TYPE(SonraAudioUtils, engine::Typed, "Kiv.SonraAudioUtils")

    static inline const std::string SPLIT_SYMBOL = "-";
    static inline const std::string AudioOutDirName = "audioout";

    static Framework::EGameConfigUrlType GetGameConfigUrlType();

    // The name without folder and without its last two extensions, split at "-", first piece
    // dropped: "language/zh/voice-zh-audioout.bank" gives zh, audioout.
    static std::vector<std::string> GetArgs(std::string_view fileName);
    // The first configured language name found among the arguments (configured order wins over
    // the order in the name); lang is "" when there is none.
    static bool IsLanguageAsset(std::string_view fileName, std::string& lang);
    static bool IsAudioOutAsset(std::string_view fileName);
    // "banks/<name>", inside "language/<L>" (and "/audioout" below it) for a language bank.
    static std::string GetBankRelativePath(std::string_view bankName);

    // "event:/language/<L>/..." with L a configured language name.
    static bool IsLanguageEvent(std::string_view eventStr, std::string& lang);
    // "event:/language/zh/voice/hello" gives "event:/voice/hello"; other paths stay as they are.
    static std::string GetEventNameWithoutLanguage(std::string_view eventStr);
};

}  // namespace Kiv
