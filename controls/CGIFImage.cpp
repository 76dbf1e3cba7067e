/*
 * Loads GIF files into a process-wide cache of decoded frames keyed by path, draws an image's
 * current frame without its transparent colour, and steps images of two or more frames with
 * window-less timers. Load asks the cache first; only on a miss does it read the whole file,
 * decode it and add it, keeping whichever record reached the cache first. Each Data builds its
 * frames' device bitmaps on demand under its own lock, so Draw and FullRender may run on different
 * threads. Show starts the timer. Each tick looks the image up by timer id in a locked map,
 * advances the frame, repaints the image's rectangle and arms a new one-shot timer with the next
 * frame's delay.
 */
#include "controls/CGIFImage.h"

#include <atomic>
#include <vector>

#include "controls/GifDecoder.h"

// One decoded file. The frames never change after decoding; their device
// bitmaps are made on first use by whichever thread draws or renders first,
// under the record's own lock.
struct CGIFImage::Data {
    gif::Picture picture;
    CRITICAL_SECTION lock;
    // One slot per frame, null until that frame's bitmap is made. It is sized on the first Bitmap
    // call, because the picture is filled in after construction.
    std::vector<HBITMAP> bitmaps;

    Data() { InitializeCriticalSection(&lock); }
    ~Data() {
        for (HBITMAP bitmap : bitmaps)
            if (bitmap) DeleteObject(bitmap);
        DeleteCriticalSection(&lock);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // Returns frame index's device bitmap, making it on the first request; later calls return the
    // same handle, which Data owns and deletes. index must be below the frame count. A failed
    // creation stores null, so the next call tries again.
    HBITMAP Bitmap(size_t index) {
        EnterCriticalSection(&lock);
        if (bitmaps.size() < picture.frames.size()) bitmaps.resize(picture.frames.size(), nullptr);
        HBITMAP bitmap = bitmaps[index];
        if (!bitmap) {
            const std::vector<COLORREF>& pixels = picture.frames[index].pixels;
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = picture.width;
            // A negative height makes the section top-down, so the frame's pixels can be copied in
            // their own order.
            info.bmiHeader.biHeight = -picture.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (bitmap && bits) {
                // The section holds 0x00RRGGBB; the frames hold 0x00BBGGRR.
                auto* out = static_cast<DWORD*>(bits);
                for (size_t i = 0; i < pixels.size(); ++i) {
                    COLORREF c = pixels[i];
                    // Red and blue trade places and green stays, so 0x00332211 becomes 0x00112233.
                    out[i] = (c & 0x00FF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
                }
            }
            bitmaps[index] = bitmap;
        }
        LeaveCriticalSection(&lock);
        return bitmap;
    }
};

namespace {

// The largest file the reader takes into memory.
constexpr DWORD kMaxFileBytes = 16u * 1024 * 1024;

// Counts the files opened for reading, for GetFileReadCount. It is atomic because loads may run on
// more than one thread.
std::atomic<int> s_fileReads{0};

// Path -> decoded file, for the life of the process. Never destroyed: frame
// bitmaps must not outlive the window system at exit.
class CGIFDataArray {
public:
    CGIFDataArray() { InitializeCriticalSection(&m_lock); }

    // The shared_ptr copy is taken under the lock, so the record stays alive for the caller.
    std::shared_ptr<CGIFImage::Data> Find(const CString& path) {
        EnterCriticalSection(&m_lock);
        auto found = m_entries.find(path);
        std::shared_ptr<CGIFImage::Data> data = found == m_entries.end() ? nullptr : found->second;
        LeaveCriticalSection(&m_lock);
        return data;
    }
    // Keeps the first record added for a path: when two threads decode the
    // same file at once, both end up sharing the one that got in first.
    std::shared_ptr<CGIFImage::Data> Add(const CString& path, std::shared_ptr<CGIFImage::Data> data) {
        EnterCriticalSection(&m_lock);
        // emplace leaves the map unchanged when the path is already present, and it still points
        // at the existing record, which is the one returned.
        auto inserted = m_entries.emplace(path, std::move(data));
        std::shared_ptr<CGIFImage::Data> kept = inserted.first->second;
        LeaveCriticalSection(&m_lock);
        return kept;
    }
    int Count() {
        EnterCriticalSection(&m_lock);
        int count = int(m_entries.size());
        LeaveCriticalSection(&m_lock);
        return count;
    }

private:
    CRITICAL_SECTION m_lock;
    std::map<CString, std::shared_ptr<CGIFImage::Data>> m_entries;
};

CGIFDataArray& Cache() {
    // Made on first use and never freed, so no static destructor runs at exit.
    static CGIFDataArray* cache = new CGIFDataArray;
    return *cache;
}

// Timer id -> the image it steps. The destructor and the timer callback
// both change it.
struct TimerMap {
    // Guards images. StartTimer, OnTimer, the destructor and assignment all take it.
    CRITICAL_SECTION lock;
    std::map<UINT_PTR, CGIFImage*> images;
    TimerMap() { InitializeCriticalSection(&lock); }
};

TimerMap& Timers() {
    static TimerMap* timers = new TimerMap;
    return *timers;
}

// Reads the whole file into bytes. It returns false when the file cannot be opened, its size is
// unknown, it exceeds kMaxFileBytes or fewer bytes arrive than its size. A zero-byte file succeeds
// with empty bytes.
bool ReadWholeFile(const WCHAR* path, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Counted as soon as the file opens, even if reading then fails.
    ++s_fileReads;
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(size);
        DWORD read = 0;
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

CGIFImage::CGIFImage() = default;

// The copy gets m_data from the cache through Load, not from other. Its timer, shown flag and
// window stay at their defaults.
CGIFImage::CGIFImage(const CGIFImage& other) {
    if (other.m_path.GetLength() > 0) Load(other.m_path);
    m_x = other.m_x;
    m_y = other.m_y;
}

CGIFImage& CGIFImage::operator=(const CGIFImage& other) {
    if (this == &other) return *this;
    // Detaches this image from its pending timer; the timer itself ends on its next tick when it
    // finds no entry.
    if (m_timer) {
        TimerMap& timers = Timers();
        EnterCriticalSection(&timers.lock);
        timers.images.erase(m_timer);
        LeaveCriticalSection(&timers.lock);
        m_timer = 0;
    }
    m_path = other.m_path;
    m_data = other.m_data;
    m_currentFrame = other.m_currentFrame;
    m_window = other.m_window;
    m_x = other.m_x;
    m_y = other.m_y;
    // Cleared so that a later Show on this image repaints it and starts its own timer.
    m_shown = 0;
    return *this;
}

CGIFImage::~CGIFImage() {
    if (!m_timer) return;
    // The timer itself is killed when it next fires and finds no image.
    TimerMap& timers = Timers();
    EnterCriticalSection(&timers.lock);
    timers.images.erase(m_timer);
    LeaveCriticalSection(&timers.lock);
}

// The earlier picture is dropped first, so a failed load leaves the image with no data.
int CGIFImage::Load(const WCHAR* path) {
    m_data.reset();
    m_currentFrame = 0;
    CString key(path);
    // A hit costs no file read, which GetFileReadCount lets tests check.
    if (auto cached = Cache().Find(key)) {
        m_data = cached;
        m_path = key;
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(key, bytes)) return 0;
    m_path = key;
    auto data = std::make_shared<Data>();
    if (gif::Decode(bytes.data(), bytes.size(), data->picture) != gif::Result::Ok) return 0;
    // When another thread added the same path in the meantime, this decode is dropped and the
    // shared record is used.
    m_data = Cache().Add(key, std::move(data));
    return 1;
}

int CGIFImage::GetFrameCount() const {
    return m_data ? int(m_data->picture.frames.size()) : 0;
}

UINT CGIFImage::GetFrameDelay(int index) const {
    if (index < 0 || index >= GetFrameCount()) return 0;
    const gif::Frame& frame = m_data->picture.frames[size_t(index)];
    // A control delay of 5 hundredths gives 50 ms. A frame without a control block counts as 0 and
    // gets 100 ms.
    UINT delay = frame.hasControl ? frame.control.delay : 0;
    // Files made for the web often say 0 or 1 and mean "the usual speed";
    // taken literally they would spin the processor.
    return delay <= 1 ? 100 : delay * 10;
}

bool CGIFImage::GetFramePixels(int index, const COLORREF*& pixels, COLORREF& key) const {
    if (index < 0 || index >= GetFrameCount()) return false;
    const gif::Frame& frame = m_data->picture.frames[size_t(index)];
    pixels = frame.pixels.data();
    // A key with its top byte set lies outside the 0x00BBGGRR range of the frames' pixels, so it
    // marks the frame as opaque.
    key = frame.hasControl && frame.control.transparent ? frame.control.key : 0xFFFFFFFFu;
    return true;
}

int CGIFImage::GetCachedCount() {
    return Cache().Count();
}

int CGIFImage::GetFileReadCount() {
    return s_fileReads;
}

unsigned long CGIFImage::GetActualTransparentColor(int index) {
    return m_data ? gif::TransparentKey(m_data->picture.global, index) : 0;
}

void CGIFImage::Draw(HDC dc, HWND, RECT& clip) {
    if (!m_data || m_data->picture.frames.empty()) return;
    const gif::Picture& picture = m_data->picture;
    // Nothing is drawn when the image's rectangle lies wholly outside clip; merely touching an
    // edge counts as outside.
    if (m_x >= clip.right || m_y >= clip.bottom || m_x + picture.width <= clip.left ||
        m_y + picture.height <= clip.top)
        return;
    // Frame 0 is used whenever m_currentFrame is out of range.
    int index = m_currentFrame < int(picture.frames.size()) ? m_currentFrame : 0;
    HBITMAP bitmap = m_data->Bitmap(size_t(index));
    if (!bitmap) return;
    const gif::Frame& frame = picture.frames[size_t(index)];
    COLORREF key = frame.hasControl && frame.control.transparent ? frame.control.key : 0xFFFFFFFFu;
    // Copies the frame at full size and leaves out pixels of the key colour.
    TransparentImage(dc, m_x, m_y, picture.width, picture.height, bitmap, 0, 0, picture.width, picture.height, key);
}

void CGIFImage::FullRender() {
    if (!m_data) return;
    // Makes every frame's bitmap ahead of drawing, so later ticks only look them up.
    for (size_t i = 0; i < m_data->picture.frames.size(); ++i) m_data->Bitmap(i);
}

SIZE CGIFImage::GetSize() {
    if (!m_data) return SIZE{0, 0};
    return SIZE{m_data->picture.width, m_data->picture.height};
}

void CGIFImage::SetPos(int x, int y) {
    m_x = x;
    m_y = y;
}

void CGIFImage::Show(HWND window, int x, int y) {
    // m_shown is set only once data exists, so a Show before Load only records the window and
    // position, and a later call can still start the image.
    if (m_shown) return;
    m_window = window;
    m_x = x;
    m_y = y;
    if (!m_data) return;
    int frames = GetFrameCount();
    // Repaints only the image's own rectangle, and at once, so the first frame appears without
    // waiting for the next paint.
    if (frames >= 1 && window) {
        SIZE size = GetSize();
        RECT own{x, y, x + size.cx, y + size.cy};
        InvalidateRect(window, &own, FALSE);
        UpdateWindow(window);
    }
    if (frames >= 2) StartTimer();
    m_shown = 1;
}

void CGIFImage::StartTimer() {
    // With no window, SetTimer makes a new id on each call and calls OnTimer on expiry. If it
    // fails (id 0), the image stays on its current frame.
    UINT_PTR id = SetTimer(nullptr, 0, GetFrameDelay(m_currentFrame), OnTimer);
    if (!id) return;
    TimerMap& timers = Timers();
    EnterCriticalSection(&timers.lock);
    m_timer = id;
    // m_timer is written under the map's lock because OnTimer clears it under the same lock.
    timers.images[id] = this;
    LeaveCriticalSection(&timers.lock);
}

void CALLBACK CGIFImage::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // Each timer fires once: it is killed on arrival and re-armed after the step, so every frame
    // can have its own delay.
    KillTimer(nullptr, id);
    TimerMap& timers = Timers();
    EnterCriticalSection(&timers.lock);
    auto found = timers.images.find(id);
    CGIFImage* image = found == timers.images.end() ? nullptr : found->second;
    if (image) {
        // The entry and m_timer are cleared before the step; StartTimer below registers the new
        // id.
        timers.images.erase(found);
        image->m_timer = 0;
    }
    LeaveCriticalSection(&timers.lock);
    if (!image) return;

    int frames = image->GetFrameCount();
    if (frames < 2) return;
    // Wraps around: with 3 frames the sequence is 0, 1, 2, 0.
    image->m_currentFrame = (image->m_currentFrame + 1) % frames;
    if (image->m_window) {
        SIZE size = image->GetSize();
        RECT own{image->m_x, image->m_y, image->m_x + size.cx, image->m_y + size.cy};
        InvalidateRect(image->m_window, &own, FALSE);
        UpdateWindow(image->m_window);
    }
    image->StartTimer();
}
