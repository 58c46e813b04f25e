/*
 * Plays videos over two routes, each run as a routine. On the engine route Init builds the player,
 * and PlayStep carries a play from preparation through start and mask removal to its end; Preload
 * can do the preparation earlier. The legacy route downloads the file, stores it and hands it to
 * the full-screen playback. Both report their end through EndReached, which cleans up with Stop
 * and then calls the script. The routes share the URL, handler and loop fields, and Stop clears
 * these, so a play must fill them after any Stop.
 */
#include "audio/VideoMgr.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/WebRequest.h"
#include "platform/OmrinAgent.h"
#include "resources/FileUtils.h"
#include "resources/ResourceType.h"

namespace {

namespace fs = std::filesystem;
using Framework::CLogger;

// The message goes to the crash-report log as its format, with no arguments: braces in it (a URL
// may hold some) are doubled so that they arrive as written instead of failing the format.
std::string AsFormat(const std::string& message) {
    // For example "a{b}" becomes "a{{b}}", which a formatter turns back into "a{b}".
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        out += c;
        if (c == '{' || c == '}') out += c;
    }
    return out;
}

// Until the crash-report agent is initialized, the line goes to the ordinary log alone.
void LogAndOmrin(const std::string& message) {
    CLogger::Log(message);
    if (Framework::OmrinAgent::IsInitialized()) Framework::OmrinAgent::PrintLog(Framework::LogSeverity::Log, AsFormat(message));
}

// Unlike LogAndOmrin it makes no PrintLog call of its own.
void LogErrorAndOmrin(const std::string& message) { CLogger::LogError(message); }

// A reference can be present and yet dead, so both conditions are tested before a script object is
// used.
bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

// fn(table) with a bound table, else fn().
void CallWithTable(const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table) {
    if (!Bound(fn.get())) return;
    if (Bound(table.get())) {
        fn->Invoke<void>(table);
    } else {
        fn->Invoke<void>();
    }
}

// Stream formatting keeps six significant digits and drops trailing zeros: 1.5 reads "1.5", where
// std::to_string would give "1.500000".
std::string Seconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

// The legacy target below the local resource folder; throws for a video path that would leave it.
std::string LegacyTarget(const std::string& videoPath, const std::string& fileExt) {
    const fs::path relative(videoPath + fileExt);
    // Normalizing resolves inner dots before the test: "a/../b.mp4" becomes "b.mp4" and passes,
    // while "a/../../b.mp4" becomes "../b.mp4" and is refused. Rooted and empty paths are refused
    // too.
    const fs::path normal = relative.lexically_normal();
    if (relative.has_root_name() || relative.has_root_directory() || normal.empty() || *normal.begin() == "..") {
        throw std::invalid_argument("the video path \"" + videoPath + "\" leaves the local resource folder");
    }
    return Framework::FileUtils::LocalResRootPath() + videoPath + fileExt;
}

// Writes the bytes through a temporary file and a rename, so a cut-off write is never taken for
// the video.
void WriteWhole(const std::string& target, const std::string& bytes) {
    const fs::path path(target);
    std::error_code ec;
    // An error here is not checked, because opening the temporary file below then fails and
    // reports it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // The temporary file sits beside the target ("a.mp4.part" for "a.mp4"), so the rename stays
    // within one folder.
    const fs::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the test that follows also catches a write that
        // fails at the very end, such as on a full disk.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw std::runtime_error("cannot write " + temp.string());
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("cannot move the download to " + target + ": " + ec.message());
    }
}

// The download and the hand-over to the full-screen playback.
class LegacyRoutine : public engine::Routine {
public:
    using End = std::function<void()>;
    LegacyRoutine(std::string url, std::string path, std::string ext, engine::FullScreenMovieControlMode mode, bool* flag, End end)
        : url_(std::move(url)), path_(std::move(path)), ext_(std::move(ext)), mode_(mode), flag_(flag), end_(std::move(end)) {}

    // Each call runs one stage and moves the counter on: the first sends the request, the second
    // runs once the request has ended and hands the video over, the third reports the end. A
    // failed download ends the routine in the second stage.
    engine::Wait Step() override {
        switch (stage_++) {
            case 0:
                *flag_ = true;
                request_ = engine::WebRequest::Get(url_);
                return engine::Wait::For(request_->SendWebRequest());
            case 1:
                if (request_->result() != engine::WebRequest::Result::Success) {
                    LogErrorAndOmrin("Load video resource [" + url_ + "] failed,errorMsg=" + request_->error());
                    request_.reset();
                    // The script hears of the end as it does after a failed preparation.
                    *flag_ = false;
                    end_();
                    return engine::Wait::Done();
                }
                Hand();
                // Released after Hand, which still reads the downloaded bytes from it.
                request_.reset();
                return engine::Wait::Seconds(kLegacyEndDelay);
            default:
                *flag_ = false;
                end_();
                return engine::Wait::Done();
        }
    }

private:
    static constexpr double kLegacyEndDelay = VideoMgr::kLegacyEndDelay;

    // Failures are logged and not passed on, so the routine still reaches its last stage and the
    // script hears of the end.
    void Hand() {
        // Preset with the plain path so that the error message has one to show even when
        // LegacyTarget throws.
        std::string target = Framework::FileUtils::LocalResRootPath() + path_ + ext_;
        try {
            target = LegacyTarget(path_, ext_);
            // A file already at the target is played as it is, and the downloaded bytes are then
            // not written.
            if (!fs::exists(target)) WriteWhole(target, request_->data());
            engine::FullScreenMovie::Play(target, engine::Color{0, 0, 0, 1}, mode_);
        } catch (const std::exception& e) {
            LogErrorAndOmrin("Play Video Exception: " + target + "\n" + e.what());
        }
    }

    std::string url_;
    std::string path_;
    std::string ext_;
    engine::FullScreenMovieControlMode mode_;
    bool* flag_;  // the manager's, which the routine's component outlives
    End end_;
    int stage_ = 0;
    std::shared_ptr<engine::WebRequest> request_;
};

}  // namespace

VideoMgr* VideoMgr::Get(engine::SceneObject* go) { return Framework::SceneNodeUtil::AddComponentOnce<VideoMgr>(go); }

// Turns a call made before Init into an error that names the operation, instead of a null access.
engine::VideoPlayer& VideoMgr::Player(const char* operation) const {
    if (!videoPlayer_) throw std::logic_error(std::string("VideoMgr.") + operation + ": Init has not been called");
    return *videoPlayer_;
}

// The camera is checked before anything changes, so a refused Init leaves the earlier setup in
// force.
void VideoMgr::Init(const std::string& fileDir, const std::string& fileExt, engine::SceneObject* cameraGo) {
    if (cameraGo == nullptr) throw std::invalid_argument("VideoMgr.Init: the camera object is missing");
    fileDir_ = fileDir;
    fileExt_ = fileExt;
    auto* player = cameraGo->AddComponent<engine::VideoPlayer>();
    player->SetPlayOnAwake(false);
    player->SetRenderMode(engine::VideoRenderMode::CameraNearPlane);
    player->SetTargetCamera(cameraGo->GetComponent<engine::Camera>());
    player->SetSource(engine::VideoSource::Url);
    player->SetAspectRatio(engine::VideoAspectRatio::FitHorizontally);
    auto* source = cameraGo->AddComponent<engine::AudioSource>();
    source->SetPlayOnAwake(false);
    // Sound goes through the audio source rather than straight to the output; track 0 is the one
    // track that is routed.
    player->SetAudioOutputMode(engine::VideoAudioOutputMode::AudioSource);
    player->SetControlledAudioTrackCount(1);
    player->EnableAudioTrack(0, true);
    player->SetTargetAudioSource(0, source);
    videoPlayer_ = engine::Ref<engine::VideoPlayer>(player);
    audioSource_ = engine::Ref<engine::AudioSource>(source);
}

std::string VideoMgr::GetVideoUrl(const std::string& path) const {
    // The slash is added here and the dot is not: folder "video", path "intro" and extension
    // ".mp4" give "video/intro.mp4".
    const std::string url = Framework::FileUtils::FullPathForFile(fileDir_ + "/" + path + fileExt_, Framework::ResourceType::BYTES);
    LogAndOmrin("VideoMgr url = " + url);
    return url;
}

// Shared by Preload and Play; `what` is used just for the error raised when Init has not been
// called. An exception from Prepare becomes prepareFail_, which later makes PlayStep skip playback
// and still end the play.
void VideoMgr::StartPreparing(const char* what) {
    engine::VideoPlayer& player = Player(what);
    player.SetUrl(videoUrl_);
    player.SetLooping(isLoop_);
    try {
        player.Prepare();
    } catch (const std::exception& e) {
        prepareFail_ = true;
        LogErrorAndOmrin(std::string("VideoPlayer.Prepare异常: ") + e.what());
    }
}

void VideoMgr::Preload(const std::string& path, const std::string& url, lunex::LuaFunctionPtr loaded, lunex::LuaTablePtr target) {
    // Called for its check alone: it throws before any field has changed.
    Player("Preload");
    videoUrl_ = url;
    videoPath_ = path;
    luaLoadedHandler_ = std::move(loaded);
    luaHandlerTarget_ = std::move(target);
    // Set when preparation starts, not when it is done, so a Play that follows does not prepare
    // the same video again.
    hasPreload_ = true;
    // The stage and the start time live inside the mutable closure and keep their values from one
    // step to the next.
    StartRoutine([this, stage = 0, start = 0.0]() mutable { return PreloadStep(stage, start); });
}

engine::Wait VideoMgr::PreloadStep(int& stage, double& start) {
    if (stage == 0) {
        stage = 1;
        LogAndOmrin("VideoMgr prepare开始: " + videoUrl_);
        StartPreparing("Preload");
        start = engine::Time::time();
    }
    engine::VideoPlayer* player = videoPlayer_.Get();
    if (player != nullptr && !player->isPrepared()) {
        // Started at 10.0, the wait goes on up to and including 12.0 and times out after that. The
        // loaded handler is called after a time-out as well, without being told; the failure stays
        // in prepareFail_ for the play.
        if (engine::Time::time() - start <= kPreloadTimeout) return engine::Wait::NextFrame();
        prepareFail_ = true;
        LogErrorAndOmrin("VideoMgr prepare超时");
    }
    LogAndOmrin("VideoMgr prepare完毕，耗时" + Seconds(engine::Time::time() - start));
    // Held for the call: the script may stop the manager from inside it.
    lunex::LuaFunctionPtr fn = luaLoadedHandler_;
    lunex::LuaTablePtr table = luaHandlerTarget_;
    CallWithTable(fn, table);
    return engine::Wait::Done();
}

void VideoMgr::Play(const std::string& path, const std::string& url, bool loop, lunex::LuaFunctionPtr finish,
                    lunex::LuaTablePtr target, bool createMask) {
    engine::VideoPlayer& player = Player("Play");
    // Must come before the fields are filled, because Stop clears the URL, the handlers, the loop
    // flag and the preload mark. The interrupted play's finish handler is dropped without a call.
    if (player.isPlaying()) Stop();
    videoUrl_ = url;
    videoPath_ = path;
    needCreateMask_ = createMask;
    luaFinishHandler_ = std::move(finish);
    luaHandlerTarget_ = std::move(target);
    player.SetFrame(0);
    isLoop_ = loop;
    // A preloaded video takes the looping asked for now, not the one in force at its preload.
    if (hasPreload_) player.SetLooping(isLoop_);
    // One play at a time: an earlier play still preparing would report its end to this one.
    if (playRoutine_) StopRoutine(playRoutine_);
    playRoutine_ = StartRoutine([this, stage = 0, start = 0.0]() mutable { return PlayStep(stage, start); });
}

// Stages: 0 decides whether to prepare, 1 waits for the preparation, 2 starts playback, 3 removes
// the mask, 4 watches for the end. Stages that need no wait fall through within the same step. If
// the player is gone, the routine ends without calling the finish handler.
engine::Wait VideoMgr::PlayStep(int& stage, double& start) {
    engine::VideoPlayer* player = videoPlayer_.Get();
    if (player == nullptr) return engine::Wait::Done();
    switch (stage) {
        case 0:
            // A preloaded video goes straight to the start; the branch below sets the stage back
            // to 1 for one that still needs preparing.
            stage = 2;
            if (!hasPreload_) {
                stage = 1;
                if (needCreateMask_) CreateMask();
                LogAndOmrin("VideoMgr 没有preload，play之前需要prepare下");
                StartPreparing("Play");
                start = engine::Time::time();
            }
            [[fallthrough]];
        case 1:
            // Also reached by falling through with stage 2, and a preloaded video must not wait
            // here.
            if (stage == 1) {
                if (!player->isPrepared()) {
                    if (engine::Time::time() - start <= kPrepareTimeout) return engine::Wait::NextFrame();
                    prepareFail_ = true;
                    LogErrorAndOmrin("VideoMgr prepare超时");
                }
                stage = 2;
            }
            [[fallthrough]];
        case 2:
            stage = 3;
            LogAndOmrin("VideoMgr play开始");
            // Even a failed preparation goes through the wait below, so the finish handler is
            // called from a later step and not from inside the script's Play call.
            if (prepareFail_) {
                LogErrorAndOmrin("VideoMgr prepare失败，跳过play直接当完成");
            } else {
                try {
                    player->Play();
                    if (audioSource_) audioSource_->Play();
                } catch (const std::exception& e) {
                    prepareFail_ = true;
                    LogErrorAndOmrin(std::string("VideoPlayer.Play异常: ") + e.what());
                }
            }
            // The mask stays up for the first half second after the start.
            return engine::Wait::Seconds(kMaskLinger);
        case 3:
            DestroyMask();
            // A looping video has no end to watch for, so its finish handler is not called from
            // here.
            if (isLoop_) return engine::Wait::Done();
            stage = 4;
            [[fallthrough]];
        default:
            // With 300 frames, frame 299 waits for another step and frame 300 ends the play. After
            // a failure the frame numbers mean nothing, so the flag ends it at the first check.
            if (static_cast<std::uint64_t>(player->frame()) >= player->frameCount() || prepareFail_) {
                LogAndOmrin("VideoMgr play完毕");
                EndReached();
                return engine::Wait::Done();
            }
            return engine::Wait::NextFrame();
    }
}

// The handler and its table are taken out first, because Stop clears both fields. The call comes
// last so that a handler may start the next video without Stop wiping its settings.
void VideoMgr::EndReached() {
    lunex::LuaFunctionPtr fn = std::move(luaFinishHandler_);
    lunex::LuaTablePtr table = std::move(luaHandlerTarget_);
    luaFinishHandler_.reset();
    luaHandlerTarget_.reset();
    Stop();
    CallWithTable(fn, table);
}

// Works without the engine player, but the stored file's name takes the extension given to Init.
void VideoMgr::PlayLegacy(const std::string& path, const std::string& url, bool loop, lunex::LuaFunctionPtr finish,
                          lunex::LuaTablePtr target, int controlMode) {
    videoUrl_ = url;
    videoPath_ = path;
    legacyMode_ = static_cast<engine::FullScreenMovieControlMode>(controlMode);
    luaFinishHandler_ = std::move(finish);
    luaHandlerTarget_ = std::move(target);
    isLoop_ = loop;
    legacyRoutine_ = StartRoutine(std::make_unique<LegacyRoutine>(videoUrl_, videoPath_, fileExt_, legacyMode_, &isPlayingLegacy_,
                                                                  [this] { EndReached(); }));
}

// Returns the manager to its idle state without calling a handler, so a script that stops a video
// gets no finish call. The player itself is stopped only if it was prepared without failure.
void VideoMgr::Stop() {
    LogAndOmrin("VideoMgr stop");
    // An empty URL marks the idle state: Resume and SeekToTime then do nothing.
    videoUrl_.clear();
    if (videoPlayer_ && videoPlayer_->isPrepared() && !prepareFail_) {
        videoPlayer_->Stop();
        if (audioSource_) audioSource_->Stop();
    }
    if (videoPlayer_) videoPlayer_->SetClip(nullptr);
    // Cleared after the test above, which still needs to know whether the preparation failed.
    prepareFail_ = false;
    hasPreload_ = false;
    luaLoadedHandler_.reset();
    luaFinishHandler_.reset();
    luaHandlerTarget_.reset();
    isLoop_ = false;
    DestroyMask();
    if (playRoutine_) StopRoutine(playRoutine_);
    if (legacyRoutine_) StopRoutine(legacyRoutine_);
}

void VideoMgr::Pause() {
    LogAndOmrin("VideoMgr pause");
    if (videoPlayer_ && videoPlayer_->isPlaying()) videoPlayer_->Pause();
}

void VideoMgr::Resume() {
    if (!videoUrl_.empty() && videoPlayer_ && !videoPlayer_->isPlaying()) videoPlayer_->Play();
}

void VideoMgr::SeekToTime(float seconds) {
    if (!videoUrl_.empty() && videoPlayer_) videoPlayer_->SetTime(seconds);
}

float VideoMgr::GetTotalTime() const {
    // Guards the division as well as the missing clip; 300 frames at 25 per second give 12
    // seconds.
    if (!videoPlayer_ || videoPlayer_->clip() == nullptr || videoPlayer_->frameRate() <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(videoPlayer_->clip()->frameCount()) / videoPlayer_->frameRate());
}

float VideoMgr::GetTime() const { return videoPlayer_ ? static_cast<float>(videoPlayer_->time()) : 0.0f; }

void VideoMgr::CreateMask() {
    // A play that replaces one still preparing finds that one's mask in place and keeps it, so two
    // masks never stack up.
    if (videoPrepareMaskGO_) return;
    engine::SceneObject* root = engine::SceneObject::Find("UIROOT");
    // Without the interface root the video plays unmasked.
    if (root == nullptr) return;
    engine::SceneObject* mask = engine::SceneObject::Create("VideoPrepareMask");
    auto* rect = mask->AddComponent<engine::RectTransform>();
    auto* image = mask->AddComponent<engine::Image>();
    Framework::SceneNodeUtil::AddChildToParent(root, mask);
    rect->SetSizeDelta(engine::Vector2{3000, 1500});
    image->SetColor(engine::Color{0, 0, 0, 1});
    videoPrepareMaskGO_ = engine::Ref<engine::SceneObject>(mask);
}

void VideoMgr::DestroyMask() {
    if (!videoPrepareMaskGO_) return;
    Framework::SceneNodeUtil::Destroy(videoPrepareMaskGO_.Get());
    // Emptying the reference lets the next CreateMask build a new mask.
    videoPrepareMaskGO_.Reset();
}
