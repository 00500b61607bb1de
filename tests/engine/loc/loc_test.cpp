/*
 * Checks the Loc text table: lookup by term, choice of language, fallback to English, handling of
 * bad tables, and the text helpers used with it. LocTest loads the shipped table before each test
 * and collects log output in lines, so a test can tell both what a lookup returned and whether it
 * was reported. The later plain tests have no fixture, so those that touch Loc reset it themselves
 * at both ends.
 */
#include "engine/loc/loc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

const std::string kTable = std::string(GF_SOURCE_DIR) + "/content/terms/terms.json";

// Every term the game looks up.
const std::vector<std::string> kGameTerms = {"Generic.Level",   "Generic.Soon",   "Win.Complete",    "Win.NewCitizen1",
                                             "Win.NewCitizen2", "Win.NewTitan",   "Game.Titans",     "Missions.1",
                                             "Missions.2",      "Missions.3",     "Missions.4",      "Missions.5",
                                             "Missions.6",      "Missions.angry", "Missions.female", "Lab.Titan01",
                                             "Lab.Titan02",     "Lab.Titan03",    "Lab.Titan04"};

class LocTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // The sink captures this fixture, so TearDown has to remove it before the object goes
        // away.
        Log::SetSink([this](const std::string& l) { lines.push_back(l); });
        ASSERT_TRUE(Loc::Load(kTable));
    }
    void TearDown() override {
        Log::SetSink(nullptr);
        Engine::Reset();
    }
    // Returns the full path, which the caller passes to Load. The temporary stream closes at the
    // end of its statement, so the text is on disk before the return.
    std::string WriteFile(const std::string& name, const std::string& text) {
        std::string p = ::testing::TempDir() + name;
        std::ofstream(p) << text;
        return p;
    }
    std::vector<std::string> lines;
};

TEST_F(LocTest, ShippedTableHasEveryGameTermInEveryLanguage) {
    ASSERT_GE(Loc::languages().size(), 2u);
    EXPECT_EQ(Loc::languages()[0], "en");
    for (const auto& lang : Loc::languages()) {
        ASSERT_TRUE(Loc::SetLanguage(lang));
        for (const auto& term : kGameTerms) {
            ASSERT_TRUE(Loc::Has(term)) << term;
            EXPECT_FALSE(Loc::Get(term).empty()) << term << " in " << lang;
        }
        // Texts the game fills in or recognises.
        for (const char* t : {"Missions.1", "Missions.2", "Missions.3", "Missions.4", "Missions.5"})
            EXPECT_NE(Loc::Get(t).find("{0}"), std::string::npos) << t << " in " << lang;
        EXPECT_NE(Loc::Get("Win.Complete").find("{1}"), std::string::npos) << lang;
        EXPECT_EQ(Loc::Get("Generic.Soon"), "SOON") << lang;
        // Every term of the table, not only the game's, is translated.
        for (const auto& term : Loc::terms()) EXPECT_NE(Loc::Get(term), term) << term << " in " << lang;
    }
    // The message is only evaluated when the check fails, so lines[0] is not touched on an empty
    // vector.
    EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST_F(LocTest, DefaultIsEnglishAndLanguageChoiceSwitchesTexts) {
    EXPECT_EQ(Loc::language(), "en");
    EXPECT_EQ(Loc::Get("Generic.Level"), "Level");
    EXPECT_TRUE(Loc::SetLanguage("fr"));
    EXPECT_EQ(Loc::Get("Generic.Level"), "Niveau");
    // An unknown language is refused and leaves the current one in place.
    EXPECT_FALSE(Loc::SetLanguage("xx"));
    EXPECT_EQ(Loc::language(), "fr");
    // A reload keeps the chosen language when the new table has it.
    ASSERT_TRUE(Loc::Load(kTable));
    EXPECT_EQ(Loc::Get("Generic.Level"), "Niveau");
}

TEST_F(LocTest, MissingTermReadsAsItselfAndIsLoggedOnce) {
    EXPECT_EQ(Loc::Get("Nowhere.ToBeFound"), "Nowhere.ToBeFound");
    EXPECT_EQ(Loc::Get("Nowhere.ToBeFound"), "Nowhere.ToBeFound");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Nowhere.ToBeFound"), std::string::npos);
}

TEST_F(LocTest, MissingTranslationFallsBackToEnglish) {
    auto p = WriteFile("loc_partial.json",
                       R"({"languages":["en","de"],"terms":{"A.b":{"en":"Hello","de":"Hallo"},"A.c":{"en":"Only"}}})");
    ASSERT_TRUE(Loc::Load(p));
    ASSERT_TRUE(Loc::SetLanguage("de"));
    EXPECT_EQ(Loc::Get("A.b"), "Hallo");
    EXPECT_EQ(Loc::Get("A.c"), "Only");
    // The repeated lookup checks that a fallback, like a missing term, is logged only the first
    // time.
    EXPECT_EQ(Loc::Get("A.c"), "Only");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("A.c"), std::string::npos);
}

TEST_F(LocTest, BadTableIsReportedWithItsNameAndTheOldTableStays) {
    // Three ways to fail: JSON cut off midway, a table without "terms", and a text that is a
    // number instead of a string.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"loc_broken.json", "{\"terms\": {"},
        {"loc_noterms.json", "{\"languages\": [\"en\"]}"},
        {"loc_badtext.json", "{\"terms\": {\"A.b\": {\"en\": 3}}}"},
    };
    for (auto& [name, text] : bad) {
        // Cleared each round, so the count of one below covers this load alone.
        lines.clear();
        auto p = WriteFile(name, text);
        EXPECT_FALSE(Loc::Load(p)) << name;
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_NE(lines[0].find(p), std::string::npos) << lines[0];
        EXPECT_EQ(Loc::Get("Generic.Level"), "Level") << name;
    }
    lines.clear();
    EXPECT_FALSE(Loc::Load(::testing::TempDir() + "no/such/terms.json"));
    EXPECT_EQ(lines.size(), 1u);
}

// Runs without the fixture on purpose: after Reset no table is loaded, so Get itself has to load
// it from contentPath. The path is a global, so the old value is put back.
TEST(LocDefault, FirstLookupLoadsTheContentTable) {
    Loc::Reset();
    std::string keep = Application::contentPath;
    Application::contentPath = std::string(GF_SOURCE_DIR) + "/content";
    EXPECT_EQ(Loc::Get("Game.Titans"), "Titans");
    Application::contentPath = keep;
    Loc::Reset();
}

// ÷ sits among the lower-case accented letters in Latin-1, at the same offset from × as é from É,
// so a plain offset would turn it into ×. The capitals of ÿ and œ lie outside that block: œ is
// converted, ÿ stays. Markup tags are upper-cased along with the text.
TEST(LocText, UpperCaseKeepsAccentedLettersWhole) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Level 3", "LEVEL 3"},
        {"Niveau terminé", "NIVEAU TERMINÉ"},
        {"à â ç è ê ë î ï ô ù û ü ÿ", "À Â Ç È Ê Ë Î Ï Ô Ù Û Ü ÿ"},
        {"œuvre", "ŒUVRE"},
        {"6÷2 ×", "6÷2 ×"},
        {"<color=orange>2/5</color>", "<COLOR=ORANGE>2/5</COLOR>"},
        {"", ""},
    };
    for (auto& [in, want] : cases) EXPECT_EQ(ToUpperText(in), want) << in;
}

TEST(LocText, ReplaceAllAndLocaleMatching) {
    EXPECT_EQ(ReplaceAll("Level {1} complete {1}", "{1}", "12"), "Level 12 complete 12");
    // Inserted text is not searched again; otherwise a replacement that contains the pattern would
    // never end. An empty pattern changes nothing.
    EXPECT_EQ(ReplaceAll("{0}{0}", "{0}", "{0}x"), "{0}x{0}x");
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
    Loc::Reset();
    ASSERT_TRUE(Loc::Load(kTable));
    // Language codes match whatever their case, with the region after either _ or -. A locale that
    // names no language of the table gives an empty string.
    EXPECT_EQ(Loc::MatchLocale("fr_FR.UTF-8"), "fr");
    EXPECT_EQ(Loc::MatchLocale("EN-us"), "en");
    EXPECT_EQ(Loc::MatchLocale("C"), "");
    EXPECT_EQ(Loc::MatchLocale(""), "");
    Loc::Reset();
}

}  // namespace
