#pragma once
// Start-of-city work on the preference store: the first-launch set-up, the fold of a coin
// balance that an earlier version stored as an integer, and the repair of mission slots.
// The lists (upgrade catalogue, constructions, timers, guide arrows) come from the city's scene.
#include <string>
#include <utility>
#include <vector>

#include "game/city/UpgradeVar.h"

class Upgrades;
class Scene;

namespace SavedProgress {
// What the first launch reads from the city, in the order the city's objects are built.
struct CityLists {
    std::vector<UpgradeVar> upgrades;                 // the catalogue's first values and prices
    std::vector<std::string> stations;                // every construction's id
    std::vector<std::pair<std::string, int>> timers;  // every timed station: id, full wait
    size_t guideArrows = 0;                           // the guide's arrows
};
// The lists of a built city scene (inactive objects too) and its catalogue.
CityLists ListsOf(const Scene& city, const Upgrades& catalogue);
// The same lists read from the city's scene file and the templates it places, as data only:
// no object of the city is built, no model, mesh, sound or picture is made. False (with the
// file's fault) when the file or a template cannot be read.
bool ReadCityLists(CityLists& out, std::string* error = nullptr);

// All three, in order; the catalogue's scene supplies the other lists.
void RunAtCityStart(Upgrades& catalogue);
// Writes every first-launch key when "firstLaunch" is not 1, all in one batch.
void FirstLaunch(const CityLists& city);
void FirstLaunch(Scene& scene, const Upgrades& catalogue);
// The game's scenes as built from their files (scenes/<NAME>.json). A scene that holds the
// upgrade catalogue (the city) gets the first-launch set-up from its own objects, done before
// any of them wakes or reads the store. Any other scene but "Launch", built while a set-up
// left to the city is still pending, gets it from the city's lists first (ReadCityLists).
bool BuildScene(Scene& scene, const std::string& name);
// The first-launch set-up before the first scene, whichever it is. `cityBuildsNext`: the city
// (or the launch, which goes on to it) is built next with nothing written to the store in
// between; the set-up is then left to the city's build (BuildScene), so the city is built
// once. Else the lists are read from the city's file as data (ReadCityLists) and the store is
// set up here. False when they cannot be read; the city's own start then does the set-up.
bool FirstLaunchBeforeFirstScene(bool cityBuildsNext);
// Loads into the template store the templates the city's scene file names (found in its text,
// not parsed: every "<path>.json" string), so that its build finds them loaded. One that does
// not load is left to the build, which says why.
void LoadCityTemplates();
// Forgets a set-up left to the city (the engine's reset).
void Reset();
void FoldLegacyCoins();
void RepairMissions();
}  // namespace SavedProgress
