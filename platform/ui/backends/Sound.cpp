// PlaySoundW over SDL2's audio: SDL's WAV loader reads the file (strictly:
// a cut-off file is refused rather than played in part), one audio device
// is opened per sound and closed when the next starts or a stop comes; a
// looping sound starts over at its end until then. The headless device
// records the calls and lets a sound play for its length in device time,
// so SND_NOSTOP and SND_LOOP behave there as on the device.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/Paths.h"
#include "platform/ui/Device.h"
#include "platform/ui/Sound.h"
#include "platform/ui/backends/Backend.h"
#include "platform/ui/backends/SoundRecord.h"

namespace {

// The sound the audio thread plays from; lives until its device is closed
// (closing waits for the callback to return).
struct Playback {
    std::vector<Uint8> data;
    size_t position = 0;  // the audio thread's alone
    bool loop = false;
    Uint8 silence = 0;
    std::atomic<bool> done{false};
};

// SDL's audio thread asks for the next piece: a looping sound starts over
// at its end, any other is followed by silence.
void Feed(void* user, Uint8* stream, int length) {
    auto* playback = static_cast<Playback*>(user);
    size_t wanted = size_t(length), written = 0;
    while (written < wanted) {
        if (playback->position >= playback->data.size()) {
            if (!playback->loop || playback->data.empty()) {
                std::memset(stream + written, playback->silence, wanted - written);
                playback->done = true;
                return;
            }
            playback->position = 0;
        }
        size_t piece = std::min(wanted - written, playback->data.size() - playback->position);
        std::memcpy(stream + written, playback->data.data() + playback->position, piece);
        playback->position += piece;
        written += piece;
    }
}

struct SoundState {
    std::mutex lock;
    std::vector<DeviceSound> played;
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Playback> playback;
    unsigned generation = 0;  // a new number for each start and stop
    // Headless, a sound plays in device time: until `silentEnd`, or until
    // stopped when it loops.
    bool silentPlaying = false;
    bool silentLoop = false;
    DWORD silentEnd = 0;
};

SoundState& State() {
    static SoundState* state = new SoundState;  // lives until the process ends
    return *state;
}

// With the lock held.
void StopLocked(SoundState& state) {
    if (state.device) SDL_CloseAudioDevice(state.device);
    state.device = 0;
    state.playback.reset();
    state.silentPlaying = false;
    ++state.generation;
}

bool PlayingLocked(SoundState& state) {
    if (state.device) return !state.playback->done;
    return state.silentPlaying && (state.silentLoop || LONG(DeviceTime() - state.silentEnd) < 0);
}

struct Wave {
    SDL_AudioSpec format{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    ~Wave() {
        if (data) SDL_FreeWAV(data);
    }
};

bool LoadWave(const std::string& path, Wave& wave) {
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
    SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "force");
    if (!SDL_LoadWAV(path.c_str(), &wave.format, &wave.data, &wave.length)) return false;
    return wave.length > 0;
}

}  // namespace

namespace platform::ui {

void ResetSoundRecord() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().played.clear();
    StopLocked(State());
}

}  // namespace platform::ui

std::vector<DeviceSound> DevicePlayedSounds() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().played;
}

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
    SoundState& state = State();
    bool stop = !sound || (flags & SND_PURGE);
    Wave wave;
    bool loaded = !stop && (flags & SND_FILENAME || !(flags & (SND_ALIAS | SND_MEMORY))) &&
                  LoadWave(platform::HostPath(sound), wave);
    bool headless = platform::ui::CurrentBackend().Kind() == DeviceBackend::Headless;
    // A loop never ends by itself: it is always played asynchronously,
    // whatever the caller asked, rather than hang the caller.
    bool loop = (flags & SND_LOOP) != 0;
    bool async = (flags & SND_ASYNC) || loop;
    std::unique_lock<std::mutex> lock(state.lock);
    state.played.push_back(DeviceSound{stop || !sound ? u"" : sound, flags, loaded});
    if (stop) {
        StopLocked(state);
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && PlayingLocked(state)) return FALSE;
    if (!loaded) return FALSE;
    StopLocked(state);
    if (headless) {
        if (!async) return TRUE;  // played to its end before returning
        int bytesPerSecond = wave.format.freq * wave.format.channels * int(SDL_AUDIO_BITSIZE(wave.format.format) / 8);
        state.silentPlaying = true;
        state.silentLoop = loop;
        state.silentEnd = DeviceTime() + DWORD(bytesPerSecond > 0 ? uint64_t(wave.length) * 1000 / unsigned(bytesPerSecond) : 0);
        return TRUE;
    }
    auto playback = std::make_unique<Playback>();
    playback->data.assign(wave.data, wave.data + wave.length);
    playback->loop = loop;
    SDL_AudioSpec wanted = wave.format, obtained{};
    wanted.callback = Feed;
    wanted.userdata = playback.get();
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!device) return TRUE;  // no audio device: silence, as the device
    playback->silence = obtained.silence;
    state.playback = std::move(playback);
    state.device = device;
    unsigned generation = state.generation;
    SDL_PauseAudioDevice(device, 0);
    if (async) return TRUE;
    // Waits for the end without holding the lock, so a stop or another
    // sound from another thread can cut it short.
    while (state.generation == generation && !state.playback->done) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
    }
    return TRUE;
}
