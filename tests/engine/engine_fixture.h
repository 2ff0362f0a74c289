// Helpers shared by the engine suites: engine creation, channel recording, stderr capture.
#pragma once

#include "vaylo/engine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vaylo::engine::test {

// Defaults start the fake app's library with a null entry point and no arguments. Tests override
// only the fields a case needs.
struct EngineSpec {
    std::string appLibrary = "data/app.so";
    const char* entrypoint = nullptr;
    std::vector<std::string> arguments;
};

// argv points into the strings of `spec`, which stay alive for the whole VayloEngineCreate call.
// struct_size is set to the full struct size, because a smaller value makes creation fail (see
// EngineCreationRejectsIncompleteProperties).
inline VayloEngineRef createEngine(const EngineSpec& spec) {
    std::vector<const char*> argv;
    for (const std::string& argument : spec.arguments) {
        argv.push_back(argument.c_str());
    }
    VayloEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = "data/assets";
    properties.icu_data_path = "data/icudtl.dat";
    properties.app_library_path = spec.appLibrary.c_str();
    properties.entrypoint = spec.entrypoint;
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.data();
    return VayloEngineCreate(&properties);
}

// Null data gives an empty string whatever `size` says, so an empty message records as "".
inline std::string bytesToString(const uint8_t* data, size_t size) {
    return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// Records what arrives on channels and answers each message with "ok".
class ChannelRecorder {
public:
    // The recorder itself is the handler's user data, so it must outlive every message sent on
    // these channels.
    void listen(VayloMessengerRef messenger, const char* channel) {
        VayloMessengerSetHandler(messenger, channel, &ChannelRecorder::handle, this);
    }
    // operator[] adds an empty list for a channel that has heard nothing, so the returned
    // reference is always valid and then empty.
    const std::vector<std::string>& on(const std::string& channel) { return m_messages[channel]; }

private:
    static void handle(VayloMessengerRef messenger, const char* channel, const uint8_t* message,
                       size_t size, VayloMessageResponseHandle* response, void* self) {
        static_cast<ChannelRecorder*>(self)->m_messages[channel].push_back(
            bytesToString(message, size));
        // Every message gets the two-byte reply "ok", so no sender is left waiting on an
        // unanswered response handle.
        static const uint8_t ok[] = {'o', 'k'};
        VayloMessengerSendResponse(messenger, response, ok, sizeof(ok));
    }
    std::map<std::string, std::vector<std::string>> m_messages;
};

// Everything written to standard error between construction and text().
class StderrCapture {
public:
    // Pending stderr output is flushed first so it does not land in the capture. The real
    // descriptor is then saved, and descriptor 2 is pointed at a temporary file.
    StderrCapture() {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(m_file);
    }
    // Restores stderr before reading, so calling text() ends the capture and later writes go to
    // the real stderr. The file is then read from its start in 512-byte chunks.
    std::string text() {
        restore();
        std::string out;
        std::rewind(m_file);
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_file)) > 0) {
            out.append(buffer, read);
        }
        return out;
    }

private:
    // m_saved of -1 marks the capture as already restored. This makes the calls from text() and
    // from the destructor safe in any order and any number.
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
    }
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

// Five passes give events posted while earlier events ran a chance to run too.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

}  // namespace vaylo::engine::test
