// Keeps the already loaded libraries whose file name contains `part` loaded until the process
// ends. Mesa unloads its software GL driver when the display closes at exit; the blocks the driver
// keeps for the life of the process are then referenced from nowhere, and LeakSanitizer would
// report them as leaked by whatever drew last.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace vaylo::test {

inline void keepLoaded(const char* part) {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* wanted) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, static_cast<const char*>(wanted)))
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        const_cast<char*>(part));
}

}  // namespace vaylo::test
