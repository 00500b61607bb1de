// The named-asset registry: what loaders make is kept, and a caller that loaded something
// for a moment can let go of what nothing else holds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/assets/assets.h"

namespace {
struct Thing {
    std::string name;
    std::shared_ptr<Thing> part;  // another asset this one holds
};

class AssetRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::Clear();
        Assets::SetLoader<Thing>([this](const std::string& name) {
            ++loads[name];
            auto t = std::make_shared<Thing>();
            t->name = name;
            // "whole" is made of "part": asking for it makes both.
            if (name == "whole") t->part = Assets::Find<Thing>("part");
            return name == "missing" ? nullptr : t;
        });
    }
    void TearDown() override {
        Assets::SetLoader<Thing>(nullptr);
        Assets::Clear();
    }
    std::map<std::string, int> loads;
};

TEST_F(AssetRegistry, WhatWasMadeSinceAMarkAndIsHeldByNobodyIsLetGo) {
    const auto early = Assets::Find<Thing>("early");
    const size_t mark = Assets::made();
    const auto held = Assets::Find<Thing>("held");
    Assets::Find<Thing>("loose");
    Assets::Find<Thing>("whole");  // and its part
    Assets::Find<Thing>("missing");
    auto mine = std::make_shared<Thing>();
    Assets::Register<Thing>("registered", mine);
    Assets::Find<Thing>("overwritten");
    auto replacement = std::make_shared<Thing>();
    Assets::Register<Thing>("overwritten", replacement);
    mine.reset();
    replacement.reset();

    // loose, whole, part (held only by whole) and the remembered miss.
    EXPECT_EQ(Assets::ReleaseUnusedMadeSince(mark), 4u);
    EXPECT_EQ(Assets::Find<Thing>("held"), held);
    EXPECT_EQ(Assets::Find<Thing>("early"), early);
    ASSERT_TRUE(Assets::Find<Thing>("registered"));
    ASSERT_TRUE(Assets::Find<Thing>("overwritten"));
    EXPECT_EQ(loads["overwritten"], 1) << "a name registered over a made asset is not the loader's";
    EXPECT_EQ(loads["held"], 1);
    EXPECT_EQ(loads["early"], 1);
    // What was let go is made again when asked for.
    EXPECT_TRUE(Assets::Find<Thing>("loose"));
    EXPECT_EQ(loads["loose"], 2);
    EXPECT_EQ(Assets::Find<Thing>("whole")->part, Assets::Find<Thing>("part"));
    EXPECT_EQ(loads["part"], 2);
    EXPECT_EQ(Assets::ReleaseUnusedMadeSince(Assets::made()), 0u);
}
}  // namespace
