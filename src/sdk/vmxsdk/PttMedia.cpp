// The stand-in's microphone, recording and playback: both move with the library's clock, so a
// test on a manual clock decides exactly how much was captured or played.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

#include "sdk/vmxsdk/StandIn.h"
#include "sdk/vmxsdk/VmxTestControl.h"

namespace vmx {
namespace {

constexpr char kMagic[4] = {'V', 'M', 'X', 'A'};
// Four bytes of magic, four of sample rate and four of sample count.
constexpr std::size_t kHeader = 12;
// The division is exact only for a sample rate that is a multiple of 1000.
constexpr std::int64_t kSamplesPerMs = kSampleRate / 1000;

std::int32_t Peak(const std::int16_t* p, std::size_t n) {
    int peak = 0;
    // Widened to int first, because the absolute value of -32768 does not fit in 16 bits; the cap
    // below then keeps the result at 100. A peak of 8000 gives 800000 / 32767, so 24, and no
    // samples give 0.
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(p[i])));
    return static_cast<std::int32_t>(std::min(peak, 32767) * 100 / 32767);
}

// Takes n samples from the injected blocks, then from the tone; the level follows the last block
// taken from.
void Capture(State& s, Take& rec, std::size_t n) {
    // One call may span several blocks, and micOffset remembers a partly used one. With blocks of
    // 100 and 50 and n = 120, it takes 100 and drops that block, then takes 20 and leaves the
    // offset at 20.
    while (n > 0 && !s.micBlocks.empty()) {
        const std::vector<std::int16_t>& block = s.micBlocks.front();
        const std::size_t take = std::min(n, block.size() - s.micOffset);
        const std::int16_t* from = block.data() + s.micOffset;
        rec.pcm.insert(rec.pcm.end(), from, from + take);
        s.recordingLevel = Peak(from, take);
        s.micOffset += take;
        n -= take;
        if (s.micOffset == block.size()) {
            // Ends the life of block and from, so the level has to be worked out before this.
            s.micBlocks.pop_front();
            s.micOffset = 0;
        }
    }
    if (n == 0) return;
    const std::size_t first = rec.pcm.size();
    // The phase lives in the state, so successive captures join without a jump. Wrapping it each
    // second is seamless too, as 440 whole cycles fit in one second.
    for (std::size_t i = 0; i < n; ++i, ++s.tonePhase) {
        const double t = static_cast<double>(s.tonePhase % kSampleRate) / kSampleRate;
        rec.pcm.push_back(static_cast<std::int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
    }
    s.recordingLevel = Peak(rec.pcm.data() + first, n);
}

void PutU32(std::string& out, std::uint32_t v) {
    // Lowest byte first: 1000, which is 0x3E8, is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t GetU32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    // Going through unsigned char keeps a byte such as 0xE8 from being sign-extended and setting
    // the higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::int64_t NowMs() {
    if (S().manualClock) return S().manualMs;
    // Set on the first call that uses the real clock, so times count from about then.
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin).count();
}

// Nothing moves by itself: entries call this, with the mutex held, before they read or change a
// recording or playback.
void AdvanceMedia() {
    State& s = S();
    const std::int64_t now = NowMs();
    if (s.recording) {
        Take& rec = *s.recording;
        const std::int64_t limit = static_cast<std::int64_t>(s.maxMessageMs) * kSamplesPerMs;
        // Counted from the start and not from the last pass, so repeated calls at the same time
        // add nothing. If 30 ms are captured and 50 ms have passed, 20 ms more are taken.
        const std::int64_t due = std::min((now - rec.startMs) * kSamplesPerMs, limit);
        if (due > static_cast<std::int64_t>(rec.pcm.size())) Capture(s, rec, static_cast<std::size_t>(due) - rec.pcm.size());
        // Comes last because it empties s.recording, after which rec no longer refers to a live
        // take.
        if (static_cast<std::int64_t>(rec.pcm.size()) >= limit) FinishRecording(kOk);
    }
    if (s.playing) {
        Take& play = *s.playing;
        const std::size_t due =
            static_cast<std::size_t>(std::min<std::int64_t>((now - play.startMs) * kSamplesPerMs,
                                                            static_cast<std::int64_t>(play.pcm.size())));
        if (due > play.fed) {
            s.sink.insert(s.sink.end(), play.pcm.begin() + static_cast<std::ptrdiff_t>(play.fed),
                          play.pcm.begin() + static_cast<std::ptrdiff_t>(due));
            s.playingLevel = Peak(play.pcm.data() + play.fed, due - play.fed);
            play.fed = due;
        }
        // Also holds at once for a file without samples, which completes on its first pass.
        if (play.fed == play.pcm.size()) {
            // The callback and path are copied into the queued function because the reset below
            // destroys the take.
            Queue(Kind::Other, [done = play.done, path = play.path] { done(kOk, path.c_str()); });
            s.playing.reset();
            s.playingLevel = 0;
        }
    }
}

void FinishRecording(std::int32_t code) {
    State& s = S();
    // Needs a recording in progress. The take is moved out first, so the state is already free for
    // a new one when the completion is delivered.
    Take rec = std::move(*s.recording);
    s.recording.reset();
    s.recordingLevel = 0;
    // A recording that already failed, such as one too short, is not written to disk.
    if (code == kOk && !WriteVoiceFile(rec.path, rec.pcm)) code = 4101;  // the file could not be opened
    if (rec.stream != nullptr) {
        if (code == kOk) {
            UploadAndRecognise(std::move(rec));
        } else {
            // A failed streaming recording skips recognition and reports the code and path with
            // two empty texts.
            Queue(Kind::Other, [fn = rec.stream, path = std::move(rec.path), code] { fn(code, path.c_str(), "", ""); });
        }
        return;
    }
    Queue(Kind::Other, [done = rec.done, path = std::move(rec.path), code] { done(code, path.c_str()); });
}

bool WriteVoiceFile(const std::string& path, const std::vector<std::int16_t>& pcm) {
    // The size is given because the magic has no terminating zero.
    std::string bytes(kMagic, sizeof kMagic);
    PutU32(bytes, static_cast<std::uint32_t>(kSampleRate));
    PutU32(bytes, static_cast<std::uint32_t>(pcm.size()));
    for (std::int16_t v : pcm) {
        const auto u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out write errors still hidden in the buffer; a file that
    // failed to open also ends up false here.
    return static_cast<bool>(out.flush());
}

std::optional<std::vector<std::int16_t>> ReadVoiceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested first, so that the magic and both header numbers can be read within
    // bounds.
    if (bytes.size() < kHeader || !std::equal(kMagic, kMagic + 4, bytes.begin())) return std::nullopt;
    if (GetU32(bytes, 4) != static_cast<std::uint32_t>(kSampleRate)) return std::nullopt;
    const std::uint64_t count = GetU32(bytes, 8);
    // The length must match exactly: 3 samples need 18 bytes, and both a cut file and trailing
    // bytes are refused. The 64-bit count keeps the doubling from overflowing.
    if (bytes.size() != kHeader + 2 * count) return std::nullopt;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[kHeader + 2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[kHeader + 2 * i + 1]);
        pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return pcm;
}

}  // namespace vmx

using vmx::Mutex;
using vmx::S;

extern "C" {

void VmxTest_SetManualClock(int32_t manual) {
    std::lock_guard lock(Mutex());
    // Has to run before the flag changes, since NowMs picks its clock by that flag.
    if (manual != 0 && !S().manualClock) S().manualMs = vmx::NowMs();  // no jump when switching
    S().manualClock = manual != 0;
}

void VmxTest_AdvanceClock(int32_t ms) {
    std::lock_guard lock(Mutex());
    // Only moves the manual time; samples are captured or played at the next AdvanceMedia.
    if (ms > 0) S().manualMs += ms;
}

void VmxTest_SetMicPermission(int32_t allowed) {
    std::lock_guard lock(Mutex());
    // Looked at only when a recording begins, so one in progress goes on.
    S().micAllowed = allowed != 0;
}

void VmxTest_InjectMicPcm(const int16_t* samples, int32_t count) {
    if (samples == nullptr || count <= 0) return;
    std::lock_guard lock(Mutex());
    // Copies the samples behind those still waiting; Capture uses the tone only once all blocks
    // are spent.
    S().micBlocks.emplace_back(samples, samples + count);
}

void VmxTest_SetMinMessageLength(int32_t ms) {
    std::lock_guard lock(Mutex());
    S().minMessageMs = std::max(ms, 0);
}

int32_t VmxTest_PlayedPcm(int16_t* out, int32_t max) {
    std::lock_guard lock(Mutex());
    const std::vector<std::int16_t>& sink = S().sink;
    // Copies from the start of everything played and leaves the sink as it is. With 500 samples
    // played and max 200, it copies the first 200 and returns 500, so a call with a null buffer
    // gives the size needed.
    if (out != nullptr && max > 0) std::copy_n(sink.begin(), std::min<std::size_t>(sink.size(), max), out);
    return static_cast<int32_t>(sink.size());
}

}  // extern "C"
