// The city camera: its views, the city base sway and the per-axis follow.
#include "game/city/FollowSmoothCity.h"
#include "tests/game/city/hub_rig.h"

using namespace hubrig;

namespace {
class CityCamera : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        Scene& s = scene();
        s.BeginBuild();
        GameObject* go = s.CreateGameObject("Main Camera");
        go->transform()->SetPosition({0, 10, -10});
        cam = go->AddComponent<FollowSmoothCity>();
        cam->ObjToFollow = walker->transform();
        cam->x = cam->z = true;
        cam->offsetHome = {0, 20, -20};
        cam->offsetCity = {0, 10, -10};
        cam->rotCity = {50, 0, 0};
        cam->offsetCitybase = {3, 8, -8};
        cam->rotCitybase = {30, 0, 0};
        cam->offsetTitanlab = {0, 5, -5};
        cam->Ycity.keys = {{0, 0}, {0.5f, 1}, {1, 0}};
        cam->range = 10;
        s.EndBuild();
        frames(1);
    }
    FollowSmoothCity* cam = nullptr;
};
}  // namespace

TEST_F(CityCamera, SwayClockRestartsOnlyOnceItPassesOne) {
    // 0.3 per second at 0.02 s a step: 0.006 a step, past 1 on step 167 (3.34 s).
    Time::fixedDeltaTime = 0.02f;
    cityUI->city = true;
    cam->time = 0;
    int restartedAt = -1;
    float last = 0;
    for (int step = 1; step <= 200 && restartedAt < 0; ++step) {
        cam->FixedUpdate();
        if (cam->time < last) restartedAt = step;
        last = cam->time;
    }
    EXPECT_EQ(restartedAt, 167);
    EXPECT_EQ(cam->time, 0.0f);
    // Half way round the clock the yaw is the top of the curve times the range.
    cam->time = 0.5f - 0.006f;
    cam->FixedUpdate();
    EXPECT_NEAR(cam->rotCitybase.y, 10, 1e-3f);
}

TEST_F(CityCamera, FollowsOnItsAxesTowardsAScaledTarget) {
    // Walking in town, facing +z: the offset settles on offsetCity plus one unit ahead, and
    // the camera on (position + offset) x 0.6 on x and z; y stays where it is.
    walker->transform()->SetPosition({10, 0, 0});
    for (int i = 0; i < 400; ++i) cam->FixedUpdate();
    Vector3 p = cam->transform()->position();
    EXPECT_NEAR(p.x, 6, 1e-3f);
    EXPECT_NEAR(p.z, -5.4f, 1e-3f);
    EXPECT_EQ(p.y, 10);
    Vector3 e = cam->transform()->rotation().eulerAngles();
    EXPECT_NEAR(e.x, 50, 1e-2f);
}

TEST_F(CityCamera, ChoosesItsViewByTheSwitchboardAndTheDistanceFromHome) {
    struct View {
        const char* name;
        bool city, titanlab;
        Vector3 at;
        Vector3 offset;
    };
    const View views[] = {
        {"home", false, false, {0, 0, 2}, {0, 20, -20}},
        {"town", false, false, {0, 0, 2.1f}, {0, 10, -9}},
        {"titan lab", false, true, {0, 0, 30}, {0, 5, -5}},
        {"city base over the lab", true, true, {0, 0, 30}, {3, 8, -8}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        cityUI->city = v.city;
        cityUI->titanlab = v.titanlab;
        walker->transform()->SetPosition(v.at);
        for (int i = 0; i < 2000; ++i) cam->FixedUpdate();
        EXPECT_NEAR((cam->offset - v.offset).magnitude(), 0, 1e-3f);
    }
}
