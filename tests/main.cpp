// Every test program starts as the game does: what it tests is installed once, before the
// first test (an engine facility's program installs that facility and what it builds on; the
// game's programs run the whole AppInstall list of app/app.cpp). Each test then starts from
// Engine::Reset() (the shared fixture tests/content_world.h does it through AppInit).
#include <gtest/gtest.h>

#include GF_TEST_INSTALL_HEADER

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GF_TEST_INSTALL();
    return RUN_ALL_TESTS();
}
