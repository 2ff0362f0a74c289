#pragma once

// Shared by the test doubles loaded into vaylo.exe: every call they see becomes one line of the
// log named by VAYLO_TEST_LOG, in the order the calls happen (everything runs on the program's
// main thread, and each line is appended and closed at once).
#include <windows.h>

#include <cstdio>
#include <string>

namespace vaylo_test {

inline std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

inline bool ReadEnvironment(const wchar_t* name, std::wstring* value) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return false;
    }
    std::wstring buffer(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), size);
    buffer.resize(length);
    *value = buffer;
    return true;
}

inline std::string EnvironmentUtf8(const wchar_t* name) {
    std::wstring value;
    return ReadEnvironment(name, &value) ? ToUtf8(value) : std::string();
}

inline void Log(const std::string& line) {
    std::wstring path;
    if (!ReadEnvironment(L"VAYLO_TEST_LOG", &path)) {
        return;
    }
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (file == nullptr) {
        return;
    }
    fputs(line.c_str(), file);
    fputc('\n', file);
    fclose(file);
}

inline std::string Pointer(const void* pointer) {
    char text[32];
    snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

inline std::string ClassName(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return ToUtf8(name);
}

}  // namespace vaylo_test
