// The smiley table: the text codes the chat turns into pictures, in the
// order they are tried, and the picture file of each. Built once from the
// smiley option: animated pictures, still pictures (a shorter set), or none
// (codes stay text).
//
// Building a non-empty table starts a background preload that decodes and
// renders every picture once, so the first chat opens without a pause. The
// picture cache is locked, so the preload and the window thread may load
// the same file at once; the preload stops early when the table goes.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "app/CSettings.h"
#include "controls/CItems.h"
#include "core/CString.h"

class CGIFItem;

class CSmileyTable {
public:
    struct Row {
        CString code;
        CString path;  // full platform path of the picture
    };

    CSmileyTable() = default;
    ~CSmileyTable();
    CSmileyTable(const CSmileyTable&) = delete;
    CSmileyTable& operator=(const CSmileyTable&) = delete;

    // Fills the table for `mode` with pictures from `programFolder`
    // (a platform path ending in '\'): "Smilies\Animated\" or
    // "Smilies\Static\". Text-only leaves it empty. May run while other
    // threads parse (a preference change while messages arrive).
    void Build(CSettings::SmileyMode mode, const CString& programFolder);
    std::vector<Row> GetRows() const;
    bool IsEmpty() const;

    // The still picture standing for `code` whatever the mode (empty when
    // the still set has none): used for pictures past the animation limit.
    CString GetStillPath(const CString& code) const;

    // Turns a message into inline items: at each position the first row
    // whose code matches becomes a picture; a code whose picture does not
    // load, and any other character, stays a character; carriage returns
    // are left out. `pictures` (if given) is raised by the pictures made.
    CItems Parse(const CString& text, int* pictures = nullptr) const;

    // Starts the background preload (once; nothing for an empty table).
    void StartPreload();
    // Stops the preload and waits for its thread; true when it finished
    // every row before being stopped.
    bool StopPreload();
    // Rows loaded by the preload so far.
    int GetPreloaded() const { return m_preloaded.load(); }

private:
    static DWORD PreloadThread(void* self);

    mutable std::mutex m_lock;  // guards the rows and the still folder
    std::vector<Row> m_rows;
    CString m_stillFolder;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_preloaded{0};
};
