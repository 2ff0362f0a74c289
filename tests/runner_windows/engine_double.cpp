// A stand-in for the engine library, loaded by vaylo.exe under Wine. It logs every call the
// program makes (see test_log.h) and is driven by environment variables:
//   VAYLO_TEST_DPI       monitor DPI to report (default 96)
//   VAYLO_TEST_FAIL      "engine": creation returns no engine; "view": the controller has no view
//   VAYLO_TEST_HANDLE    comma-separated messages the top-level hook handles (WM_FONTCHANGE, ...)
//   VAYLO_TEST_FRAME_MS  the first frame is drawn this long after the controller is created
//   VAYLO_TEST_CLOSE_MS  WM_CLOSE is posted to the window this long after the controller exists
//   VAYLO_TEST_ACTIONS   comma-separated steps run one by one after the first frame
// Window creation, destruction and visibility changes of the program's window are observed with
// thread hooks, so they are logged whatever the program does.
#define VAYLO_ENGINE_BUILDING
#include "vaylo/engine.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_log.h"

using vaylo_test::Log;

// The linker's symbol at this module's base, used as this DLL's HINSTANCE rather than the
// executable's.
extern "C" IMAGE_DOS_HEADER __ImageBase;

struct VayloMessenger {};

// The engine back-pointer lets VayloPluginRegistrarGetView reach the controller's view.
struct VayloPluginRegistrar {
    std::string name;
    VayloMessenger messenger;
    VayloEngine* engine = nullptr;
};

struct VayloView {
    HWND window = nullptr;
};

// Keeps one registrar per plugin name and at most one pending frame callback, which DrawFrame
// consumes. The controller pointer is set only when a controller with a view is created.
struct VayloEngine {
    std::map<std::string, std::unique_ptr<VayloPluginRegistrar>> registrars;
    VayloVoidCallback frame_callback = nullptr;
    void* frame_user_data = nullptr;
    VayloViewController* controller = nullptr;
};

// Owns its engine and view. parking is a hidden top-level window; the view is created as its
// child, so the view exists before any other parent.
struct VayloViewController {
    std::unique_ptr<VayloEngine> engine;
    std::unique_ptr<VayloView> view;
    HWND parking = nullptr;
};

namespace {

// Timer ids set on the view window, which ViewProc dispatches by wparam.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
constexpr UINT_PTR kActionTimer = 3;
constexpr UINT kActionIntervalMs = 60;

constexpr const wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A negative frame_ms or close_ms sets no timer. An empty fail string makes nothing fail.
struct Config {
    unsigned dpi = 96;
    std::string fail;
    std::set<UINT> handled;
    int frame_ms = -1;
    int close_ms = -1;
    std::vector<std::string> actions;
};

Config g_config;
bool g_initialised = false;
// Set by the CBT hook when a VAYLO_RUNNER_WINDOW window is created; a later window of that class
// would take its place.
HWND g_top = nullptr;
VayloViewController* g_controller = nullptr;
size_t g_next_action = 0;

// Both the messages the hook logs and the only names VAYLO_TEST_HANDLE accepts; other names are
// ignored.
const std::map<UINT, std::string>& LoggedMessages() {
    static const std::map<UINT, std::string> names = {
        {WM_CLOSE, "WM_CLOSE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_FONTCHANGE, "WM_FONTCHANGE"},
        {WM_DPICHANGED, "WM_DPICHANGED"},
        {WM_DWMCOLORIZATIONCOLORCHANGED, "WM_DWMCOLORIZATIONCOLORCHANGED"},
    };
    return names;
}

// Empty parts are dropped: "a,,b," gives {a, b}, and an empty text gives nothing.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// stoi reads a leading number, so "12ms" gives 12. Text with no number, or one out of range, gives
// the fallback.
int ToInt(const std::string& text, int fallback) {
    try {
        return text.empty() ? fallback : std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

std::string Visible() {
    return Flag(g_top != nullptr && IsWindowVisible(g_top));
}

// Two lowercase hex digits per byte ("A" gives "41"), so any bytes in an argument stay readable in
// the log. Empty text gives "-".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

std::string Path(const VayloPathChar* path) {
    return path == nullptr ? "<null>" : vaylo_test::ToUtf8(path);
}

std::string RectText(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

HWND ViewWindow() {
    return g_controller != nullptr && g_controller->view ? g_controller->view->window : nullptr;
}

// The view's rect is mapped from screen coordinates into g_top's client coordinates, the two
// POINTs being its corners. parent reports whether the view now sits directly in g_top.
void LogGeometry(const std::string& when) {
    RECT window{};
    GetWindowRect(g_top, &window);
    RECT client{};
    GetClientRect(g_top, &client);
    std::string view_text = "-";
    std::string parent = "-";
    if (HWND view = ViewWindow()) {
        RECT view_rect{};
        GetWindowRect(view, &view_rect);
        MapWindowPoints(HWND_DESKTOP, g_top, reinterpret_cast<POINT*>(&view_rect), 2);
        view_text = RectText(view_rect);
        parent = Flag(GetParent(view) == g_top);
    }
    Log("geometry " + when + " window=" + RectText(window) + " client=" + RectText(client) +
        " view=" + view_text + " parent=" + parent);
}

// HCBT_CREATEWND comes before the window receives any creation message, so the logged geometry and
// styles are those the program asked for. Destruction is logged only for the window recorded in
// g_top.
LRESULT CALLBACK CbtProc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wparam);
        if (vaylo_test::ClassName(window) == "VAYLO_RUNNER_WINDOW") {
            const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs;
            g_top = window;
            char style[32];
            snprintf(style, sizeof(style), "0x%08lx", static_cast<unsigned long>(create->style));
            Log("window-create x=" + std::to_string(create->x) + " y=" + std::to_string(create->y) +
                " w=" + std::to_string(create->cx) + " h=" + std::to_string(create->cy) +
                " style=" + style + " exstyle=" + std::to_string(create->dwExStyle) +
                " parent=" + Flag(create->hwndParent) +
                " title=" + vaylo_test::ToUtf8(create->lpszName ? create->lpszName : L""));
        }
    } else if (code == HCBT_DESTROYWND && g_top != nullptr &&
               reinterpret_cast<HWND>(wparam) == g_top) {
        Log("window-destroy");
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// WH_CALLWNDPROC sees sent messages before the window procedure does. WM_SHOWWINDOW's wParam is 1
// when the window is being shown and 0 when hidden.
LRESULT CALLBACK CallWindowProcHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (message->hwnd == g_top && g_top != nullptr && message->message == WM_SHOWWINDOW) {
            Log("show " + std::to_string(message->wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Every entry point that may be called first runs this; the flag makes later calls return at once.
// The hooks are thread hooks, so only windows created on the thread that first calls in are seen.
// hooks=1 only if both installed, and the second is not tried if the first fails.
void Initialise() {
    if (g_initialised) {
        return;
    }
    g_initialised = true;
    g_config.dpi = static_cast<unsigned>(ToInt(vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_DPI"), 96));
    g_config.fail = vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_FAIL");
    for (const std::string& name : Split(vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_HANDLE"), ',')) {
        for (const auto& [message, message_name] : LoggedMessages()) {
            if (message_name == name) {
                g_config.handled.insert(message);
            }
        }
    }
    g_config.frame_ms = ToInt(vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_FRAME_MS"), -1);
    g_config.close_ms = ToInt(vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_CLOSE_MS"), -1);
    g_config.actions = Split(vaylo_test::EnvironmentUtf8(L"VAYLO_TEST_ACTIONS"), ',');

    const DWORD thread = GetCurrentThreadId();
    const bool hooked =
        SetWindowsHookExW(WH_CBT, CbtProc, nullptr, thread) != nullptr &&
        SetWindowsHookExW(WH_CALLWNDPROC, CallWindowProcHook, nullptr, thread) != nullptr;
    Log(std::string("double-ready hooks=") + Flag(hooked));
}

// "-" deletes AppsUseLightTheme. Any other value is stored as a DWORD, with non-numeric text
// stored as 1. If the key cannot be opened, only registry-error is logged.
void SetLightTheme(const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        Log("registry-error");
        return;
    }
    if (value == "-") {
        RegDeleteValueW(key, L"AppsUseLightTheme");
    } else {
        const DWORD number = static_cast<DWORD>(ToInt(value, 1));
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&number), sizeof(number));
    }
    RegCloseKey(key);
}

// An action is "verb:arg:...". "resize:800:600" sets the client-independent window size to 800 by
// 600 and keeps its position. Missing or non-numeric args count as 0. Messages are sent, so each
// geometry log follows the program's handling. Only close is posted and runs later.
void RunAction(const std::string& action) {
    Log("action " + action);
    const std::vector<std::string> parts = Split(action, ':');
    // parts is empty only for an action made of colons alone, which then goes to unknown-action.
    const std::string& verb = parts.empty() ? action : parts[0];
    auto arg = [&](size_t i) { return i < parts.size() ? ToInt(parts[i], 0) : 0; };

    if (verb == "resize") {
        SetWindowPos(g_top, nullptr, 0, 0, arg(1), arg(2),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        LogGeometry("resized");
    } else if (verb == "dpi") {
        RECT suggested{arg(1), arg(2), arg(3), arg(4)};
        // The program receives 144 DPI on both axes, with the action's four numbers as the
        // suggested rect.
        SendMessageW(g_top, WM_DPICHANGED, MAKEWPARAM(144, 144),
                     reinterpret_cast<LPARAM>(&suggested));
        LogGeometry("dpi-changed");
    } else if (verb == "activate") {
        // Focus is put on the top window first, so the second log shows whether WM_ACTIVATE moved
        // it into the view.
        SetFocus(g_top);
        Log("focus-before view=" + Flag(GetFocus() == ViewWindow()));
        SendMessageW(g_top, WM_ACTIVATE, WA_ACTIVE, 0);
        Log("focus-after view=" + Flag(GetFocus() == ViewWindow()));
    } else if (verb == "font") {
        SendMessageW(g_top, WM_FONTCHANGE, 0, 0);
    } else if (verb == "theme") {
        SetLightTheme(parts.size() > 1 ? parts[1] : "-");
        SendMessageW(g_top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    } else if (verb == "close") {
        PostMessageW(g_top, WM_CLOSE, 0, 0);
    } else {
        Log("unknown-action " + action);
    }
}

// The callback is cleared before it runs, so it fires once, and a new callback set from inside it
// is kept for a later frame. Actions start only after this first frame. ViewProc calls this only
// while g_controller is set.
void DrawFrame() {
    VayloEngine* engine = g_controller->engine.get();
    LogGeometry("frame");
    Log("frame visible=" + Visible());
    if (engine->frame_callback != nullptr) {
        VayloVoidCallback callback = engine->frame_callback;
        void* user_data = engine->frame_user_data;
        engine->frame_callback = nullptr;
        engine->frame_user_data = nullptr;
        Log("frame-callback");
        callback(user_data);
        Log("frame-done visible=" + Visible());
    }
    if (!g_config.actions.empty()) {
        SetTimer(ViewWindow(), kActionTimer, kActionIntervalMs, nullptr);
    }
}

// Timers are acted on only while a controller is registered. The frame and close timers are killed
// on their first tick, so each fires once. The action timer runs one action per tick and stops
// after the last.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && g_controller != nullptr) {
        switch (wparam) {
            case kFrameTimer:
                KillTimer(window, kFrameTimer);
                DrawFrame();
                return 0;
            case kCloseTimer:
                KillTimer(window, kCloseTimer);
                LogGeometry("auto-close");
                Log("auto-close");
                PostMessageW(g_top, WM_CLOSE, 0, 0);
                return 0;
            case kActionTimer:
                if (g_next_action < g_config.actions.size()) {
                    RunAction(g_config.actions[g_next_action++]);
                }
                if (g_next_action >= g_config.actions.size()) {
                    KillTimer(window, kActionTimer);
                }
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// The static flag registers both classes once per process; RegisterClassW's results are not
// checked.
void RegisterViewClasses() {
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSW view_class{};
    view_class.lpfnWndProc = ViewProc;
    view_class.hInstance = Module();
    view_class.lpszClassName = L"VayloTestView";
    RegisterClassW(&view_class);
    WNDCLASSW parking_class{};
    parking_class.lpfnWndProc = DefWindowProcW;
    parking_class.hInstance = Module();
    parking_class.lpszClassName = L"VayloTestParking";
    RegisterClassW(&parking_class);
    registered = true;
}

}  // namespace

extern "C" {

VayloEngineRef VayloEngineCreate(const VayloEngineProperties* properties) {
    Initialise();
    if (properties == nullptr) {
        Log("engine-create properties=<null>");
        return nullptr;
    }
    const char* entrypoint = properties->entrypoint;
    // struct_size=1 means the caller's struct size equals this build's VayloEngineProperties.
    Log("engine-create struct_size=" +
        Flag(properties->struct_size == sizeof(VayloEngineProperties)) +
        " assets=" + Path(properties->assets_path) + " icu=" + Path(properties->icu_data_path) +
        " app=" + Path(properties->app_library_path) + " entrypoint=" +
        (entrypoint == nullptr ? "<null>" : (*entrypoint == '\0' ? "<empty>" : entrypoint)) +
        " argc=" + std::to_string(properties->entrypoint_argc));
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        const char* argument = properties->entrypoint_argv[i];
        Log("engine-arg " + std::to_string(i) + " " +
            (argument == nullptr ? std::string("<null>") : Hex(argument)));
    }
    if (g_config.fail == "engine") {
        Log("engine-create-failed");
        return nullptr;
    }
    return new VayloEngine();
}

bool VayloEngineDestroy(VayloEngineRef engine) {
    Log("engine-destroy");
    delete engine;
    return true;
}

// Takes ownership of engine. The client size is 0x0 if no program window exists yet.
VayloViewControllerRef VayloViewControllerCreate(int width, int height, VayloEngineRef engine) {
    Initialise();
    RECT client{};
    if (g_top != nullptr) {
        GetClientRect(g_top, &client);
    }
    Log("controller-create " + std::to_string(width) + "x" + std::to_string(height) +
        " client=" + std::to_string(client.right - client.left) + "x" +
        std::to_string(client.bottom - client.top) + " engine=" + Flag(engine != nullptr) +
        " visible=" + Visible());
    auto* controller = new VayloViewController();
    controller->engine.reset(engine);
    if (engine == nullptr || g_config.fail == "view") {
        // As the engine does: a controller without a view also gives up its engine.
        fputs("Failed to create view controller.\n", stderr);
        // This controller then has no view, so VayloViewControllerGetView returns null for it.
        controller->engine.reset();
        return controller;
    }
    // Only a controller with a view is linked back, so VayloPluginRegistrarGetView returns null
    // before this point.
    engine->controller = controller;
    RegisterViewClasses();
    controller->parking = CreateWindowExW(0, L"VayloTestParking", L"", WS_OVERLAPPED, 0, 0, 1, 1,
                                          nullptr, nullptr, Module(), nullptr);
    HWND view = CreateWindowExW(0, L"VayloTestView", L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                height, controller->parking, nullptr, Module(), nullptr);
    controller->view = std::make_unique<VayloView>();
    controller->view->window = view;
    // The newest controller becomes the one ViewProc and ViewWindow use. Its timers live on the
    // view window, so their WM_TIMER messages reach ViewProc.
    g_controller = controller;
    if (g_config.frame_ms >= 0) {
        SetTimer(view, kFrameTimer, static_cast<UINT>(g_config.frame_ms), nullptr);
    }
    if (g_config.close_ms >= 0) {
        SetTimer(view, kCloseTimer, static_cast<UINT>(g_config.close_ms), nullptr);
    }
    return controller;
}

void VayloViewControllerDestroy(VayloViewControllerRef controller) {
    Log("controller-destroy");
    if (controller == nullptr) {
        return;
    }
    // The global is cleared only when it points at this controller, so destroying an older
    // controller leaves the current one working.
    if (g_controller == controller) {
        g_controller = nullptr;
    }
    // IsWindow guards a view already destroyed along with a parent window. Deleting the controller
    // also deletes its engine.
    if (controller->view && IsWindow(controller->view->window)) {
        DestroyWindow(controller->view->window);
    }
    if (controller->parking != nullptr) {
        DestroyWindow(controller->parking);
    }
    delete controller;
}

VayloEngineRef VayloViewControllerGetEngine(VayloViewControllerRef controller) {
    return controller->engine.get();
}

VayloViewRef VayloViewControllerGetView(VayloViewControllerRef controller) {
    return controller->view.get();
}

void VayloViewControllerForceRedraw(VayloViewControllerRef /*controller*/) {
    Log("force-redraw visible=" + Visible());
}

bool VayloViewControllerHandleTopLevelWindowProc(VayloViewControllerRef /*controller*/, HWND hwnd,
                                                 UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/,
                                                 LRESULT* result) {
    // Only messages named in VAYLO_TEST_HANDLE are claimed, with result 0. Only the named messages
    // are logged. "other-window" marks a message for a window other than g_top.
    const bool handled = g_config.handled.count(message) != 0;
    const auto name = LoggedMessages().find(message);
    if (name != LoggedMessages().end()) {
        Log("hook " + name->second + (handled ? " handled" : "") +
            (hwnd == g_top ? "" : " other-window"));
    }
    if (handled) {
        *result = 0;
        return true;
    }
    return false;
}

void* VayloViewGetNativeHandle(VayloViewRef view) {
    return view->window;
}

void VayloEngineReloadSystemFonts(VayloEngineRef /*engine*/) {
    Log("reload-fonts");
}

// Replaces any callback still pending; DrawFrame runs it and clears it.
void VayloEngineSetNextFrameCallback(VayloEngineRef engine, VayloVoidCallback callback,
                                     void* user_data) {
    Log("set-frame-callback visible=" + Visible());
    engine->frame_callback = callback;
    engine->frame_user_data = user_data;
}

VayloPluginRegistrarRef VayloEngineGetPluginRegistrar(VayloEngineRef engine,
                                                      const char* plugin_name) {
    const std::string name = plugin_name == nullptr ? "<null>" : plugin_name;
    // operator[] inserts an empty entry for a new name, which is filled just below. The same name
    // therefore always returns the same registrar, and a null name is keyed "<null>".
    auto& registrar = engine->registrars[name];
    if (!registrar) {
        registrar = std::make_unique<VayloPluginRegistrar>();
        registrar->name = name;
        registrar->engine = engine;
    }
    Log("registrar " + name + " " + vaylo_test::Pointer(registrar.get()));
    return registrar.get();
}

VayloMessengerRef VayloPluginRegistrarGetMessenger(VayloPluginRegistrarRef registrar) {
    Log("registrar-messenger " + registrar->name);
    return &registrar->messenger;
}

VayloViewRef VayloPluginRegistrarGetView(VayloPluginRegistrarRef registrar) {
    Log("registrar-view " + registrar->name);
    VayloViewController* controller = registrar->engine->controller;
    return controller == nullptr ? nullptr : controller->view.get();
}

// Logs whether the asked-for monitor is the one nearest point (10, 10). The configured DPI is
// returned for any monitor.
unsigned int VayloDesktopGetDpiForMonitor(void* monitor) {
    Initialise();
    const HMONITOR origin_monitor = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST);
    Log("dpi-for-monitor origin-monitor=" + Flag(monitor == origin_monitor));
    return g_config.dpi;
}

void VayloDesktopResyncOutputStreams(void) {
    Initialise();
    Log("resync-output-streams");
}

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    // By now the program has destroyed its window object; its window class must be gone too.
    if (reason == DLL_PROCESS_DETACH && g_initialised) {
        WNDCLASSEXW info{};
        info.cbSize = sizeof(info);
        const bool registered =
            GetClassInfoExW(GetModuleHandleW(nullptr), L"VAYLO_RUNNER_WINDOW", &info) != FALSE;
        Log("exit class-registered=" + Flag(registered));
    }
    return TRUE;
}

}  // extern "C"
