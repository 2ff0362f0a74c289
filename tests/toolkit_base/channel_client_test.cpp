/*
 * Tests ChannelClient, which encodes a method call, hands the bytes to a transport and turns the
 * reply bytes into a value or a ChannelError. Each test builds a client around a transport lambda
 * that either answers at once or holds the ReplyCallback for later, then drives the task from
 * invoke with test::runTask. The answering helper decodes every outgoing message back into a
 * MethodCall, so tests can check the channel, method and arguments the client sent. FakeMessenger
 * and fakeSend stand in behind the C send function that hostTransport wraps. A test that installs
 * a process-wide client with setInstance puts nullptr back before it ends.
 */
#include "coro_harness.h"

#include "toolkit/base/channel_client.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/core/value_errors.h"

#include "vaylo/app_entry.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vaylo {
namespace {

using nlohmann::json;

// One call as the fake plug-in saw it: the channel it came on and its decoded method and
// arguments.
struct Received {
    std::string channel;
    MethodCall call;
};

// A fake plug-in side: decodes each call and answers with the reply it is given.
ChannelClient::Transport answering(std::vector<Received>& received, MethodBytes reply) {
    // received is captured by reference, so the vector must outlive the client; reply is copied
    // in, so every call gets the same bytes, answered synchronously inside the transport call.
    return [&received, reply](const std::string& channel, const MethodBytes& message,
                              ChannelClient::ReplyCallback answer) {
        // decodeMethodCall throws MethodCodecError on malformed bytes, so a client that encoded a
        // call badly fails the test here.
        received.push_back({channel, decodeMethodCall(message)});
        answer(reply);
    };
}

TEST(ChannelClientTest, ValueReplyReachesTheCaller) {
    std::vector<Received> received;
    const json value = {{"data", json::binary({9, 8, 7})}, {"found", true}};
    ChannelClient client(answering(received, encodeSuccessReply(value)));
    const json args = {{"key", "k"}, {"blob", json::binary({1, 2})}};
    // Binary fields in both the arguments and the reply check that byte strings survive each
    // direction unchanged.
    EXPECT_EQ(test::runTask(client.invoke("vaylo/secure_storage", "read", args)), value);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].channel, "vaylo/secure_storage");
    EXPECT_EQ(received[0].call.method, "read");
    EXPECT_EQ(received[0].call.args, args);
}

// The three ways a reply becomes a ChannelError: an error reply keeps its own code and message, an
// empty reply means no handler, and undecodable bytes give invalid-reply with the channel's name
// in the message.
TEST(ChannelClientTest, ErrorEmptyAndUndecodableRepliesThrowChannelError) {
    const struct {
        const char* name;
        MethodBytes reply;
        std::string code;
        std::string message;
    } rows[] = {
        {"error reply", encodeErrorReply("keychain-unavailable", "No keychain is available."),
         "keychain-unavailable", "No keychain is available."},
        {"empty reply", {}, "channel-not-found", "No handler is registered on the channel."},
        {"garbage",
         {0x01, 0x02},
         "invalid-reply",
         "The reply on channel vaylo/share could not be decoded."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Received> received;
        ChannelClient client(answering(received, row.reply));
        try {
            test::runTask(client.invoke("vaylo/share", "shareText", {{"text", "hi"}}));
            // Reached only if invoke returned a value instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const ChannelError& e) {
            EXPECT_EQ(e.code(), row.code);
            EXPECT_EQ(e.message(), row.message);
        }
    }
}

TEST(ChannelClientTest, LateReplyIsAwaitedAndASecondAnswerIgnored) {
    ChannelClient::ReplyCallback pending;
    // The transport keeps the callback and never answers, so the reply comes only when the test
    // calls pending.
    ChannelClient client([&](const std::string&, const MethodBytes&,
                             ChannelClient::ReplyCallback r) { pending = std::move(r); });
    // Arguments that are a JSON array, not a map, are refused with ArgumentError.
    EXPECT_THROW(test::runTask(client.invoke("c", "m", json::array())), ArgumentError);

    // The timer fires on the event loop that runTask spins, so the reply arrives while the task is
    // suspended; the second answer must be ignored, which is why the result is 1.
    QTimer::singleShot(5, [&] {
        pending(encodeSuccessReply(1));
        pending(encodeSuccessReply(2));
    });
    // With no arguments given, the call still succeeds.
    EXPECT_EQ(test::runTask(client.invoke("c", "m")), 1);
}

TEST(ChannelClientTest, ClientMayGoAwayWhileACallIsPending) {
    ChannelClient::ReplyCallback pending;
    auto client = std::make_unique<ChannelClient>(
        [&](const std::string&, const MethodBytes&, ChannelClient::ReplyCallback r) {
            pending = std::move(r);
        });
    // The task is created while the client lives, and its callback is held by the transport.
    auto task = client->invoke("vaylo/audio", "play", {{"id", 1}});
    // Destroying the client with a call outstanding must not invalidate the held callback.
    client.reset();
    // The answer arrives before anyone awaits the task; the value must be kept until runTask
    // drives it.
    pending(encodeSuccessReply("played"));
    EXPECT_EQ(test::runTask(std::move(task)), "played");
}

// With nothing installed, instance() returns a client whose calls fail with channel-not-found.
TEST(ChannelClientTest, ProcessWideClientFailsUntilInstalled) {
    try {
        test::runTask(ChannelClient::instance().invoke("vaylo/oidc", "authorize"));
        ADD_FAILURE() << "no error";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.code(), "channel-not-found");
    }
    std::vector<Received> received;
    ChannelClient installed(answering(received, encodeSuccessReply("ok")));
    ChannelClient::setInstance(&installed);
    EXPECT_EQ(test::runTask(ChannelClient::instance().invoke("vaylo/oidc", "authorize")), "ok");
    // Putting nullptr back restores the fallback, so later tests see no installed client.
    ChannelClient::setInstance(nullptr);
    EXPECT_NE(&ChannelClient::instance(), &installed);
}

// A stand-in for the engine's messenger behind the C send function.
struct FakeMessenger {
    // channels records every send; reply is answered at once unless answerLater is set, in which
    // case the callback and userData are held for the test to call.
    std::vector<std::string> channels;
    MethodBytes reply;
    bool answerLater = false;
    VayloReplyCallback heldCallback = nullptr;
    void* heldUserData = nullptr;
};

void fakeSend(VayloMessengerRef messenger, const char* channel, const uint8_t* message, size_t size,
              VayloReplyCallback reply, void* userData) {
    // The opaque messenger handle is the FakeMessenger's address, as the test builds the host.
    auto* fake = reinterpret_cast<FakeMessenger*>(messenger);
    fake->channels.emplace_back(channel);
    // Decoded only to prove the bytes are a well-formed call; the result is discarded.
    decodeMethodCall({message, size});
    if (fake->answerLater) {
        fake->heldCallback = reply;
        fake->heldUserData = userData;
        return;
    }
    // An empty reply is passed as a null pointer with size 0, the same shape as an unhandled
    // channel.
    reply(fake->reply.empty() ? nullptr : fake->reply.data(), fake->reply.size(), userData);
}

TEST(ChannelClientTest, HostTransportGoesThroughTheMessengerSendFunction) {
    FakeMessenger fake;
    fake.reply = encodeSuccessReply({{"stored", true}});
    VayloAppHost host{};
    host.struct_size = sizeof host;
    host.messenger = reinterpret_cast<VayloMessengerRef>(&fake);
    host.send_message = &fakeSend;
    ChannelClient client(ChannelClient::hostTransport(host));

    EXPECT_EQ(test::runTask(client.invoke("vaylo/secure_storage", "write", {{"k", "v"}})),
              json({{"stored", true}}));

    fake.answerLater = true;
    auto later = client.invoke("vaylo/window_to_front", "activate");
    ASSERT_NE(fake.heldCallback, nullptr);
    // A null pointer with size 0 must turn into a ChannelError.
    fake.heldCallback(nullptr, 0, fake.heldUserData);  // nobody handles the channel
    EXPECT_THROW(test::runTask(std::move(later)), ChannelError);
    EXPECT_EQ(fake.channels,
              (std::vector<std::string>{"vaylo/secure_storage", "vaylo/window_to_front"}));

    // A zero-filled host has no messenger and no send function; calls through it must fail with
    // ChannelError.
    VayloAppHost noEngine{};
    ChannelClient detached(ChannelClient::hostTransport(noEngine));
    EXPECT_THROW(test::runTask(detached.invoke("vaylo/audio", "play")), ChannelError);
}

}  // namespace
}  // namespace vaylo
