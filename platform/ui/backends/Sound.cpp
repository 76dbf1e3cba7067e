// PlaySoundW over SDL2's audio: SDL's WAV loader reads the file (strictly:
// a cut-off file is refused rather than played in part), one audio device
// is opened per sound and closed when the next starts or a stop comes. The
// headless device only records the calls.
#include <SDL.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/Paths.h"
#include "platform/ui/Device.h"
#include "platform/ui/Sound.h"
#include "platform/ui/backends/Backend.h"
#include "platform/ui/backends/SoundRecord.h"

namespace {

struct SoundState {
    std::mutex lock;
    std::vector<DeviceSound> played;
    SDL_AudioDeviceID device = 0;
};

SoundState& State() {
    static SoundState* state = new SoundState;  // lives until the process ends
    return *state;
}

// With the lock held.
void StopLocked(SoundState& state) {
    if (state.device) SDL_CloseAudioDevice(state.device);
    state.device = 0;
}

bool PlayingLocked(SoundState& state) {
    return state.device && SDL_GetQueuedAudioSize(state.device) > 0;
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
    std::unique_lock<std::mutex> lock(state.lock);
    state.played.push_back(DeviceSound{stop || !sound ? u"" : sound, flags, loaded});
    if (stop) {
        StopLocked(state);
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && PlayingLocked(state)) return FALSE;
    if (!loaded) return FALSE;
    StopLocked(state);
    if (headless) return TRUE;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wave.format, nullptr, 0);
    if (!device) return TRUE;  // no audio device: silence, as the device
    SDL_QueueAudio(device, wave.data, wave.length);
    SDL_PauseAudioDevice(device, 0);
    state.device = device;
    if (flags & SND_ASYNC) return TRUE;
    // Waits for the end without holding the lock, so a stop from another
    // thread can cut it short.
    while (true) {
        if (state.device != device || SDL_GetQueuedAudioSize(device) == 0) break;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lock.lock();
    }
    return TRUE;
}
