// The settings file's reader fed any bytes: nothing is read past the input,
// lengths from the file never drive an allocation past the file's size, and
// every option getter copes with whatever records were read.
#include <cstdint>
#include <vector>

#include "app/CSettings.h"
#include "app/TlvBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 17) return 0;
    std::vector<BYTE> input(data, data + size);  // exact-size copy: overreads are caught
    CSettings settings{CString()};               // no path: nothing touches the disk
    settings.Load(input.data(), input.size());

    CTLVCol body = settings.GetCollection();
    std::basic_string<BYTE> packed;
    if (!zavo::PackRecords(body, packed, size)) __builtin_trap();  // never more than the file held

    (void)settings.GetSmileyMode();
    (void)settings.GetHideOffline();
    (void)settings.GetShowGroups();
    (void)settings.GetSaveHistory();
    (void)settings.GetSaveUnlistedHistory();
    (void)settings.GetPlaySound();
    (void)settings.GetLanguage();
    (void)settings.GetLastUpdateCheck();
    (void)settings.GetSendKey();
    (void)settings.GetUpdateAddress();
    for (BYTE id : {BYTE(0), BYTE(1), BYTE(2)}) (void)settings.GetProtocolPreferences(id);
    // The font getters are left out: an absent font asks the text engine
    // for the system font, which is not what is being fuzzed here.
    return 0;
}
