// Replaces dwmapi.dll for vaylo.exe under Wine (the prefix loads the native copy beside the
// program for that executable only), so the test sees every window attribute the program sets.
#include <cstring>

#include "test_log.h"

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size) {
    std::string value = "-";
    if (data != nullptr && size == sizeof(DWORD)) {
        DWORD number = 0;
        memcpy(&number, data, sizeof(number));
        value = std::to_string(number);
    }
    vaylo_test::Log("dwm-attribute " + std::to_string(attribute) + " value=" + value +
                    " size=" + std::to_string(size) + " class=" + vaylo_test::ClassName(window));
    return S_OK;
}
