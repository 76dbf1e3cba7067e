/*
 * Turns chat text into picture and character items using a table of smiley codes built for the
 * chosen smiley mode, and preloads the table's pictures on a background thread. Build stops any
 * preload before refilling the rows under the lock; Parse, GetRows, IsEmpty and GetStillPath take
 * the same lock, so a rebuild may run while messages are parsed. StartPreload has to follow Build
 * to warm the picture cache; StopPreload, also run by the destructor, waits for the thread and
 * reports whether every row was visited.
 */
#include "app/CSmileyTable.h"

#include "controls/CCharItem.h"
#include "controls/CGIFItem.h"
#include "controls/CGIFImage.h"

namespace {

// One entry of the fixed code list; the file names are looked up inside the Smilies subfolder that
// matches the mode.
struct Smiley {
    const WCHAR* code;
    const WCHAR* animated;
    const WCHAR* still;  // null: no still picture
};

// Tried in this order: a longer code that begins with a shorter one's
// character ("O:-)" before ":-)") comes first.
const Smiley kSmilies[] = {
    {u"O:-)", u"aa.gif", u"aa_.gif"},        {u":-)", u"ab.gif", u"ab_.gif"},
    {u":-(", u"ac.gif", u"ac_.gif"},         {u";-)", u"ad.gif", u"ad_.gif"},
    {u":-P", u"ae.gif", u"ae_.gif"},         {u"8-)", u"af.gif", u"af_.gif"},
    {u":-D", u"ag.gif", u"ag_.gif"},         {u":-[", u"ah.gif", u"ah_.gif"},
    {u"=-O", u"ai.gif", u"ai_.gif"},         {u":-*", u"aj.gif", u"aj_.gif"},
    {u":'(", u"ak.gif", u"ak_.gif"},         {u":-X", u"al.gif", u"al_.gif"},
    {u">:o", u"am.gif", u"am_.gif"},         {u":-|", u"an.gif", u"an_.gif"},
    {u":-\\", u"ao.gif", u"ao_.gif"},        {u"*JOKINGLY*", u"ap.gif", u"ap_.gif"},
    {u"]:->", u"aq.gif", u"aq_.gif"},        {u"[:-}", u"ar.gif", u"ar_.gif"},
    {u"*KISSED*", u"as.gif", u"as_.gif"},    {u":-!", u"at.gif", u"at_.gif"},
    {u"*TIRED*", u"au.gif", u"au_.gif"},     {u"*STOP*", u"av.gif", u"av_.gif"},
    {u"*KISSING*", u"aw.gif", u"aw_.gif"},   {u"@}->--", u"ax.gif", u"ax_.gif"},
    {u"*THUMBS UP*", u"ay.gif", u"ay_.gif"}, {u"*DRINK*", u"az.gif", u"ba_.gif"},
    {u"*IN LOVE*", u"ba.gif", u"bb_.gif"},   {u"@=", u"bb.gif", u"bc_.gif"},
    {u"*HELP*", u"bc.gif", nullptr},         {u"\\m/", u"bd.gif", nullptr},
    {u"%)", u"be.gif", nullptr},             {u"*OK*", u"bf.gif", nullptr},
    {u"*SUP*", u"bg.gif", nullptr},          {u"*SORRY*", u"bh.gif", nullptr},
    {u"*BRAVO*", u"bi.gif", nullptr},
};

// True when `text` begins with every unit of `code`, so an empty code matches anywhere; a shorter
// text fails at its terminating zero, which differs from any code unit.
bool StartsWith(const WCHAR* text, const CString& code) {
    const WCHAR* c = code;
    for (int i = 0; c[i]; ++i)
        if (text[i] != c[i]) return false;  // also stops at the text's end
    return true;
}

}  // namespace

CSmileyTable::~CSmileyTable() { StopPreload(); }

void CSmileyTable::Build(CSettings::SmileyMode mode, const CString& programFolder) {
    // The preload thread reads the rows, so it is stopped before they are cleared; this happens
    // before the lock is taken because StopPreload itself calls GetRows, which takes the same
    // lock.
    StopPreload();
    std::lock_guard<std::mutex> guard(m_lock);
    m_rows.clear();
    // Set in every mode, text-only included, so GetStillPath can name a still picture even when
    // the table is empty or animated.
    m_stillFolder = programFolder + CString(u"Smilies\\Static\\");
    if (mode == CSettings::SmileyMode::TextOnly) return;
    bool still = mode == CSettings::SmileyMode::Still;
    CString folder = programFolder + CString(still ? u"Smilies\\Static\\" : u"Smilies\\Animated\\");
    for (const Smiley& smiley : kSmilies) {
        // Still mode skips codes without a still file, so its table is shorter than the animated
        // one.
        if (still && !smiley.still) continue;
        m_rows.push_back(Row{CString(smiley.code), folder + CString(still ? smiley.still : smiley.animated)});
    }
}

std::vector<CSmileyTable::Row> CSmileyTable::GetRows() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rows;
}

bool CSmileyTable::IsEmpty() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_rows.empty();
}

CString CSmileyTable::GetStillPath(const CString& code) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Searches the fixed list, not the rows, so the answer does not depend on the current mode.
    for (const Smiley& smiley : kSmilies)
        if (CString(smiley.code) == code) return smiley.still ? m_stillFolder + CString(smiley.still) : CString();
    return CString();
}

CItems CSmileyTable::Parse(const CString& text, int* pictures) const {
    std::lock_guard<std::mutex> guard(m_lock);
    CItems items;
    const WCHAR* units = text;
    // At each position the rows are tried in table order and the first match wins; for "O:-))" the
    // first row consumes four units, then the final ')' becomes a character item.
    for (int i = 0; units[i];) {
        const Row* match = nullptr;
        for (const Row& row : m_rows)
            if (StartsWith(units + i, row.code)) {
                match = &row;
                break;
            }
        if (match) {
            auto* picture = new CGIFItem();
            picture->SetText(match->code);
            // The item keeps the code as its text; only a successful load advances the scan past
            // the whole code.
            if (picture->Load(match->path)) {
                items.push_back(picture);
                if (pictures) ++*pictures;
                i += match->code.GetLength();
                continue;
            }
            // The code's first character stays text; a shorter code may
            // still match at the next one.
            delete picture;
        }
        // Carriage returns (13) are dropped; every other unit, a line feed included, becomes its
        // own character item.
        if (units[i] != 13) items.push_back(new CCharItem(units[i]));
        ++i;
    }
    items.JoinSurrogates();
    return items;
}

void CSmileyTable::StartPreload() {
    // Does nothing while a thread handle is held, even for a thread that has finished, until
    // StopPreload closes it; an empty table starts no thread.
    if (m_thread || IsEmpty()) return;
    m_stop = false;
    m_preloaded = 0;
    m_thread = CreateThread(nullptr, 0, &CSmileyTable::PreloadThread, this, 0, nullptr);
}

bool CSmileyTable::StopPreload() {
    if (!m_thread) return false;
    // The thread checks the flag before each row, so at most the row in progress finishes before
    // it exits.
    m_stop = true;
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    // Compared with the current rows: a table of 30 rows stopped after 12 gives false.
    return m_preloaded.load() == int(GetRows().size());
}

DWORD CSmileyTable::PreloadThread(void* self) {
    auto* table = static_cast<CSmileyTable*>(self);
    // Build stops this thread before it changes the rows; a copy keeps the
    // lock free for the window thread meanwhile.
    for (const Row& row : table->GetRows()) {
        if (table->m_stop) break;
        {
            // Decoded into the shared cache and rendered; the image itself
            // is let go, the cache keeps the file for the chat.
            CGIFImage picture;
            if (picture.Load(row.path)) picture.FullRender();
        }
        // Counted even when the file fails to load, so the count means rows visited, not pictures
        // decoded.
        ++table->m_preloaded;
        // Yields between rows so the window thread gets processor time while the preload runs.
        Sleep(10);
    }
    return 0;
}
