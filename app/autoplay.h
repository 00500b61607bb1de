#pragma once
// The autoplay bot: plays action levels through the same input a finger gives (a held drag
// to steer, quick taps on the screen to fire the hook, taps on the result screens' buttons).
// It looks at the scene the way a player looks at the screen and never calls game code.
#include <functional>
#include <string>
#include <vector>

struct AutoplayReport {
    int level = 0;    // the saved level the attempt played
    int attempt = 1;  // 1 for the first try of that level, 2 after one fail, ...
    bool won = false;
    float seconds = 0;  // game time from the first tap to the end of the level
    int kills = 0;
    int coins = 0;
    int hits = 0;     // titan hits taken
    int revives = 0;  // rewarded-video revives taken (the bot takes one per attempt)
    std::string why;  // how a failed attempt ended: "fell", "hearts", "bug", "timeout"
    std::string Line() const;
};

class Autoplay {
public:
    static void SetEnabled(bool on);
    static bool enabled();
    static const std::vector<AutoplayReport>& reports();
    // Called once per finished attempt (the headless run prints it).
    static void OnReport(std::function<void(const AutoplayReport&)> fn);
    // The win screen's button the bot presses: "Next" (the next level at once, the default)
    // or "HomeNext" (the town first).
    static void SetWinButton(const std::string& name);
};
