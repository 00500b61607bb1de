// The ends of a real level: a character past the last section fails within a few seconds,
// and the citizen rescued on level 9 cheers on the win platform.
#include "../../content_world.h"
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerController.h"
#include "game/titans/Npc.h"
#include "game/titans/TitanManager.h"

namespace {

class LevelEnd : public ContentWorld {};

GameObject* apron(Scene& s) {
    for (GameObject* go : s.objects())
        if (go->name.rfind("Apron", 0) == 0) return go;
    return nullptr;
}

}  // namespace

// Put at the start of the ground beyond the last section and left to run, the character has
// failed the level within five seconds (36 units of ground at 10 units a second, then a drop).
TEST_F(LevelEnd, CharacterPastTheLastSectionFailsWithinSeconds) {
    PlayerPrefs::SetInt("level", 1);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
    frames(5);
    for (TitanManager* tm : scene().FindObjectsOfType<TitanManager>()) tm->gameObject()->SetActive(false);
    GameObject* end = apron(scene());
    ASSERT_NE(end, nullptr);
    BoxCollider* box = end->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const float startZ = end->transform()->position().z - box->size.z * end->transform()->lossyScale().z / 2;
    PlayerController* pc = scene().FindObjectOfType<PlayerController>();
    GameManager* gm = scene().FindObjectOfType<GameManager>();
    ASSERT_TRUE(pc && gm);
    const Vector3 at{0, end->transform()->position().y + 2, startZ + 1};
    pc->rb->SetPosition(at);
    pc->transform()->SetPosition(at);
    Input::QueuePointerDown(0, 360, 600);
    frames(1);
    Input::QueuePointerUp(0);
    float t = 0;
    while (!gm->end && t < 20) {
        frames(1);
        t += 1.0f / 60;
    }
    EXPECT_TRUE(gm->end) << "still running after 20 s";
    EXPECT_LT(t, 5.0f);
}

TEST_F(LevelEnd, RescuedCitizenCheersOnTheWinPlatform) {
    PlayerPrefs::SetInt("level", 9);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
    frames(5);
    GameManager* gm = scene().FindObjectOfType<GameManager>();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->citizen);
    gm->Win();
    seconds(0.5f);
    Npc* npc = scene().FindObjectOfType<Npc>();
    ASSERT_NE(npc, nullptr);
    Animator* a = npc->GetComponentInChildren<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Cheer")) << a->GetCurrentAnimatorStateInfo(0).name;
}
