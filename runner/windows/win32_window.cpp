/*
 * Wraps one top-level Win32 window that hosts a single child content window. Open registers the
 * window class on first use, creates the hidden frame scaled to the target monitor's DPI and
 * applies the dark or light title bar. WindowProc binds the object to its HWND on WM_NCCREATE and
 * forwards later messages to HandleMessage, which keeps the content sized to the client area and
 * focused. A module-wide count of Win32Window objects decides when Close unregisters the class.
 * Subclasses hook creation and destruction through OnWindowCreated and OnWindowDestroyed.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "resources/resource.h"
#include "vaylo/engine.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"VAYLO_RUNNER_WINDOW";

// Older SDK headers lack it; the value is fixed by Windows 10 20H1 and later.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

constexpr const wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";

// Touched only on the main thread, which owns every window of the program.
int g_live_windows = 0;

// Process-wide singleton, so the class is registered once however many windows are opened.
class WindowClassRegistration {
public:
    static WindowClassRegistration& Instance() {
        static WindowClassRegistration instance;
        return instance;
    }

    // Registers lazily. The procedure passed on the first call is the one the class keeps; later
    // calls only return the name until Unregister resets the flag.
    const wchar_t* Name(WNDPROC procedure) {
        if (!registered_) {
            WNDCLASSW window_class{};
            window_class.style = CS_HREDRAW | CS_VREDRAW;
            window_class.lpfnWndProc = procedure;
            window_class.cbClsExtra = 0;
            window_class.cbWndExtra = 0;
            window_class.hInstance = GetModuleHandleW(nullptr);
            window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // With no background brush the system does not erase the client area; the content
            // child is what covers it.
            window_class.hbrBackground = nullptr;
            window_class.lpszMenuName = nullptr;
            window_class.lpszClassName = kWindowClassName;
            // A failed registration shows up as a failed CreateWindowExW right after.
            RegisterClassW(&window_class);
            registered_ = true;
        }
        return kWindowClassName;
    }

    // Clearing the flag lets a later Open register the class again.
    void Unregister() {
        UnregisterClassW(kWindowClassName, nullptr);
        registered_ = false;
    }

private:
    WindowClassRegistration() = default;
    bool registered_ = false;
};

// Lets Windows scale the title bar and frame with the monitor's DPI where the system offers it.
void EnableFullDpiSupportIfAvailable(HWND window) {
    // Looked up at run time because EnableNonClientDpiScaling is not present on every Windows
    // version; without it the frame keeps the system's default scaling.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(window);
    }
    // Balances the reference taken by LoadLibraryA.
    FreeLibrary(user32);
}

// Dark title bar when the user's apps use the dark theme; an unreadable setting leaves the frame
// as the system draws it by default.
void ApplySystemTheme(HWND window) {
    DWORD light_theme = 0;
    DWORD size = sizeof(light_theme);
    // RRF_RT_REG_DWORD rejects a value stored with another type, which then counts as unreadable.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &light_theme, &size);
    if (status != ERROR_SUCCESS) {
        return;
    }
    // AppsUseLightTheme is 0 when the user chose dark apps. Any other value explicitly sets the
    // light frame.
    const BOOL use_dark_mode = light_theme == 0;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &use_dark_mode, sizeof(use_dark_mode));
}

// Truncates toward zero: 333 logical pixels at a factor of 1.5 give 499, not 500.
int Scale(int32_t logical, double scale_factor) {
    return static_cast<int>(logical * scale_factor);
}

}  // namespace

Win32Window::Win32Window() {
    // Counts objects, not open windows, so the class stays registered while any Win32Window
    // exists.
    ++g_live_windows;
}

Win32Window::~Win32Window() {
    // Decremented before Close, so destroying the last object lets Close unregister the class.
    --g_live_windows;
    Close();
}

bool Win32Window::Open(const std::wstring& title, const Point& origin, const Size& size) {
    // Reopening first destroys any current window.
    Close();

    const wchar_t* class_name = WindowClassRegistration::Instance().Name(WindowProc);

    const POINT target_point{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
    // The monitor is picked from the unscaled origin. A 144-DPI monitor gives 1.5, so an 800x600
    // size at (10, 10) becomes 1200x900 at (15, 15).
    const double scale_factor = VayloDesktopGetDpiForMonitor(monitor) / 96.0;

    // Passing this as the creation parameter lets WindowProc bind the object during WM_NCCREATE,
    // before CreateWindowExW returns. Without WS_VISIBLE the window stays hidden until Reveal.
    HWND window = CreateWindowExW(0, class_name, title.c_str(), WS_OVERLAPPEDWINDOW,
                                  Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
                                  Scale(size.width, scale_factor), Scale(size.height, scale_factor),
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    ApplySystemTheme(window);
    // The subclass's OnWindowCreated decides the result; the base version accepts.
    return OnWindowCreated();
}

void Win32Window::Close() {
    OnWindowDestroyed();
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (g_live_windows == 0) {
        WindowClassRegistration::Instance().Unregister();
    }
}

void Win32Window::AttachContent(HWND content) {
    content_ = content;
    // Reparenting comes before the move, so the client-area rectangle is in the parent's
    // coordinates.
    SetParent(content, window_);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(content_);
}

void Win32Window::SetQuitWhenClosed(bool quit_when_closed) {
    quit_when_closed_ = quit_when_closed;
}

void Win32Window::Reveal() {
    ShowWindow(window_, SW_SHOWNORMAL);
}

RECT Win32Window::GetClientArea() const {
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroyed() {}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        // From here on every message finds this object through GWLP_USERDATA.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFullDpiSupportIfAvailable(window);
        // Set during creation so that handlers and OnWindowCreated already see the HWND.
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE find no object yet and go to DefWindowProcW.
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
    switch (message) {
        case WM_DESTROY:
            // Cleared first because the window is already being destroyed. Close then skips
            // DestroyWindow and only runs the OnWindowDestroyed hook and the class check.
            window_ = nullptr;
            Close();
            if (quit_when_closed_) {
                PostQuitMessage(0);
            }
            return 0;

        case WM_DPICHANGED: {
            // lparam points at the rectangle Windows suggests for the new DPI; adopting it
            // rescales the frame as the window moves between monitors.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }

        case WM_SIZE: {
            if (content_ != nullptr) {
                // Every frame resize refits the content child to the full client area.
                const RECT frame = GetClientArea();
                MoveWindow(content_, frame.left, frame.top, frame.right - frame.left,
                           frame.bottom - frame.top, TRUE);
            }
            return 0;
        }

        case WM_ACTIVATE:
            if (content_ != nullptr) {
                // Runs on both activation and deactivation, since wparam is not checked, and hands
                // focus back to the content.
                SetFocus(content_);
            }
            return 0;

        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Re-reads the theme setting so the title bar follows a change.
            ApplySystemTheme(window);
            return 0;

        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}
