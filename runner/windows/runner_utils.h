#pragma once

#include <string>
#include <vector>

// The process's command-line arguments less the program path, as UTF-8. An argument that cannot
// be converted becomes an empty text and keeps its place; a command line that cannot be split
// gives an empty list.
std::vector<std::string> ReadCommandLineArguments();

// UTF-8 form of a NUL-terminated UTF-16 text. Null, an empty text and any text that does not
// convert (an unpaired surrogate, for one) give an empty text.
std::string ToUtf8(const wchar_t* utf16);

// The folder that holds the running executable, without a trailing separator, or an empty text
// when it cannot be determined.
std::wstring ExecutableFolder();
