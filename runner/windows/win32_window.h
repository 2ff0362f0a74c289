#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// A hidden top-level window with one child content window that fills its client area. Messages
// reach HandleMessage through the class's window procedure once WM_NCCREATE has bound the object.
class Win32Window {
public:
    // Logical pixels (96 DPI units).
    struct Point {
        int32_t x;
        int32_t y;
    };
    struct Size {
        int32_t width;
        int32_t height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, not yet visible, at origin/size scaled by the monitor's DPI. True when
    // the window exists and OnWindowCreated accepted it.
    bool Open(const std::wstring& title, const Point& origin, const Size& size);

    // Destroys the window, if any; the class is unregistered once no window object is left.
    void Close();

    // Makes content a child filling the client area and gives it the keyboard focus.
    void AttachContent(HWND content);

    // Whether destroying the window ends the message loop.
    void SetQuitWhenClosed(bool quit_when_closed);

    void Reveal();

    RECT GetClientArea() const;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept;

    HWND window_ = nullptr;
    HWND content_ = nullptr;
    bool quit_when_closed_ = false;
};
