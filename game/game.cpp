/*
 * Starts the game up once, in a fixed order. InstallGame asks the engine whether this is the first
 * install and hands it resetGame, the hook that clears the game's services. It then names the
 * layers, runs each listed component's install block, installs the ad overlays and lastly sets the
 * scene builder. Components are listed by hand in installComponents; nothing here searches for
 * them.
 */
#include "game/game.h"

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "game/flow/SavedProgress.h"
#include "game/flow/scenes.h"
#include "game/services/AdOverlays.h"
#include "game/services/Brevlo.h"

namespace {
// The game's own layers live in fixed slots so scene files and masks agree everywhere.
void nameLayers() {
    // A new layer takes a number not used here. Renumbering one of these would break masks and
    // scene files that count on the old slot.
    LayerMask::SetLayerName(8, "Ground");
    LayerMask::SetLayerName(9, "Player");
    LayerMask::SetLayerName(10, "Titan");
    LayerMask::SetLayerName(11, "Wrap");
    LayerMask::SetLayerName(12, "Ragdoll");
    LayerMask::SetLayerName(13, "City");
}

// The three classes are called without an object, so what they hold has to be cleared explicitly;
// it does not go away with a scene.
void resetGame() {
    AdOverlays::Reset();
    Brevlo::Reset();
    SavedProgress::Reset();
}
}  // namespace

// Each name is a GF_INSTALL block next to its component (game/<subsystem>/<Name>.cpp):
// a new component adds its line to its subsystem here.
static void installComponents() {
    // player
    GF_RUN_INSTALL(PlayerController);
    GF_RUN_INSTALL(Grapple_Base);
    GF_RUN_INSTALL(GGun);
    GF_RUN_INSTALL(HP);
    GF_RUN_INSTALL(JoystickController);
    GF_RUN_INSTALL(GestureUI);
    GF_RUN_INSTALL(TP_Cam);
    GF_RUN_INSTALL(FollowSmooth);
    GF_RUN_INSTALL(SightLine);
    GF_RUN_INSTALL(CameraScreenResolution);
    GF_RUN_INSTALL(AudioManager);
    GF_RUN_INSTALL(Fps60_Mobile);
    // titans
    GF_RUN_INSTALL(TitanManager);
    GF_RUN_INSTALL(TitanAnim);
    GF_RUN_INSTALL(TitanNeck);
    GF_RUN_INSTALL(RagdollToggle);
    GF_RUN_INSTALL(Face);
    GF_RUN_INSTALL(Footprint);
    GF_RUN_INSTALL(Arrow);
    GF_RUN_INSTALL(Npc);
    // level flow
    GF_RUN_INSTALL(GameManager);
    GF_RUN_INSTALL(GameManagerUI);
    GF_RUN_INSTALL(LevelSettings);
    GF_RUN_INSTALL(ProgressionBar);
    GF_RUN_INSTALL(Launch);
    GF_RUN_INSTALL(End);
    GF_RUN_INSTALL(Killzone);
    GF_RUN_INSTALL(BugZone);
    GF_RUN_INSTALL(Portal);
    GF_RUN_INSTALL(GuideTrigger);
    GF_RUN_INSTALL(Locker);
    // city
    GF_RUN_INSTALL(CoinManager);
    GF_RUN_INSTALL(CoinFx);
    GF_RUN_INSTALL(Construction);
    GF_RUN_INSTALL(Upgrades);
    GF_RUN_INSTALL(Upgrade);
    GF_RUN_INSTALL(HouseTools);
    GF_RUN_INSTALL(WorldPin);
    GF_RUN_INSTALL(Timer);
    GF_RUN_INSTALL(PlayerCity);
    GF_RUN_INSTALL(FollowSmoothCity);
    GF_RUN_INSTALL(CityBase);
    GF_RUN_INSTALL(CityUI);
    GF_RUN_INSTALL(House);
    GF_RUN_INSTALL(HouseUI);
    GF_RUN_INSTALL(ConstructionUI);
    GF_RUN_INSTALL(TimerUI);
    GF_RUN_INSTALL(OfflineEarnings);
    GF_RUN_INSTALL(Road);
    GF_RUN_INSTALL(Citizen);
    GF_RUN_INSTALL(Citizens);
    // publisher services
    GF_RUN_INSTALL(CohortPage);
    // menu
    GF_RUN_INSTALL(MenuManager);
    GF_RUN_INSTALL(MenuManagerUI);
    GF_RUN_INSTALL(TitleHold);
    GF_RUN_INSTALL(Mission);
    GF_RUN_INSTALL(Missions);
    GF_RUN_INSTALL(MissionSocial);
    GF_RUN_INSTALL(Titanlab);
}

void InstallGame() {
    // This guard stands before all other steps, so a repeated call can't rename layers or run the
    // installs again.
    if (!Engine::FirstInstall(resetGame)) return;
    nameLayers();
    installComponents();
    AdOverlays::Install();
    // Comes after the component installs, so the builder is not offered before the types a scene
    // may be made of are in place.
    RegisterGameScenes();
}
