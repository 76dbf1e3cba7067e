// Invalidation and painting, window device contexts, the non-client parts
// (border and scroll bar) and the scroll bar interface.
#include <algorithm>

#include "platform/ui/gdi/GdiObjects.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/wm/MessageQueue.h"
#include "platform/ui/wm/Caret.h"
#include "platform/ui/wm/WindowManager.h"

using namespace platform::ui;

namespace {

// Adds `area` (client coordinates of `window`) to the window's update
// area and to those of the children it overlaps. With the lock held.
void AddUpdate(Window* window, const RECT& area, bool erase) {
    RECT visible;
    // Clipped to the client rectangle first, so an area outside it adds nothing, and children it
    // misses are never visited.
    if (!IntersectRects(visible, area, ClientRectOf(*window))) return;
    // The update area is one rectangle, the union of every invalidation so far, kept until
    // BeginPaint or ValidateRect clears it.
    window->update = UnionRects(window->update, visible);
    // Erasing is sticky: once any invalidation asks for it, it stays requested until the area is
    // cleared.
    window->erase = window->erase || erase;
    for (HWND handle : window->children) {
        Window* child = Locked(handle);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        int border = BorderWidth(*child);
        // Moved into the child's client coordinates: for a child at (20,30) with a 1-pixel border,
        // the parent point (25,35) becomes (4,4).
        AddUpdate(child, OffsetRectBy(visible, -child->rect.left - border, -child->rect.top - border), erase);
    }
    // Wakes the owning thread so that a waiting NextMessage looks for WM_PAINT; the queue lock is
    // taken inside the window-manager lock.
    if (window->queue) {
        std::lock_guard<std::mutex> guard(window->queue->lock);
        window->queue->Wake();
    }
}

void DrawScrollBar(Surface& surface, Window* window) {
    int width = ScrollBarWidth(*window);
    // A window without WS_VSCROLL has a width of 0 and draws no bar.
    if (!width) return;
    POINT origin = ClientOriginOnSurface(window);
    RECT client = ClientRectOf(*window);
    RECT clip = VisibleClientOnSurface(window);
    // The scroll bar lies just right of the client area; clip to the
    // window's part of the surface without the client clip.
    if (IsShown(window)) {
        // The bar runs the full client height just right of the client area, and the bar itself
        // replaces the client clip.
        RECT bar{origin.x + client.right, origin.y, origin.x + client.right + width, origin.y + client.bottom};
        clip = bar;
        FillPixels(surface, clip, bar, PixelFromColour(GetSysColor(COLOR_SCROLLBAR)));
        uint32_t face = PixelFromColour(GetSysColor(COLOR_BTNFACE));
        uint32_t dark = PixelFromColour(GetSysColor(COLOR_BTNSHADOW));
        uint32_t arrow = PixelFromColour(GetSysColor(COLOR_BTNTEXT));
        // The up and down arrow boxes are squares of the bar's width at each end, each with a
        // one-pixel dark line along its bottom edge.
        RECT up{bar.left, bar.top, bar.right, bar.top + width}, down{bar.left, bar.bottom - width, bar.right, bar.bottom};
        for (const RECT& box : {up, down}) {
            FillPixels(surface, clip, box, face);
            FillPixels(surface, clip, RECT{box.left, box.bottom - 1, box.right, box.bottom}, dark);
        }
        // Small triangles in the arrow boxes.
        int cx = bar.left + width / 2;
        // Each row widens by one pixel on each side: with width 15 there are five rows, 1 to 9
        // pixels wide, starting 5 pixels into each box, pointing up in the top box and down in the
        // bottom one.
        for (int row = 0; row < width / 3; ++row) {
            FillPixels(surface, clip, RECT{cx - row, up.top + width / 3 + row, cx + row + 1, up.top + width / 3 + row + 1}, arrow);
            FillPixels(surface, clip, RECT{cx - row, down.bottom - width / 3 - row - 1, cx + row + 1, down.bottom - width / 3 - row}, arrow);
        }
        ScrollThumb thumb;
        // No thumb is drawn when ScrollThumbOf finds the range fits the page or the track too
        // short; its top is measured from the bottom of the up box.
        if (ScrollThumbOf(*window, thumb)) {
            RECT box{bar.left, bar.top + width + thumb.top, bar.right, bar.top + width + thumb.top + thumb.length};
            FillPixels(surface, clip, box, face);
            FillPixels(surface, clip, RECT{box.left, box.bottom - 1, box.right, box.bottom}, dark);
        }
    }
}

// Border and scroll bar, drawn by the window system. With the lock held
// (and the surface lock).
void DrawNonClient(Window* window) {
    Window* top = TopLevelOf(window);
    // Nothing is drawn for a window with no top-level surface, or one hidden by itself or an
    // ancestor.
    if (!top || !top->surface || !IsShown(window)) return;
    Surface& surface = *top->surface;
    int border = BorderWidth(*window);
    if (border) {
        POINT origin = ClientOriginOnSurface(window);
        // The frame is the whole window rectangle on the surface, found by stepping back one
        // border width from the client origin.
        RECT frame{origin.x - border, origin.y - border, origin.x - border + (window->rect.right - window->rect.left),
                   origin.y - border + (window->rect.bottom - window->rect.top)};
        RECT clip = frame;
        // A child's frame is clipped to its parent's visible client area; a top-level frame is
        // clipped only to itself.
        if (window->parent) {
            Window* parent = Locked(window->parent);
            clip = VisibleClientOnSurface(parent);
        }
        uint32_t black = 0;
        // Four one-pixel lines in pixel value 0: top, bottom, left and right.
        FillPixels(surface, clip, RECT{frame.left, frame.top, frame.right, frame.top + 1}, black);
        FillPixels(surface, clip, RECT{frame.left, frame.bottom - 1, frame.right, frame.bottom}, black);
        FillPixels(surface, clip, RECT{frame.left, frame.top, frame.left + 1, frame.bottom}, black);
        FillPixels(surface, clip, RECT{frame.right - 1, frame.top, frame.right, frame.bottom}, black);
    }
    DrawScrollBar(surface, window);
}

// A context on the window's client area, clipped to `area` (client
// coordinates) when given.
HDC WindowContext(HWND handle, const RECT* area) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return nullptr;
    Window* top = TopLevelOf(window);
    // Both origin and clip are in surface pixels, so `area` is shifted by the origin before
    // narrowing: client (0,0,10,10) with origin (5,5) becomes (5,5,15,15), then is cut to the
    // visible part.
    POINT origin = ClientOriginOnSurface(window);
    RECT limit = VisibleClientOnSurface(window);
    if (area) {
        RECT narrowed;
        IntersectRects(narrowed, limit, OffsetRectBy(*area, origin.x, origin.y));
        limit = narrowed;
    }
    // The context is given Wm().surfaceLock, the same lock DrawNonClient runs under.
    HDC dc = CreateSurfaceContext(top->surface, origin, limit, handle, &Wm().surfaceLock);
    if (window->font)
        if (auto context = LookupGdi<DeviceContext>(dc)) {
            context->font = window->font;
            // The context now refers to the window's font, so the font object's selections count
            // goes up by one.
            if (auto font = LookupGdiObject(window->font)) ++font->selections;
        }
    return dc;
}

}  // namespace

BOOL InvalidateRect(HWND handle, LPCRECT rect, BOOL erase) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return FALSE;
    // A null rect invalidates the whole client area.
    AddUpdate(window, rect ? *rect : ClientRectOf(*window), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND handle, LPCRECT rect) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return FALSE;
    // The update area is one rectangle; validating part of it keeps the
    // whole, which paints a little more than needed but never too little.
    if (!rect || (rect->left <= window->update.left && rect->top <= window->update.top &&
                  rect->right >= window->update.right && rect->bottom >= window->update.bottom)) {
        window->update = RECT{0, 0, 0, 0};
        window->erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL) {
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return FALSE;
    if (rect) *rect = window->update;
    // rect receives the update area even when it is empty; the return value tells whether any
    // painting is pending.
    return IsRectEmptyish(window->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND handle) {
    RECT update;
    // With nothing to paint, the result only tells whether the handle names a window.
    if (!GetUpdateRect(handle, &update, FALSE)) return IsWindow(handle);
    if (!IsWindowVisible(handle)) return TRUE;
    // Sent directly instead of queued. The ValidateRect after it empties the update area even if
    // the procedure never called BeginPaint.
    SendMessageW(handle, WM_PAINT, 0, 0);
    ValidateRect(handle, nullptr);
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    RECT update;
    bool erase;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return nullptr;
        // Reading and clearing happen in one locked step, so any invalidation made during painting
        // starts a fresh area for the next WM_PAINT.
        update = window->update;
        erase = window->erase;
        window->update = RECT{0, 0, 0, 0};
        window->erase = false;
        // The surface lock is taken inside the window-manager lock, the same nesting
        // RedrawScrollBar uses around DrawNonClient.
        std::lock_guard<std::mutex> surfaceGuard(Wm().surfaceLock);
        DrawNonClient(window);
    }
    CaretBeforePaint(handle);
    // The context is clipped to the update area taken above, so drawing cannot go beyond what was
    // invalidated.
    HDC dc = WindowContext(handle, &update);
    paint->hdc = dc;
    paint->rcPaint = update;
    // fErase tells the procedure that the background still needs erasing.
    if (erase) paint->fErase = SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // ReleaseDC deletes the context and then calls ScreenChanged.
    ReleaseDC(handle, paint->hdc);
    CaretAfterPaint(handle);
    return TRUE;
}

HDC GetDC(HWND handle) {
    // A null handle gives a context on the whole screen.
    if (!handle) return CreateScreenContext();
    return WindowContext(handle, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
    // A context that fails to delete gives 0 and skips ScreenChanged.
    if (!DeleteDC(dc)) return 0;
    ScreenChanged();
    return 1;
}

namespace {

int Clamp(const ScrollBar& bar, int position) {
    // The highest position keeps the last page in view: with minimum 0, maximum 99 and page 10,
    // positions are clamped to 0..90. A maximum below the minimum collapses to the minimum.
    int maximum = bar.maximum - std::max<int>(int(bar.page) - 1, 0);
    return std::max(bar.minimum, std::min(position, std::max(bar.minimum, maximum)));
}

void RedrawScrollBar(HWND handle) {
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return;
        std::lock_guard<std::mutex> surfaceGuard(Wm().surfaceLock);
        // Only the border and scroll bar are redrawn; the client area is left as it is.
        DrawNonClient(window);
    }
    ScreenChanged();
}

}  // namespace

int SetScrollInfo(HWND handle, int bar, const SCROLLINFO* info, BOOL redraw) {
    // Only the vertical bar is kept; any other bar gives 0.
    if (bar != SB_VERT || !info) return 0;
    int position;
    {
        std::lock_guard<std::mutex> guard(Wm().lock);
        Window* window = Locked(handle);
        if (!window) return 0;
        ScrollBar& state = window->vertical;
        if (info->fMask & SIF_RANGE) state.minimum = info->nMin, state.maximum = info->nMax;
        if (info->fMask & SIF_PAGE) state.page = info->nPage;
        if (info->fMask & SIF_POS) state.position = info->nPos;
        // Clamped even when only the range or page changed, so shrinking the range pulls the
        // position back inside it.
        state.position = Clamp(state, state.position);
        position = state.position;
    }
    if (redraw) RedrawScrollBar(handle);
    return position;
}

BOOL GetScrollInfo(HWND handle, int bar, LPSCROLLINFO info) {
    if (bar != SB_VERT || !info) return FALSE;
    std::lock_guard<std::mutex> guard(Wm().lock);
    Window* window = Locked(handle);
    if (!window) return FALSE;
    const ScrollBar& state = window->vertical;
    if (info->fMask & SIF_RANGE) info->nMin = state.minimum, info->nMax = state.maximum;
    if (info->fMask & SIF_PAGE) info->nPage = state.page;
    if (info->fMask & SIF_POS) info->nPos = state.position;
    // The track position is only read here, from the window's state.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state.track;
    return TRUE;
}

int SetScrollPos(HWND handle, int bar, int position, BOOL redraw) {
    SCROLLINFO before{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // The old position is read first, since it is the return value.
    GetScrollInfo(handle, bar, &before);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(handle, bar, &info, redraw);
    return before.nPos;
}

int GetScrollPos(HWND handle, int bar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(handle, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND handle, int bar, int minimum, int maximum, BOOL redraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    return SetScrollInfo(handle, bar, &info, redraw) >= 0 && IsWindow(handle);
}

BOOL GetScrollRange(HWND handle, int bar, int* minimum, int* maximum) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    // Null output pointers fail, but only after the window's values have been read.
    if (!GetScrollInfo(handle, bar, &info) || !minimum || !maximum) return FALSE;
    *minimum = info.nMin;
    *maximum = info.nMax;
    return TRUE;
}

namespace platform::ui {

bool ScrollThumbOf(const Window& window, ScrollThumb& thumb) {
    const ScrollBar& state = window.vertical;
    int width = ScrollBarWidth(window);
    // The thumb moves along the track between the two arrow boxes. With width 15, client height
    // 130, range 0..99, page 10 and position 45: track 100, length 10, travel 90, top 45.
    int range = state.maximum - state.minimum + 1;
    int track = int(ClientRectOf(window).bottom) - 2 * width;
    // No thumb without a bar, with a single position, with a track of 4 pixels or less, or when
    // one page covers the whole range.
    if (!width || range <= 1 || track <= 4 || int(state.page) >= range) return false;
    thumb.track = track;
    // A page of 0 makes the thumb as long as the bar is wide; it is never shorter than half the
    // bar width.
    thumb.length = std::max(width / 2, state.page ? int(int64_t(track) * state.page / range) : width);
    int travel = range - int(std::max<UINT>(state.page, 1));
    thumb.top = travel > 0 ? int(int64_t(track - thumb.length) * (state.position - state.minimum) / travel) : 0;
    return true;
}

// Turns a thumb top back into a position. With room 90 and travel 90, a top of 200 is clamped to
// 90 and gives position 90, the highest Clamp allows.
int ScrollPositionAt(const Window& window, const ScrollThumb& thumb, int top) {
    const ScrollBar& state = window.vertical;
    int range = state.maximum - state.minimum + 1;
    int travel = range - int(std::max<UINT>(state.page, 1));
    int room = thumb.track - thumb.length;
    if (room <= 0 || travel <= 0) return state.minimum;
    top = std::clamp(top, 0, room);
    // Rounded to the nearest position, so the thumb follows the stylus.
    return state.minimum + int((int64_t(top) * travel + room / 2) / room);
}

}  // namespace platform::ui
