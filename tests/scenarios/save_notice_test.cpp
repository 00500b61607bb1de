// The strip that tells the player progress cannot be saved: up while writes wait, gone once
// they land.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/prefs/prefs.h"
#include "tests/engine/ui/ui_fixture.h"

TEST_F(UITest, SaveNoticeIsUpWhileWritesWaitAndGoesWhenTheyLand) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/gf-notice-XXXXXX";
    const std::string dir = mkdtemp(tmpl.data());
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    ASSERT_TRUE(PlayerPrefs::SetInt("level", 5));
    step();
    const size_t plain = UI::FrameDrawList().vertices.size();
    EXPECT_EQ(plain, ui().drawList().vertices.size()) << "nothing over the scene while saving works";

    // A folder where SQLite keeps its log: the store is read, but cannot be written.
    PlayerPrefs::Close();
    const std::string stray = dir + "/" + PlayerPrefs::kFileName + "-wal";
    ASSERT_EQ(mkdir(stray.c_str(), 0755), 0);
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_FALSE(PlayerPrefs::SetInt("level", 6));
    step();
    EXPECT_GT(UI::FrameDrawList().vertices.size(), plain) << "the strip is drawn over the scene";

    ASSERT_EQ(rmdir(stray.c_str()), 0);
    EXPECT_TRUE(PlayerPrefs::Retry());  // as at a pause
    step();
    EXPECT_EQ(UI::FrameDrawList().vertices.size(), plain) << "gone once the waiting write landed";
    PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
}
