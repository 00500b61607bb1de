/*
 * Checks that a haptic request lands both in the engine's own record and in a platform hook, here
 * a function that appends to a global list. The fixture empties that list and installs the hook
 * before each test, so the two lists can be compared from a known start. Further tests cover
 * switching off, resetting and the limit on the record's length.
 */
#include "engine/haptics/haptics.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"

namespace {

std::vector<HapticKind> g_device;
void RecordDevice(HapticKind k) { g_device.push_back(k); }

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        g_device.clear();
        Haptics::SetPlatformHook(&RecordDevice);
    }
    void TearDown() override {
        // Engine-side resets of haptics leave the hook in place, so it has to be removed by hand
        // or later tests would still write to g_device.
        Haptics::SetPlatformHook(nullptr);
        Engine::Reset();
    }
};

TEST_F(HapticsTest, EachKindReachesTheRecordAndTheDeviceInOrder) {
    Haptics::Selection();
    Haptics::LightImpact();
    Haptics::MediumImpact();
    Haptics::Success();
    Haptics::Vibrate();
    Haptics::MediumImpact();
    const std::vector<HapticKind> want = {HapticKind::Selection, HapticKind::LightImpact, HapticKind::MediumImpact,
                                          HapticKind::Success,   HapticKind::Vibrate,     HapticKind::MediumImpact};
    EXPECT_EQ(Haptics::played(), want);
    EXPECT_EQ(g_device, want);
    EXPECT_EQ(Haptics::playedCount(HapticKind::MediumImpact), 2);
    EXPECT_EQ(Haptics::playedCount(HapticKind::Success), 1);
}

TEST_F(HapticsTest, SwitchedOffNothingPlaysAndSwitchingBackOnResumes) {
    Haptics::SetEnabled(false);
    EXPECT_FALSE(Haptics::enabled());
    Haptics::Success();
    Haptics::Vibrate();
    EXPECT_TRUE(Haptics::played().empty());
    EXPECT_TRUE(g_device.empty());
    Haptics::SetEnabled(true);
    Haptics::Vibrate();
    // Only the new call appears: the two made while switched off were dropped, not queued for
    // later.
    EXPECT_EQ(Haptics::played(), std::vector<HapticKind>{HapticKind::Vibrate});
    EXPECT_EQ(g_device, std::vector<HapticKind>{HapticKind::Vibrate});
}

TEST_F(HapticsTest, ResetRestoresAFreshStartButKeepsThePlatformHook) {
    Haptics::SetEnabled(false);
    Haptics::Reset();
    EXPECT_TRUE(Haptics::enabled());
    Haptics::LightImpact();
    EXPECT_EQ(g_device.size(), 1u);
    Haptics::ClearRecord();
    EXPECT_TRUE(Haptics::played().empty());
}

TEST_F(HapticsTest, RecordStaysBoundedOverALongSession) {
    for (int i = 0; i < 20000; ++i) Haptics::Selection();
    Haptics::Success();
    // Of 20001 calls the record holds at most 4096 and keeps the newest, while the device still
    // receives every one.
    EXPECT_LE(Haptics::played().size(), 4096u);
    EXPECT_EQ(Haptics::played().back(), HapticKind::Success);
    EXPECT_EQ(g_device.size(), 20001u);
}

}  // namespace
