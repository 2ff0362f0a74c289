/*
 * Checks the GL textures message handler. A "capabilities" call must report the real GL limits of
 * the running machine. An unknown method and undecodable bytes must each come back with their own
 * error code.
 */
#include <gtest/gtest.h>

#include "gl_capabilities.h"

using vaylo::decodeReply;
using vaylo::encodeMethodCall;

TEST(GlTexturePlugin, ReportsTheCapabilitiesOfTheMachinesGl) {
    // Goes through the full encode, handle and decode path, so this also checks that the reply is
    // in the encoding that decodeReply reads.
    const auto reply = decodeReply(vaylo::gltextures::handleGlTexturesMessage(
        encodeMethodCall("capabilities", nlohmann::json::object())));
    ASSERT_TRUE(reply.isOk()) << reply.error().message;
    const auto& caps = reply.value();
    ASSERT_TRUE(caps.at("available").get<bool>());
    EXPECT_FALSE(caps.at("renderer").get<std::string>().empty());
    EXPECT_FALSE(caps.at("version").get<std::string>().empty());
    // Every GL ES 3.0 / GL 3.3 implementation must offer at least these.
    EXPECT_GE(caps.at("maxTextureSize").get<int>(), 2048);
    EXPECT_GE(caps.at("maxSamples").get<int>(), 4);
    // Only the type is checked, because whether float render targets exist differs between
    // machines.
    EXPECT_TRUE(caps.at("floatRenderTargets").is_boolean());
}

TEST(GlTexturePlugin, AnswersErrorsForUnknownMethodsAndGarbage) {
    auto reply = decodeReply(vaylo::gltextures::handleGlTexturesMessage(
        encodeMethodCall("createTexture", nlohmann::json::object())));
    ASSERT_FALSE(reply.isOk());
    EXPECT_EQ(reply.error().code, "unimplemented");
    // These bytes are not a valid method-call encoding, so the handler must answer
    // "invalid-message" rather than "unimplemented".
    const std::vector<std::uint8_t> garbage{0xFF, 0x00, 0x13};
    reply = decodeReply(vaylo::gltextures::handleGlTexturesMessage(garbage));
    ASSERT_FALSE(reply.isOk());
    EXPECT_EQ(reply.error().code, "invalid-message");
}
