// The SDL2 backend: the screen in a desktop window, scaled by ZAVO_SCALE;
// the mouse is the stylus (the right button or a long press is a
// tap-and-hold), the keyboard the device keys (arrows, Enter = action,
// F1/F2 = soft keys, Escape = back). Closing the window closes the program
// (WM_CLOSE to its main window).
#include <SDL.h>

#include <cstdlib>
#include <mutex>

#include "platform/runtime/CodePage.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/backends/Backend.h"
#include "platform/ui/shell/Screen.h"
#include "platform/ui/shell/ScreenConfig.h"
#include "platform/ui/shell/ShellChrome.h"
#include "platform/ui/wm/WindowManager.h"
#include "platform/ui/wm/MessageQueue.h"

namespace platform::ui {

namespace {

// Reads ZAVO_SCALE as a whole number from 1 to 8. Unset, non-numeric (atoi gives 0) and
// out-of-range values all give 2; for example, "12" gives 2.
int ScaleFromEnvironment() {
    const char* value = std::getenv("ZAVO_SCALE");
    int scale = value ? std::atoi(value) : 2;
    return scale >= 1 && scale <= 8 ? scale : 2;
}

// Maps SDL keycodes to virtual keys. Letters become uppercase ASCII, so SDLK_c gives 'C', and
// digits become '0' to '9'. Any other key gives 0, which Pump drops.
UINT VirtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_F1: return VK_F1;
    case SDLK_F2: return VK_F2;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    default:
        if (key >= SDLK_a && key <= SDLK_z) return UINT('A' + (key - SDLK_a));
        if (key >= SDLK_0 && key <= SDLK_9) return UINT('0' + (key - SDLK_0));
        if (key == SDLK_SPACE) return VK_SPACE;
        return 0;
    }
}

class SdlBackend : public Backend {
public:
    // Each failing step returns false and leaves the members made so far for the destructor to
    // free. Audio is started separately, and its result is not checked. The window is the device
    // screen multiplied by scale_ in each direction.
    bool Open() {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        // The sound service plays through the audio device later; a
        // machine without one still shows the screen.
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        const ScreenConfig& screen = Screen();
        scale_ = ScaleFromEnvironment();
        window_ = SDL_CreateWindow("Zavo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.width * scale_,
                                   screen.height * scale_, 0);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return false;
        // Scale quality "0" asks for nearest-pixel scaling. It is set before the texture is made,
        // so each device pixel shows as a sharp scale_ by scale_ block, which ReadBack relies on.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                     screen.height);
        SDL_StartTextInput();
        // The creating thread owns SDL: Pump, Idle and ReadBack do nothing on any other thread.
        owner_ = GetCurrentThreadId();
        return texture_ != nullptr;
    }

    // Frees in reverse order of creation; null members are skipped, so a partly opened backend is
    // freed correctly.
    ~SdlBackend() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }

    DeviceBackend Kind() const override { return DeviceBackend::Sdl; }
    bool RealTime() const override { return true; }

    // Drains every pending SDL event. `any` is set for every event polled, including ones that
    // push no input, such as window events.
    bool Pump() override {
        if (GetCurrentThreadId() != owner_) return false;
        bool any = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            any = true;
            switch (event.type) {
            case SDL_MOUSEBUTTONDOWN:
                // Window coordinates are divided by the scale to give device pixels: at scale 2, x
                // 101 becomes 50.
                PushInput(RawInput{InputKind::StylusDown, event.button.x / scale_, event.button.y / scale_, 0});
                // The right button follows its down with a Hold at once, so tap-and-hold needs no
                // waiting.
                if (event.button.button == SDL_BUTTON_RIGHT)
                    PushInput(RawInput{InputKind::Hold, event.button.x / scale_, event.button.y / scale_, 0});
                break;
            case SDL_MOUSEBUTTONUP:
                PushInput(RawInput{InputKind::StylusUp, event.button.x / scale_, event.button.y / scale_, 0});
                break;
            case SDL_MOUSEMOTION:
                // motion.state is the mask of pressed buttons, so a hovering mouse sends no stylus
                // moves.
                if (event.motion.state)
                    PushInput(RawInput{InputKind::StylusMove, event.motion.x / scale_, event.motion.y / scale_, 0});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (UINT key = VirtualKey(event.key.keysym.sym))
                    PushInput(RawInput{event.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp, 0, 0, key});
                break;
            case SDL_TEXTINPUT: {
                // Typed text arrives as UTF-8; each code unit becomes a WM_CHAR.
                std::u16string text;
                const unsigned char* p = reinterpret_cast<const unsigned char*>(event.text.text);
                while (*p) {
                    char32_t code = *p++;
                    // The lead byte gives the count of continuation bytes, and masking keeps its
                    // payload bits. For "é" (C3 A9): code 0xC3, extra 1, code & 0x1F gives 0x03,
                    // and (0x03 << 6) | 0x29 gives 0xE9.
                    int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
                    if (extra) code &= 0x3F >> extra;
                    // The loop stops at any byte that is not a continuation byte, so a cut-short
                    // sequence does not swallow the next character.
                    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = (code << 6) | (*p++ & 0x3F);
                    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is
                    // 0xF600, giving D83D (0xF600 >> 10 = 0x3D) and DE00 (low 10 bits 0x200).
                    if (code >= 0x10000) {
                        text.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
                        text.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
                    } else {
                        text.push_back(char16_t(code));
                    }
                }
                for (char16_t unit : text) PushInput(RawInput{InputKind::Character, 0, 0, unit});
                break;
            }
            case SDL_QUIT: CloseProgram(); break;
            // Any window event, such as the window being exposed again, marks the screen changed
            // so the next Idle redraws it.
            case SDL_WINDOWEVENT: ScreenChanged(); break;
            default: break;
            }
        }
        return any;
    }

    // Works only on the owner thread and only when TakeScreenChanged reports a change. The alpha
    // byte is set because the texture is ARGB8888, and the row pitch is width * 4 bytes.
    // RenderCopy with null rectangles stretches the texture over the whole window.
    void Idle() override {
        if (GetCurrentThreadId() != owner_ || !TakeScreenChanged()) return;
        Surface screen;
        ComposeScreen(screen);
        std::vector<uint32_t> pixels(screen.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = screen.pixels[i] | 0xFF000000u;
        SDL_UpdateTexture(texture_, nullptr, pixels.data(), screen.width * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    bool ReadBack(Surface& screen) override {
        if (GetCurrentThreadId() != owner_) return false;
        // Marks the screen changed so Idle redraws it now, and what is read matches the current
        // screen.
        ScreenChanged();
        Idle();
        const ScreenConfig& config = Screen();
        std::vector<uint32_t> shown(size_t(config.width) * scale_ * config.height * scale_);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), config.width * scale_ * 4) != 0)
            return false;
        // One pixel of each scaled block is the device pixel.
        screen.Resize(config.width, config.height, 0);
        // Takes the top-left pixel of each scaled block and drops its alpha byte. At scale 2,
        // device pixel (3, 1) is window row 2, column 6.
        for (int y = 0; y < config.height; ++y)
            for (int x = 0; x < config.width; ++x)
                screen.Row(y)[x] = shown[size_t(y) * scale_ * config.width * scale_ + size_t(x) * scale_] & 0xFFFFFFu;
        return true;
    }

    bool WriteHostClipboard(const std::u16string& text) override {
        // With length -1 the count includes the terminator, so utf8 holds it inside its size, and
        // c_str still ends there.
        int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0) return false;
        std::string utf8(size_t(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
        return SDL_SetClipboardText(utf8.c_str()) == 0;
    }

    bool ReadHostClipboard(std::u16string& text) override {
        if (!SDL_HasClipboardText()) return false;
        char* utf8 = SDL_GetClipboardText();
        if (!utf8) return false;
        // The unit count includes the terminator; the resize afterwards drops it. The buffer came
        // from SDL, so SDL_free releases it on every path.
        int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
        bool ok = units > 0;
        if (ok) {
            text.assign(size_t(units), u'\0');
            MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), units);
            text.resize(size_t(units - 1));
        }
        SDL_free(utf8);
        return ok;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int scale_ = 2;
    DWORD owner_ = 0;
};

}  // namespace

// Gives null when any step of Open fails; the partly opened backend is destroyed here, which frees
// whatever it created.
std::unique_ptr<Backend> MakeSdlBackend() {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Open()) return nullptr;
    return backend;
}

}  // namespace platform::ui
