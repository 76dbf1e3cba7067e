// The settings file "zavo_pda.zavo" beside the program: the program's own
// options and each protocol's stored preferences, held in memory as one
// CTLVCol (the file's body) and written back after every change.
//
// The file is replaced as a whole (written beside, flushed, renamed over the
// old one), so a crash or a full disk never costs the stored account. A file
// that cannot be read is kept aside as "zavo_pda.zavo.bad" instead of being
// overwritten unseen, and the program starts with the defaults.
#pragma once

#include <mutex>

#include "core/CString.h"
#include "core/CTLV.h"
#include "core/CTime.h"

class CSettings {
public:
    enum class SmileyMode : BYTE { Animated = 0, Still = 1, TextOnly = 2 };
    enum class SendKey : BYTE { NewLine = 0, Enter = 1, DoubleEnter = 2 };

    struct Font {
        int height = 0;  // as CreateFontW takes it: negative = character height
        CString face;    // at most LF_FACESIZE - 1 units
    };

    // Results of Read and Write.
    static constexpr int kDone = 0;
    static constexpr int kCannotOpen = 1;  // Write: cannot create
    static constexpr int kShort = 2;       // Read: damaged or short; Write: a write fell short

    // The file in the program's folder.
    CSettings();
    // The file "zavo_pda.zavo" in `folder` (a platform path ending in '\').
    explicit CSettings(const CString& folder);
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    const CString& GetPath() const { return m_path; }

    // Reads the file into memory. A damaged file is renamed aside (".bad")
    // and whatever whole records it held before the damage are kept.
    int Read();
    // Parses a whole file's bytes into memory; false when they are damaged
    // (whole records before the damage are kept).
    bool Load(const BYTE* content, size_t size);
    // Writes the whole collection; the old file stays untouched on failure.
    int Write();
    // The last Read found a damaged file and moved it aside.
    bool WasDamaged() const;

    SmileyMode GetSmileyMode() const;
    bool GetHideOffline() const;
    bool GetShowGroups() const;
    bool GetSaveHistory() const;
    bool GetSaveUnlistedHistory() const;
    bool GetPlaySound() const;
    CString GetLanguage() const;
    CTime GetLastUpdateCheck() const;
    Font GetContactListFont() const;
    Font GetChatFont() const;
    SendKey GetSendKey() const;
    // Where the daily update check asks ("host[:port][/path]"); empty, the
    // default, means no check and no request at all.
    CString GetUpdateAddress() const;

    // Each setter writes the file before it returns (result of Write).
    int SetSmileyMode(SmileyMode mode);
    int SetHideOffline(bool hide);
    int SetShowGroups(bool show);
    int SetSaveHistory(bool save);
    int SetSaveUnlistedHistory(bool save);
    int SetPlaySound(bool play);
    int SetLanguage(const CString& language);
    int SetLastUpdateCheck(const CTime& time);
    int SetContactListFont(const Font& font);
    int SetChatFont(const Font& font);
    int SetSendKey(SendKey key);
    int SetUpdateAddress(const CString& address);

    // The preferences stored for a protocol, empty when none are.
    CTLVCol GetProtocolPreferences(BYTE protocolId) const;
    int StoreProtocolPreferences(BYTE protocolId, const CTLVCol& preferences);

    // A copy of the whole body, for tests and diagnostics.
    CTLVCol GetCollection() const;

    // Limits: a font face is cut to fit LOGFONTW, a height is kept sane.
    static constexpr int kMaxFontHeight = 72;
    static Font SanitizeFont(Font font);
    // The system font: its face and, as height, minus its ascent.
    static Font SystemFont();

private:
    enum Option : WORD {
        kSmilies = 1, kHideOffline = 2, kShowGroups = 3, kSaveHistory = 4, kSaveUnlisted = 5,
        kPlaySound = 6, kLanguage = 7, kUpdateCheck = 8, kListFont = 9, kChatFont = 10, kSendKey = 11,
        kUpdateAddress = 12,
    };
    static constexpr WORD kPreferencesRecord = 2;
    static constexpr WORD kOptionsRecord = 5;

    bool LoadLocked(const BYTE* content, size_t size);
    CTLVCol OptionsLocked() const;
    BYTE GetByte(Option option, BYTE absent) const;
    Font GetFont(Option option) const;
    int SetOption(Option option, const BYTE* data, size_t length);
    int WriteLocked();
    // Replaces the data of the first top-level record of `type`, or appends it.
    bool PutRecordLocked(WORD type, const std::basic_string<BYTE>& data);

    CString m_path;
    mutable std::mutex m_lock;
    CTLVCol m_collection;
    bool m_damaged = false;
};
