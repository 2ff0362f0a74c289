// Runs checks in a forked child process, for faults that must not reach the test process (a
// resource limit, capabilities given up): the child's failed checks are printed on its stderr
// and fail the test through its exit code.
//
// runWithoutFileRights: the child gives up the capabilities that let root read, write and search
// whatever the file modes say (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a read-only folder or a
// file without read rights refuses root as it refuses a user. Without root the child has none of
// them to give up.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vaylo::test {

template <class Body>
void runChecksInChild(Body body, const char* what) {
    const auto child = [&] {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            body();
        }
        int failed = 0;
        for (int i = 0; i < failures.size(); ++i) {
            const ::testing::TestPartResult& part = failures.GetTestPartResult(i);
            if (!part.failed())
                continue;
            ++failed;
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?",
                         part.line_number(), part.message());
        }
        std::fflush(nullptr);
        std::_Exit(failed == 0 ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << what;
}

// In the calling process: from here on file modes hold for it, also as root. Irreversible.
inline bool giveUpFileRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].inheritable &= ~CAP_TO_MASK(cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

template <class Body>
void runWithoutFileRights(Body body) {
    runChecksInChild(
        [&] {
            ASSERT_TRUE(giveUpFileRights()) << std::strerror(errno);
            body();
        },
        "the checks in a process that honours file modes");
}

}  // namespace vaylo::test
