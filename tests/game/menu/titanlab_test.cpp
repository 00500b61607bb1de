// The titan lab: locked and unlocked entries by the kill flags, the selection's text, slide
// and punch.
#include "game/menu/Titanlab.h"

#include <string>

#include "engine/loc/loc.h"
#include "engine/ui/sprites.h"
#include "tests/game/city/city_rig.h"

using namespace cityrig;

namespace {
class LabTest : public CityTest {
protected:
    // Four entry buttons, each with its own face and a picture below it; the fourth face is
    // the shared locked face.
    Titanlab* Build() {
        scene().BeginBuild();
        GameObject* page = Ui("Lab", nullptr);
        lab = page->AddComponent<Titanlab>();
        lab->infoTxt = AddText("Info", page);
        for (int i = 0; i < 4; ++i) {
            GameObject* b = Ui("LabEntry" + std::to_string(i), page);
            faces[i] = b->AddComponent<Image>();
            // The fourth face already carries the lock sprite, so its sprite cannot show whether
            // entry 3 is locked; the picture's colour has to tell.
            faces[i]->sprite = i == 3 ? UISprites::Get("lock") : UISprites::Get("badge");
            GameObject* pic = Ui("Picture", b);
            pictures[i] = pic->AddComponent<Image>();
            // The fourth picture reuses kind 0, which still gives it a sprite to darken.
            pic->AddComponent<LabPortrait>()->kind = i < 3 ? i : 0;
            // The order matters: position i here is the entry that SelectTitan(i) and titanData[i]
            // refer to.
            lab->buttonsSelect.emplace_back(b->GetComponent<RectTransform>());
        }
        scene().EndBuild();
        return lab;
    }
    Titanlab* lab = nullptr;
    Image* faces[4] = {};
    Image* pictures[4] = {};
};
const Color kBlack{0, 0, 0, 1};
}  // namespace

TEST_F(LabTest, OnAFreshGameEveryEntryIsLocked) {
    Build();
    frames(1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faces[i]->sprite, UISprites::Get("lock"));
        EXPECT_EQ(pictures[i]->color, kBlack);
        EXPECT_NE(pictures[i]->sprite, nullptr) << "each entry has a picture under its silhouette";
        // A locked entry takes the text of key Lab.Titan04, whatever its own number.
        EXPECT_EQ(lab->titanData[(size_t)i], Loc::Get("Lab.Titan04"));
    }
    EXPECT_EQ(lab->infoTxt->text, Loc::Get("Lab.Titan04")) << "entry 0 is selected on opening";
}

TEST_F(LabTest, AfterTheFirstFemaleKillOnlyEntry1IsUnlocked) {
    // Flag numbers run one ahead of the entries: "titan2" opens entry 1. Both flags are saved
    // before Build, so the lab finds them when it starts.
    PlayerPrefs::SetInt("titan2", 1);
    PlayerPrefs::SetInt("titan4", 1);  // nothing sets it, and entry 3 reads it
    Build();
    frames(1);
    struct Entry {
        bool unlocked;
        const char* text;
    };
    const Entry expected[] = {
        {false, "Lab.Titan04"}, {true, "Lab.Titan02"}, {false, "Lab.Titan04"}, {true, "Lab.Titan04"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures[i]->color, expected[i].unlocked ? Color::white() : kBlack);
        // Entry 1 must have lost the lock face. Entry 3 is expected to show it although it is
        // unlocked, as that is the face it was built with.
        EXPECT_EQ(faces[i]->sprite == UISprites::Get("lock"), !expected[i].unlocked || i == 3);
        lab->SelectTitan(i);
        EXPECT_EQ(lab->infoTxt->text, Loc::Get(expected[i].text));
    }
    // If both keys gave the same text, the checks in the loop could not tell the entries apart.
    EXPECT_NE(Loc::Get("Lab.Titan02"), Loc::Get("Lab.Titan04"));
}

TEST_F(LabTest, TheSelectedEntrySlidesOutAndItsPunchEndsAtScaleOne) {
    Build();
    frames(1);
    lab->SelectTitan(2);
    frames(3);
    // The second punch starts while the first is still changing the scale. If it took that size as
    // its resting size, the button would not come back to 1.
    lab->SelectTitan(2);  // again, mid-punch
    seconds(0.5f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The selected entry rests 22 units further out. Entry 0, selected on opening, must have
        // slid back to 50.
        EXPECT_FLOAT_EQ(lab->buttonsSelect[(size_t)i]->anchoredPosition.x, i == 2 ? 72.0f : 50.0f);
        Vector3 s = lab->buttonsSelect[(size_t)i]->transform()->localScale();
        EXPECT_FLOAT_EQ(s.x, 1);
        EXPECT_FLOAT_EQ(s.y, 1);
    }
    // Two calls are made here, so a third impact has to come from outside them, in line with the
    // selection made on opening.
    EXPECT_GE(Haptics::playedCount(HapticKind::LightImpact), 3);
}
