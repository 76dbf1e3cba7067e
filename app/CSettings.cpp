/*
 * Keeps the program's settings as one file: a fixed header followed by type-length-value records
 * held in m_collection. Simple options are nested inside the kOptionsRecord record, and
 * per-protocol preferences inside kPreferencesRecord after a two-byte count. Each public method
 * takes m_lock, and the *Locked helpers expect it already held. Every setter does a
 * read-modify-write: it unpacks the nested records, replaces or appends one, repacks it, then
 * rewrites the whole file through WriteLocked. Read loads the file and moves a damaged one aside.
 */
#include "app/CSettings.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/ProgramFolder.h"
#include "app/TlvBlock.h"
#include "core/CBuffer.h"
#include "platform/Win32.h"

namespace {

using Bytes = std::basic_string<BYTE>;

constexpr char kMagic[4] = {'Z', 'U', 'D', 'F'};
constexpr char kTag[] = "Zavo_PDA";
constexpr WORD kTagLength = 8;
// Readers skip this block; ours marks the writer.
constexpr BYTE kFixedBlock[20] = {'Z', 'a', 'v', 'o', ' ', 's', 'e', 't', 't', 'i',
                                  'n', 'g', 's', ' ', 'f', 'i', 'l', 'e', 0, 1};
// Our settings are a few kilobytes; anything past this is not our file.
constexpr DWORD kMaxFileSize = 1024 * 1024;
// 9 bytes of magic, version and length, 16 zero bytes, tag length, tag, block length, block and
// the count field: 59 bytes in all, used to reserve the output buffer.
constexpr size_t kHeaderSize = 9 + 16 + 2 + kTagLength + 2 + sizeof kFixedBlock + 2;

// A file larger than kMaxFileSize is read only up to that size, and out ends up holding just the
// bytes actually read.
bool ReadAll(HANDLE file, Bytes& out) {
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE) return false;
    out.resize(size < kMaxFileSize ? size : kMaxFileSize);
    DWORD read = 0;
    if (!ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr)) return false;
    out.resize(read);
    return true;
}

}  // namespace

CSettings::CSettings() {
    CString folder = zavo::ProgramFolder();
    if (folder.GetLength() > 0) m_path = folder + CString(u"zavo_pda.zavo");
}

CSettings::CSettings(const CString& folder) : m_path(folder + CString(u"zavo_pda.zavo")) {}

bool CSettings::Load(const BYTE* content, size_t size) {
    std::lock_guard<std::mutex> guard(m_lock);
    return LoadLocked(content, size);
}

bool CSettings::LoadLocked(const BYTE* content, size_t size) {
    // Cleared first so records from an earlier load never mix with this one.
    m_collection.clear();
    // Every offset is checked against the bytes the length field covers,
    // and that against the bytes really there.
    if (size < 9) return false;
    // The length field is a little-endian 32-bit value at bytes 5 to 8 and counts every byte after
    // the first 9.
    size_t declared = size_t(content[5]) | size_t(content[6]) << 8 | size_t(content[7]) << 16 | size_t(content[8]) << 24;
    // Bytes past the declared end are ignored, as they always were.
    if (declared > size - 9) return false;
    size_t end = 9 + declared;
    // The tag length follows the 9-byte prefix and the 16 reserved bytes.
    size_t tagAt = 25;
    if (tagAt + 2 > end) return false;
    size_t blockAt = tagAt + 2 + CBuffer::Unpack16(content + tagAt);
    if (blockAt + 2 > end) return false;
    // For a file WriteLocked produced, a tag length of 8 gives blockAt 35, and a block length of
    // 20 gives bodyAt 35+2+20+2 = 59, which equals kHeaderSize.
    size_t bodyAt = blockAt + 2 + CBuffer::Unpack16(content + blockAt) + 2;  // the record count is skipped
    if (bodyAt > end) return false;
    return zavo::UnpackRecords(content + bodyAt, end - bodyAt, m_collection);
}

int CSettings::Read() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_collection.clear();
    m_damaged = false;
    // The path is empty when the default constructor found no program folder.
    if (m_path.GetLength() == 0) return kCannotOpen;
    HANDLE file = CreateFileW(m_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kCannotOpen;
    Bytes content;
    bool read = ReadAll(file, content);
    CloseHandle(file);
    if (!read) return kCannotOpen;

    if (LoadLocked(content.data(), content.size())) return kDone;

    // Keep the user's only copy for inspection rather than overwrite it at
    // the next change; what was salvaged stays in force.
    m_damaged = true;
    CString aside = m_path + CString(u".bad");
    // kShort tells the caller the file was unreadable; WasDamaged reports the same afterwards.
    MoveFileExW(m_path, aside, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return kShort;
}

bool CSettings::WasDamaged() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_damaged;
}

int CSettings::Write() {
    std::lock_guard<std::mutex> guard(m_lock);
    return WriteLocked();
}

int CSettings::WriteLocked() {
    if (m_path.GetLength() == 0) return kCannotOpen;
    Bytes body;
    zavo::PackRecords(m_collection, body, kMaxFileSize);

    Bytes file;
    file.reserve(kHeaderSize + body.size());
    BYTE field[4];
    file.append(reinterpret_cast<const BYTE*>(kMagic), 4);
    file.push_back(1);
    // 42 is the bytes after the length field other than tag and body: 16 reserved, two 2-byte
    // lengths, the 20-byte block and the 2-byte count.
    CBuffer::Pack32LE(field, DWORD(42 + kTagLength + body.size()));
    file.append(field, 4);
    file.append(16, BYTE(0));
    CBuffer::Pack16(field, kTagLength);
    file.append(field, 2);
    file.append(reinterpret_cast<const BYTE*>(kTag), kTagLength);
    CBuffer::Pack16(field, WORD(sizeof kFixedBlock));
    file.append(field, 2);
    file.append(kFixedBlock, sizeof kFixedBlock);
    // The count field is a zero byte, then the low byte of the record count; LoadLocked skips
    // both.
    file.push_back(0);
    file.push_back(BYTE(m_collection.size() & 0xFF));
    file += body;

    // A new file beside the old one, flushed, then renamed over it: the old
    // file stays whole until the new one is.
    CString temporary = m_path + CString(u".tmp");
    // CREATE_ALWAYS truncates any leftover temporary file from an earlier failed write.
    HANDLE handle = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return kCannotOpen;
    DWORD written = 0;
    // A partial write counts as failure, as does a failed flush.
    bool ok = WriteFile(handle, file.data(), DWORD(file.size()), &written, nullptr) && written == file.size() &&
              FlushFileBuffers(handle);
    CloseHandle(handle);
    if (ok) ok = MoveFileExW(temporary, m_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // On any failure the temporary file is removed and the previous file remains in place.
    if (!ok) {
        DeleteFileW(temporary);
        return kShort;
    }
    return kDone;
}

CTLVCol CSettings::GetCollection() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_collection;
}

// Returns an unpacked copy, empty when the options record is absent; callers edit the copy and
// store it back.
CTLVCol CSettings::OptionsLocked() const {
    CTLVCol options;
    if (const CTLV* record = m_collection.GetTLV(kOptionsRecord))
        zavo::UnpackRecords(record->GetData(), record->GetDataLength(), options);
    return options;
}

// Record lengths are 16-bit, so larger data is refused. An existing record of the type is replaced
// in place; otherwise one is appended.
bool CSettings::PutRecordLocked(WORD type, const Bytes& data) {
    if (data.size() > 0xFFFF) return false;
    for (CTLV& record : m_collection)
        if (record.GetType() == type) {
            record.Load(type, WORD(data.size()), data.data());
            return true;
        }
    m_collection.push_back(CTLV(type, WORD(data.size()), data.data()));
    return true;
}

int CSettings::SetOption(Option option, const BYTE* data, size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol options = OptionsLocked();
    bool replaced = false;
    for (CTLV& record : options)
        if (record.GetType() == option) {
            record.Load(option, WORD(length), data);
            replaced = true;
            break;
        }
    if (!replaced) options.push_back(CTLV(option, WORD(length), data));
    Bytes packed;
    // If packing or storing fails, m_collection keeps its old options record and no file is
    // written.
    if (!zavo::PackRecords(options, packed) || !PutRecordLocked(kOptionsRecord, packed)) return kShort;
    return WriteLocked();
}

BYTE CSettings::GetByte(Option option, BYTE absent) const {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol options = OptionsLocked();
    const CTLV* record = options.GetTLV(option);
    // An empty record carries no value: the default holds.
    return record && record->GetDataLength() >= 1 ? record->GetData()[0] : absent;
}

CSettings::SmileyMode CSettings::GetSmileyMode() const {
    BYTE mode = GetByte(kSmilies, 1);
    // The default is 1 when unset; any stored value above 2 reads as Still.
    return mode <= 2 ? SmileyMode(mode) : SmileyMode::Still;
}
// Hiding offline contacts is off by default; groups, history, unlisted history and sound are on.
bool CSettings::GetHideOffline() const { return GetByte(kHideOffline, 0) != 0; }
bool CSettings::GetShowGroups() const { return GetByte(kShowGroups, 1) != 0; }
bool CSettings::GetSaveHistory() const { return GetByte(kSaveHistory, 1) != 0; }
bool CSettings::GetSaveUnlistedHistory() const { return GetByte(kSaveUnlisted, 1) != 0; }
bool CSettings::GetPlaySound() const { return GetByte(kPlaySound, 1) != 0; }
CSettings::SendKey CSettings::GetSendKey() const {
    BYTE key = GetByte(kSendKey, 0);
    // Unset reads as 0; values above 2 fall back to NewLine.
    return key <= 2 ? SendKey(key) : SendKey::NewLine;
}

CString CSettings::GetLanguage() const {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol options = OptionsLocked();
    const CTLV* record = options.GetTLV(kLanguage);
    CString language = record ? zavo::FromUtf8(record->GetData(), record->GetDataLength()) : CString();
    // An absent or empty language reads as English.
    return language.GetLength() > 0 ? language : CString(u"English");
}

CString CSettings::GetUpdateAddress() const {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol options = OptionsLocked();
    const CTLV* record = options.GetTLV(kUpdateAddress);
    return record ? zavo::FromUtf8(record->GetData(), record->GetDataLength()) : CString();
}

CTime CSettings::GetLastUpdateCheck() const {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol options = OptionsLocked();
    const CTLV* record = options.GetTLV(kUpdateCheck);
    // A record shorter than 4 bytes reads as time 0.
    DWORD time = record && record->GetDataLength() >= 4 ? CBuffer::Unpack32(record->GetData()) : 0;
    return CTime(time);
}

// Clamps the height to ±kMaxFontHeight and the face to LF_FACESIZE - 1 characters, dropping one
// more if the cut would leave a lone high surrogate. A 40-character face becomes 31 characters, or
// 30 when character 31 is a high surrogate.
CSettings::Font CSettings::SanitizeFont(Font font) {
    if (font.height > kMaxFontHeight) font.height = kMaxFontHeight;
    if (font.height < -kMaxFontHeight) font.height = -kMaxFontHeight;
    int length = font.face.GetLength();
    if (length > LF_FACESIZE - 1) {
        length = LF_FACESIZE - 1;
        // Never end on the first half of a surrogate pair.
        WCHAR last = static_cast<const WCHAR*>(font.face)[length - 1];
        if (last >= 0xD800 && last <= 0xDBFF) --length;
        font.face = font.face.SubString(0, length);
    }
    return font;
}

CSettings::Font CSettings::SystemFont() {
    Font font;
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    LOGFONTW description;
    // The face and height are taken only when GetObjectW fills the whole LOGFONTW.
    if (system && GetObjectW(system, sizeof description, &description) == int(sizeof description)) {
        // Forces termination before the face name is copied into a CString.
        description.lfFaceName[LF_FACESIZE - 1] = 0;
        font.face = CString(description.lfFaceName);
        font.height = description.lfHeight;
    }
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ previous = SelectObject(dc, system);
        TEXTMETRICW metrics;
        // The measured ascent, negated, replaces the height from the description.
        if (GetTextMetricsW(dc, &metrics)) font.height = -int(metrics.tmAscent);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    return SanitizeFont(font);
}

CSettings::Font CSettings::GetFont(Option option) const {
    Font font;
    bool stored = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        CTLVCol options = OptionsLocked();
        const CTLV* record = options.GetTLV(option);
        // A stored font is a 2-byte signed height followed by the UTF-8 face. A record with an
        // empty face counts as unset and yields the system font.
        if (record && record->GetDataLength() >= 2) {
            font.height = int16_t(CBuffer::Unpack16(record->GetData()));
            font.face = zavo::FromUtf8(record->GetData() + 2, record->GetDataLength() - 2u);
            stored = font.face.GetLength() > 0;
        }
    }
    return stored ? SanitizeFont(font) : SystemFont();
}

CSettings::Font CSettings::GetContactListFont() const { return GetFont(kListFont); }
CSettings::Font CSettings::GetChatFont() const { return GetFont(kChatFont); }

int CSettings::SetSmileyMode(SmileyMode mode) {
    BYTE value = BYTE(mode);
    return SetOption(kSmilies, &value, 1);
}
int CSettings::SetHideOffline(bool hide) {
    BYTE value = hide;
    return SetOption(kHideOffline, &value, 1);
}
int CSettings::SetShowGroups(bool show) {
    BYTE value = show;
    return SetOption(kShowGroups, &value, 1);
}
int CSettings::SetSaveHistory(bool save) {
    BYTE value = save;
    return SetOption(kSaveHistory, &value, 1);
}
int CSettings::SetSaveUnlistedHistory(bool save) {
    BYTE value = save;
    return SetOption(kSaveUnlisted, &value, 1);
}
int CSettings::SetPlaySound(bool play) {
    BYTE value = play;
    return SetOption(kPlaySound, &value, 1);
}
int CSettings::SetSendKey(SendKey key) {
    BYTE value = BYTE(key);
    return SetOption(kSendKey, &value, 1);
}
int CSettings::SetUpdateAddress(const CString& address) {
    Bytes text = zavo::ToUtf8(address);
    return SetOption(kUpdateAddress, text.data(), text.size());
}
int CSettings::SetLanguage(const CString& language) {
    Bytes text = zavo::ToUtf8(language);
    return SetOption(kLanguage, text.data(), text.size());
}
int CSettings::SetLastUpdateCheck(const CTime& time) {
    BYTE value[4];
    CBuffer::Pack32(value, time.GetUnixTime());
    return SetOption(kUpdateCheck, value, 4);
}

namespace {
Bytes PackFont(const CSettings::Font& font) {
    CSettings::Font safe = CSettings::SanitizeFont(font);
    BYTE height[2];
    // The sanitized height is stored as a signed 16-bit value, as GetFont reads it back.
    CBuffer::Pack16(height, WORD(int16_t(safe.height)));
    return Bytes(height, 2) + zavo::ToUtf8(safe.face);
}
}  // namespace

int CSettings::SetContactListFont(const Font& font) {
    Bytes data = PackFont(font);
    return SetOption(kListFont, data.data(), data.size());
}
int CSettings::SetChatFont(const Font& font) {
    Bytes data = PackFont(font);
    return SetOption(kChatFont, data.data(), data.size());
}

// The preferences record holds a 2-byte count, then entries typed by protocolId, each packing that
// protocol's own records. The result is empty when the record is absent or shorter than 2 bytes.
CTLVCol CSettings::GetProtocolPreferences(BYTE protocolId) const {
    std::lock_guard<std::mutex> guard(m_lock);
    CTLVCol result;
    const CTLV* record = m_collection.GetTLV(kPreferencesRecord);
    if (!record || record->GetDataLength() < 2) return result;
    CTLVCol entries;
    zavo::UnpackRecords(record->GetData() + 2, record->GetDataLength() - 2u, entries);
    if (const CTLV* entry = entries.GetTLV(protocolId))
        zavo::UnpackRecords(entry->GetData(), entry->GetDataLength(), result);
    return result;
}

int CSettings::StoreProtocolPreferences(BYTE protocolId, const CTLVCol& preferences) {
    std::lock_guard<std::mutex> guard(m_lock);
    Bytes packed;
    if (!zavo::PackRecords(preferences, packed)) return kShort;  // cannot be stored in one record
    CTLVCol entries;
    // A record too short to hold the count is treated as having no entries.
    if (const CTLV* record = m_collection.GetTLV(kPreferencesRecord); record && record->GetDataLength() >= 2)
        zavo::UnpackRecords(record->GetData() + 2, record->GetDataLength() - 2u, entries);
    bool replaced = false;
    for (CTLV& entry : entries)
        if (entry.GetType() == protocolId) {
            entry.Load(protocolId, WORD(packed.size()), packed.data());
            replaced = true;
            break;
        }
    if (!replaced) entries.push_back(CTLV(protocolId, WORD(packed.size()), packed.data()));
    // The count is that of the entries really there, whatever an older file
    // said; readers rely on the entries, not the count.
    BYTE count[2];
    CBuffer::Pack16(count, WORD(entries.size()));
    Bytes data(count, 2), serialized;
    // The packed entries are bounded at 0xFFFF - 2 bytes, leaving room for the two count bytes
    // within PutRecordLocked's 0xFFFF limit.
    if (!zavo::PackRecords(entries, serialized, 0xFFFF - 2)) return kShort;
    data += serialized;
    if (!PutRecordLocked(kPreferencesRecord, data)) return kShort;
    return WriteLocked();
}
