#pragma once
// The city's switchboard: which station panels are wanted, the city totals, and the
// per-frame blend of every panel's "blendUI" towards shown or hidden.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

class Animator;
class Text;
struct UIRect;

class CityUI : public Behaviour {
public:
    Ref<Animator> homeAnim;          // shown within 2 units of the world origin
    Ref<Animator> cityAnim;          // the city totals at the city base
    Ref<Animator> constructionAnim;  // an unbuilt construction
    Ref<Animator> houseAnim;         // an unbuilt house plot
    Ref<Animator> houseBAnim;        // a built house plot (upgrade)
    Ref<Animator> offlineAnim;       // the station tagged "Offline"
    Ref<Animator> titanlabAnim;
    Ref<Animator> missionsAnim;
    Ref<Animator> timerAnim;  // a timed unlock still waiting
    bool city = false;
    bool construction = false;
    bool house = false;
    bool houseB = false;
    bool offline = false;
    bool titanlab = false;
    bool missions = false;
    bool timer = false;
    Ref<Text> citizensTxt;
    Ref<Text> housesTxt;
    Ref<Text> totalOfflineTxt;   // coins a day away pays
    Ref<Text> totalOfflineTxtC;  // citizens a day away brings
    Ref<Transform> player;

    // Sets the panel flag of a station kind ("House", "Offline", "Titanlab", "Missions").
    void SwitchState(const std::string& id, bool enable);
    // Rewrites the city totals from the store.
    void UpdateTexts();
    // The screen rectangle overlaps a shown panel's card or the top bar (what a board pinned
    // over the town must not peek out from under).
    bool Covers(const UIRect& r);

    void Start() override;
    void Update() override;

    // Blend step of one panel's "blendUI" towards `target` (per frame, not frame-time scaled).
    static constexpr float kBlend = 0.1f;

private:
    // The screen rectangles of what covers the town this frame (shown panels' cards, the
    // top bar's pieces), gathered once per frame when first asked.
    std::vector<UIRect> covers_;
    long long coversFrame_ = -1;
};
