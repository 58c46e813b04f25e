/*
 * Simulates video playback as a small state machine, without decoding any pictures. Prepare reads
 * the frame count and rate through Describe and starts a countdown; Advance, called with the time
 * passed, finishes the countdown and then moves time_ while playing. frame() derives the frame
 * number from time_, and Stop drops everything back to unprepared, which is also how a change of
 * the source in use takes effect. Full-screen movies are not played at all: their calls are
 * recorded in a shared list.
 */
#include "engine/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/MediaTestControl.h"

namespace engine {

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The file a URL names, or "" for addresses the stand-in does not read.
std::string FileOfUrl(std::string url) {
    if (StartsWith(url, "jar:file://")) {
        url = url.substr(11);
    } else if (StartsWith(url, "file://")) {
        url = url.substr(7);
    } else if (url.find("://") != std::string::npos) {
        return {};
    }
    const auto bang = url.find("!/");
    if (bang != std::string::npos) url.replace(bang, 2, "/");
    return url;
}

std::vector<FullScreenMovieCall>& MovieCalls() {
    static std::vector<FullScreenMovieCall> calls;
    return calls;
}

}  // namespace

Ref<VideoClip> VideoClip::Create(std::string name, std::uint64_t frameCount, double frameRate) {
    auto clip = std::make_unique<VideoClip>();
    clip->SetName(std::move(name));
    clip->frameCount_ = frameCount;
    // Negative and NaN rates become 0, which Describe later refuses to prepare.
    clip->frameRate_ = frameRate > 0 ? frameRate : 0;
    return AssetStore::Add(std::move(clip));
}

void VideoClip::DestroyRequested(bool immediate) {
    // The base class handles clips that the store does not destroy.
    if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
}

VideoPlayer::VideoPlayer() { detail::AddPlayer(this); }
VideoPlayer::~VideoPlayer() { detail::RemovePlayer(this); }

void VideoPlayer::SetSource(VideoSource source) {
    if (source_ == source) return;
    Stop();
    source_ = source;
}

void VideoPlayer::SetUrl(std::string url) {
    if (url_ == url) return;
    // The URL matters only while it is the source in use; otherwise a playing clip goes on
    // undisturbed. SetClip does the same the other way round.
    if (source_ == VideoSource::Url) Stop();
    url_ = std::move(url);
}

void VideoPlayer::SetClip(VideoClip* clip) {
    if (clip_.Get() == clip) return;
    if (source_ == VideoSource::VideoClip) Stop();
    clip_ = Ref<VideoClip>(clip);
}

// Shrinking discards the flags and audio sources of the dropped tracks; growing again gives
// default ones.
void VideoPlayer::SetControlledAudioTrackCount(int count) { tracks_.resize(static_cast<std::size_t>(std::clamp(count, 0, 64))); }

void VideoPlayer::EnableAudioTrack(int track, bool enabled) {
    if (track >= 0 && track < controlledAudioTrackCount()) tracks_[static_cast<std::size_t>(track)].enabled = enabled;
}

bool VideoPlayer::IsAudioTrackEnabled(int track) const {
    return track >= 0 && track < controlledAudioTrackCount() && tracks_[static_cast<std::size_t>(track)].enabled;
}

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source) {
    if (track >= 0 && track < controlledAudioTrackCount()) tracks_[static_cast<std::size_t>(track)].source = Ref<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(int track) const {
    return track >= 0 && track < controlledAudioTrackCount() ? tracks_[static_cast<std::size_t>(track)].source.Get() : nullptr;
}

// Fills frameCount_ and frameRate_ from the clip, or from the JSON description in the file the URL
// names. On failure it logs the reason and leaves both as they were.
bool VideoPlayer::Describe() {
    auto fail = [&](const std::string& what, const std::string& why) {
        Debug::LogError("VideoPlayer on '" + sceneObject().GetName() + "': cannot prepare " + what + ": " + why);
        return false;
    };
    if (source_ == VideoSource::VideoClip) {
        const VideoClip* c = clip_.Get();
        if (c == nullptr) return fail("its clip", "no clip is set");
        if (c->frameRate() <= 0) return fail("clip '" + c->GetName() + "'", "it has no frame rate");
        frameCount_ = c->frameCount();
        frameRate_ = c->frameRate();
        return true;
    }
    const std::string what = "'" + url_ + "'";
    if (url_.empty()) return fail("its URL", "no URL is set");
    const std::string file = FileOfUrl(url_);
    if (file.empty()) return fail(what, "only file addresses can be played");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(what, "the file cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value, which fails the is_object test
    // below.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object() || !doc.contains("frameCount") || !doc["frameCount"].is_number_unsigned() ||
        !doc.contains("frameRate") || !doc["frameRate"].is_number() || doc["frameRate"].get<double>() <= 0) {
        return fail(what, "it is no video description (frameCount, frameRate)");
    }
    frameCount_ = doc["frameCount"].get<std::uint64_t>();
    frameRate_ = doc["frameRate"].get<double>();
    return true;
}

void VideoPlayer::Prepare() {
    // Thrown before any state changes, so a failed call leaves the player as it was.
    if (!detail::Media().prepareThrow.empty()) throw std::runtime_error(detail::Media().prepareThrow);
    if (prepared_ || preparing_) return;
    if (!Describe()) return;
    preparing_ = true;
    prepareFrames_ = detail::Media().videoPrepareFrames;
}

void VideoPlayer::Play() {
    if (!detail::Media().playThrow.empty()) throw std::runtime_error(detail::Media().playThrow);
    if (!prepared_ && !preparing_) Prepare();
    // Prepare logs and returns without setting preparing_ when Describe fails, so playback must
    // not be marked as started.
    if (!prepared_ && !preparing_) return;
    playing_ = true;
    paused_ = false;
    // While still preparing, the first frame is shown by Advance once the countdown ends.
    if (prepared_) shown_ = true;
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

// Leaves frameCount_ and frameRate_ alone; the next Prepare overwrites them.
void VideoPlayer::Stop() {
    preparing_ = false;
    prepared_ = false;
    playing_ = false;
    paused_ = false;
    shown_ = false;
    time_ = 0;
}

std::int64_t VideoPlayer::frame() const {
    if (!prepared_ || !shown_ || frameRate_ <= 0) return -1;
    // The small addition absorbs rounding: 2.9999999999 counts as frame 3, not 2.
    auto f = static_cast<std::int64_t>(std::floor(time_ * frameRate_ + 1e-9));
    // Time at the very end stays on the last frame: 99 for a count of 100. A count of 0 sets no
    // upper limit.
    if (frameCount_ > 0 && static_cast<std::uint64_t>(f) >= frameCount_) f = static_cast<std::int64_t>(frameCount_) - 1;
    return f;
}

void VideoPlayer::SetFrame(std::int64_t frame) {
    // Frame 45 at 30 frames per second is 1.5 s. Negative frames, or an unknown rate, go to the
    // start.
    time_ = frame > 0 && frameRate_ > 0 ? static_cast<double>(frame) / frameRate_ : 0.0;
    if (prepared_ && length() > 0) time_ = std::min(time_, length());
}

void VideoPlayer::SetTime(double seconds) {
    time_ = std::isnan(seconds) || seconds < 0 ? 0.0 : seconds;
    if (prepared_ && length() > 0) time_ = std::min(time_, length());
}

void VideoPlayer::Advance(double seconds) {
    if (preparing_) {
        if (prepareFrames_ < 0) return;  // never prepares
        // A countdown of 2 ends on the second call; 0 and 1 both end on the first. The call that
        // finishes preparing adds no playing time.
        if (prepareFrames_ > 0) --prepareFrames_;
        if (prepareFrames_ > 0) return;
        preparing_ = false;
        prepared_ = true;
        if (playing_) shown_ = true;
        return;
    }
    if (!prepared_ || !playing_) return;
    if (!shown_) {
        shown_ = true;
        return;
    }
    time_ += seconds;
    const double end = length();
    // Without a positive length there is no end to reach, so time simply runs on.
    if (end <= 0 || time_ + 1e-9 < end) return;
    if (looping_) {
        // Keeps the overshoot: with a length of 4 s, a time of 9.5 s becomes 1.5 s.
        time_ = std::fmod(time_, end);
    } else {
        // The end: no frame on show any more.
        playing_ = false;
        // prepared_ stays set, so a later Play starts again from zero without preparing.
        shown_ = false;
        time_ = 0;
    }
}

void VideoPlayer::OnEnable() {
    // Starts only when the chosen source is set, since Play would otherwise log an error from
    // Describe.
    if (playOnAwake_ && ((source_ == VideoSource::Url && !url_.empty()) || (source_ == VideoSource::VideoClip && clip_))) {
        Play();
    }
}

// Preparation is dropped as well, so playing after re-enabling goes through the countdown again.
void VideoPlayer::OnDisable() { Stop(); }

void FullScreenMovie::Play(const std::string& path, Color background, FullScreenMovieControlMode mode) {
    MovieCalls().push_back({path, background, mode});
}

// Returns a copy, which ClearCalls does not affect.
std::vector<FullScreenMovieCall> FullScreenMovie::Calls() { return MovieCalls(); }
void FullScreenMovie::ClearCalls() { MovieCalls().clear(); }

}  // namespace engine
