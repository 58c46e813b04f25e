// Script identities of the audio middleware's value types: its enumerations and handle records
// (module Sonra and its studio module Sonra.Studio).
#pragma once

#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"
#include "middleware/audio/Sonra.h"

// Each line ties a C++ type to its full script name, module path included. The wrappers open their
// class or enumeration with the type that EnumInfo or RecordInfo gives, so they repeat no path.
LUNEX_ENUM(mw::audio::Result, "Sonra.Result");
LUNEX_ENUM(mw::audio::DspType, "Sonra.DspType");
LUNEX_ENUM(mw::audio::studio::EventCallbackType, "Sonra.Studio.EventCallbackType");
LUNEX_ENUM(mw::audio::studio::LoadBankFlags, "Sonra.Studio.LoadBankFlags");
LUNEX_ENUM(mw::audio::studio::LoadingState, "Sonra.Studio.LoadingState");
LUNEX_ENUM(mw::audio::studio::StopMode, "Sonra.Studio.StopMode");
LUNEX_ENUM(mw::audio::studio::PlaybackState, "Sonra.Studio.PlaybackState");
// The script name differs in case from the C++ type Dsp, and its wrapper also passes "DSP"
// explicitly when it opens the class.
LUNEX_RECORD(mw::audio::Dsp, "Sonra.DSP");
LUNEX_RECORD(mw::audio::ChannelGroup, "Sonra.ChannelGroup");
LUNEX_RECORD(mw::audio::studio::System, "Sonra.Studio.System");
LUNEX_RECORD(mw::audio::studio::Bank, "Sonra.Studio.Bank");
LUNEX_RECORD(mw::audio::studio::EventDescription, "Sonra.Studio.EventDescription");
LUNEX_RECORD(mw::audio::studio::EventInstance, "Sonra.Studio.EventInstance");
LUNEX_RECORD(mw::audio::studio::Bus, "Sonra.Studio.Bus");
