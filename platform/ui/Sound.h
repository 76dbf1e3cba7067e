// Sound: WAV files played through the desktop's audio device.
#pragma once

#include "platform/runtime/Types.h"

constexpr DWORD SND_SYNC = 0x00000000;
constexpr DWORD SND_ASYNC = 0x00000001;
constexpr DWORD SND_NODEFAULT = 0x00000002;
constexpr DWORD SND_MEMORY = 0x00000004;
constexpr DWORD SND_LOOP = 0x00000008;
constexpr DWORD SND_NOSTOP = 0x00000010;
constexpr DWORD SND_PURGE = 0x00000040;
constexpr DWORD SND_NOWAIT = 0x00002000;
constexpr DWORD SND_ALIAS = 0x00010000;
constexpr DWORD SND_FILENAME = 0x00020000;

// Plays the WAV file `sound` (a platform path; SND_FILENAME), waiting for
// its end unless SND_ASYNC. SND_LOOP plays it over and over (always
// asynchronously) until a stop or another sound. A null name or SND_PURGE
// stops what plays.
// With SND_NOSTOP nothing starts while a sound plays (FALSE). A file that
// is missing, cut short or not a WAV the loader knows plays nothing and
// gives FALSE; there is no default sound to fall back to. Without an audio
// device (headless runs, a machine without sound) a good file gives TRUE
// in silence, as the device does.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
