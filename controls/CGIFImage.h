// A GIF picture shown in a window: the current frame drawn with its
// transparency, and the frames stepped by a timer of the picture's own.
//
// Decoded files live in a process-wide cache keyed by path (exact,
// case-sensitive) for the rest of the process, so each file is read and
// decoded once however many pictures show it. The cache is shared by the
// window thread and the smiley preload thread, so it is locked; so is each
// decoded file's lazy creation of its frame bitmaps.
#pragma once

#include <map>
#include <memory>

#include "core/CString.h"
#include "platform/Win32.h"

class CGIFImage {
public:
    struct Data;  // one decoded file, owned by the cache

    CGIFImage();
    // Loads the same path again, so it shares the cached file; it animates
    // with a timer of its own once shown.
    CGIFImage(const CGIFImage& other);
    // Takes the other's picture, frame and position, but neither its timer
    // nor its shown state: this image is shown (and animated) on its own.
    CGIFImage& operator=(const CGIFImage& other);
    virtual ~CGIFImage();

    // 1 when the image now has data; 0 when the file cannot be read or is no
    // GIF this reader accepts (the image then has none).
    int Load(const WCHAR* path);
    // Draws the current frame at the image's position when its rectangle
    // meets `clip`.
    virtual void Draw(HDC dc, HWND window, RECT& clip);
    // Makes the device bitmaps of every frame now and drops their pixels.
    void FullRender();
    SIZE GetSize();
    void SetPos(int x, int y);
    // The first call that finds data remembers the window and the position,
    // repaints the image there and starts its animation when it has two or
    // more frames. Later calls do nothing.
    void Show(HWND window, int x, int y);

    // Read access for the controls and the tests.
    const CString& GetPath() const { return m_path; }
    int GetFrameCount() const;
    int GetCurrentFrame() const { return m_currentFrame; }
    bool IsAnimating() const { return m_timer != 0; }
    // The delay after frame `index`, in milliseconds, as the animation uses
    // it (a file's 0 or 1 hundredths become 100 ms).
    UINT GetFrameDelay(int index) const;
    // The composited pixels of frame `index` (0x00BBGGRR) and the colour
    // drawing leaves out (0xFFFFFFFF when the frame is opaque); false
    // without such a frame.
    bool GetFramePixels(int index, const COLORREF*& pixels, COLORREF& key) const;

    // How many files the cache holds and how many times a file was read
    // (tests use these to see that a path is read once).
    static int GetCachedCount();
    static int GetFileReadCount();

protected:
    unsigned long GetActualTransparentColor(int index);
    void StartTimer();
    static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

    CString m_path;
    std::shared_ptr<Data> m_data;
    int m_currentFrame = 0;
    HWND m_window = nullptr;
    int m_shown = 0;
    int m_x = 0;
    int m_y = 0;
    UINT_PTR m_timer = 0;
};
