// Opening a link on the desktop: xdg-open is started directly, never through a shell, and
// gets the link as its one argument, whatever characters the link holds. A stand-in
// xdg-open on the PATH writes down what it was given.
#include "engine/core/browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/engine.h"

namespace fs = std::filesystem;

namespace {
class BrowserOpen : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/gf-browser-XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir / "xdg-open") << "#!/bin/sh\n"
                                           "d=$(dirname \"$0\")\n"
                                           "printf '%s' \"$1\" > \"$d/arg.tmp\"\n"
                                           "printf '%s' \"$#\" > \"$d/count\"\n"
                                           "mv \"$d/arg.tmp\" \"$d/arg\"\n";
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        oldCwd = fs::current_path();
        fs::current_path(dir);  // where a shell would have made its files
        wasHeadless = Application::headless;
        Application::headless = false;
        Browser::ClearRecord();
    }
    void TearDown() override {
        Application::headless = wasHeadless;
        setenv("PATH", oldPath.c_str(), 1);
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    // What the stand-in wrote, once it has run (empty when it never ran).
    std::string Given(const char* file, int waitMs) {
        for (int i = 0; i < waitMs / 10 && !fs::exists(dir / "arg"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(dir / file);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    fs::path dir, oldCwd;
    std::string oldPath;
    bool wasHeadless = true;
};
}  // namespace

TEST_F(BrowserOpen, TheLinkIsTheOnlyArgumentAndNoShellRunsIt) {
    const std::string link =
        "https://example.org/a?b=1&c=2;touch${IFS}shell1|touch${IFS}shell2'\"$(touch${IFS}shell3)`touch${IFS}shell4`";
    ASSERT_TRUE(Browser::IsWebLink(link));
    ASSERT_TRUE(Browser::Open(link));
    EXPECT_EQ(Given("arg", 5000), link);
    EXPECT_EQ(Given("count", 0), "1");
    for (const char* made : {"shell1", "shell2", "shell3", "shell4"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
}

TEST_F(BrowserOpen, ALinkThatIsNotHttpStartsNothing) {
    EXPECT_FALSE(Browser::Open("file:///etc/passwd"));
    EXPECT_FALSE(Browser::Open("--version"));
    EXPECT_EQ(Given("arg", 300), "");
    EXPECT_TRUE(Browser::opened().empty());
}
