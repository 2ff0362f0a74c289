/*
 * Tests the engine's messenger through the messenger of a plugin registrar named "p". SetUp builds
 * a fresh engine for each test, and TearDown destroys it. send() passes &Replies::take with the
 * fixture's Replies as context, so every answer lands in replies. HeldMessages::hold is installed
 * as a channel handler and keeps each response handle without answering. A test then answers
 * through answer() whenever, and as often as, it chooses. This lets it check ordering, duplicates,
 * threads and answers that arrive after shutdown.
 */
#include "engine_fixture.h"

#include <QThread>

#include <memory>
#include <thread>

namespace vaylo::engine::test {
namespace {

struct Replies {
    std::vector<std::string> received;
    std::vector<QThread*> threads;
    // Records the reply bytes as a string, plus the thread the reply arrived on. `self` is the
    // Replies object that send() passed as context.
    static void take(const uint8_t* reply, size_t size, void* self) {
        auto* replies = static_cast<Replies*>(self);
        replies->received.push_back(bytesToString(reply, size));
        replies->threads.push_back(QThread::currentThread());
    }
};

// Keeps every message's response handle so a test decides when and how often to answer.
struct HeldMessages {
    std::vector<VayloMessageResponseHandle*> handles;
    std::vector<std::string> messages;
    // Stores the handle and the message but never answers, so replies.received stays empty until
    // the test calls answer().
    static void hold(VayloMessengerRef, const char*, const uint8_t* message, size_t size,
                     VayloMessageResponseHandle* response, void* self) {
        auto* held = static_cast<HeldMessages*>(self);
        held->handles.push_back(response);
        held->messages.push_back(bytesToString(message, size));
    }
};

class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = createEngine({});
        ASSERT_NE(engine, nullptr);
        messenger = VayloPluginRegistrarGetMessenger(VayloEngineGetPluginRegistrar(engine, "p"));
    }
    void TearDown() override {
        // The null check is needed because the shutdown test destroys the engine itself and sets
        // `engine` to null, so it is not destroyed twice.
        if (engine != nullptr) {
            VayloEngineDestroy(engine);
        }
    }
    void send(const char* channel, const std::string& message) {
        VayloMessengerSend(messenger, channel, reinterpret_cast<const uint8_t*>(message.data()),
                           message.size(), &Replies::take, &replies);
    }
    static void answer(VayloMessengerRef messenger, VayloMessageResponseHandle* handle,
                       const std::string& text) {
        VayloMessengerSendResponse(messenger, handle, reinterpret_cast<const uint8_t*>(text.data()),
                                   text.size());
    }

    VayloEngineRef engine = nullptr;
    VayloMessengerRef messenger = nullptr;
    Replies replies;
    HeldMessages held;
};

TEST_F(MessengerTest, AChannelWithoutHandlerAnswersEmptyAtOnce) {
    send("vaylo/nobody", "x");
    EXPECT_EQ(replies.received, std::vector<std::string>{""});

    VayloMessengerSetHandler(messenger, "vaylo/gone", &HeldMessages::hold, &held);
    // Setting a null handler removes the earlier one. "vaylo/gone" then acts like a channel with
    // no handler: it gets an immediate empty reply, and held receives nothing.
    VayloMessengerSetHandler(messenger, "vaylo/gone", nullptr, nullptr);
    send("vaylo/gone", "y");
    EXPECT_EQ(replies.received, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(held.messages.empty());
}

TEST_F(MessengerTest, EachMessageIsAnsweredExactlyOnce) {
    VayloMessengerSetHandler(messenger, "vaylo/held", &HeldMessages::hold, &held);
    send("vaylo/held", "one");
    send("vaylo/held", "two");
    ASSERT_EQ(held.messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(replies.received.empty()) << "nothing answers before the handler does";

    // Answered out of order, each to its own sender; a second answer to the same message is
    // dropped.
    answer(messenger, held.handles[1], "second");
    answer(messenger, held.handles[0], "first");
    // handles[0] and handles[1] were already answered, so both of these repeat answers are dropped
    // and received keeps only two entries.
    answer(messenger, held.handles[0], "again");
    answer(messenger, held.handles[1], "again");
    EXPECT_EQ(replies.received, (std::vector<std::string>{"second", "first"}));
}

TEST_F(MessengerTest, TheLatestHandlerOfAChannelIsTheOneCalled) {
    HeldMessages other;
    VayloMessengerSetHandler(messenger, "vaylo/c", &HeldMessages::hold, &held);
    VayloMessengerSetHandler(messenger, "vaylo/c", &HeldMessages::hold, &other);
    send("vaylo/c", "m");
    EXPECT_TRUE(held.messages.empty());
    EXPECT_EQ(other.messages, std::vector<std::string>{"m"});
    answer(messenger, other.handles[0], "");
    EXPECT_EQ(replies.received, std::vector<std::string>{""});
}

TEST_F(MessengerTest, AnAnswerFromAnotherThreadReachesTheSenderOnTheUiThread) {
    VayloMessengerSetHandler(messenger, "vaylo/worker", &HeldMessages::hold, &held);
    send("vaylo/worker", "job");
    ASSERT_EQ(held.handles.size(), 1u);
    std::thread worker([&] { answer(messenger, held.handles[0], "done"); });
    worker.join();
    // An answer sent from another thread is not delivered at once. It arrives only when
    // drainEvents() runs this thread's events, which is why the recorded thread is the current
    // one.
    EXPECT_TRUE(replies.received.empty());
    drainEvents();
    EXPECT_EQ(replies.received, std::vector<std::string>{"done"});
    EXPECT_EQ(replies.threads, std::vector<QThread*>{QThread::currentThread()});
}

TEST_F(MessengerTest, AnAnswerAfterTheEngineShutDownCallsNothing) {
    VayloMessengerSetHandler(messenger, "vaylo/slow", &HeldMessages::hold, &held);
    send("vaylo/slow", "late");
    ASSERT_EQ(held.handles.size(), 1u);
    ASSERT_TRUE(VayloEngineDestroy(engine));
    engine = nullptr;
    // The messenger is passed as nullptr because the engine no longer exists. The test expects
    // Replies::take not to run.
    answer(nullptr, held.handles[0], "too late");
    EXPECT_TRUE(replies.received.empty());
}

}  // namespace
}  // namespace vaylo::engine::test
