#pragma once
// Start-of-city work on the preference store: the first-launch set-up, the fold of a coin
// balance that an earlier version stored as an integer, and the repair of mission slots.
// The lists (upgrade catalogue, constructions, timers, guide arrows) come from the scene.
class Upgrades;
class Scene;

namespace SavedProgress {
// All three, in order; the catalogue's scene supplies the other lists.
void RunAtCityStart(Upgrades& catalogue);
// Writes every first-launch key when "firstLaunch" is not 1; may zero timers' waits.
void FirstLaunch(Scene& scene, const Upgrades& catalogue);
// The first-launch set-up before any scene has started, whichever comes first: the lists
// are read from the city's scene file, built inert (nothing in it wakes). False when the
// city scene cannot be read; the city's own start then does the set-up. What the city's
// file brings in (its models, its music) is kept for the city when it comes next; else
// (`cityNext` false: the first scene is a level) it is let go once the first scene is in,
// but for what that scene uses.
bool FirstLaunchBeforeFirstScene(bool cityNext = true);
void FoldLegacyCoins();
void RepairMissions();
}  // namespace SavedProgress
