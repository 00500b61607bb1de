#pragma once
// The rest poses a titan's animated body eases into after every clip change: for each clip
// (walks 1-4, turns by their angle, punches 201-205) the body's height and rest rotation, per
// kind of titan. The titan clips are authored against the plain titan's rows
// (tools/gen_titans.cpp): change those and write the clips again.

struct TitanPose {
    float y;           // the body's local height
    float ex, ey, ez;  // its rest rotation as Euler angles
};
struct TitanPoseRow {
    int clip;
    TitanPose plain, sexyR, colossal;
};

// One row a clip, the three kinds of titan in columns.
// clang-format off
inline constexpr TitanPoseRow kTitanPoses[] = {
    // clip  the plain titan: height, rest rotation          the sexyR titan                                      the colossal one
    {1,   {-3.172734f, -85.33007f, -83.69269f, 75.64793f},  {-0.1336057f, 1.146271f, -7.869736f, 4.191917f},     {0.8337569f, 8.242035f, -28.06764f, 2.744996f}},
    {2,   {-2.197944f, -66.41256f, -33.37465f, -5.965263f}, {-0.1336057f, 1.146271f, -7.869736f, 4.191917f},     {0.8833082f, -6.731202f, -25.44861f, -0.8345346f}},
    {3,   {-2.665045f, -87.33691f, 157.7666f, 170.2705f},   {-0.1243361f, -6.204658f, -27.4359f, -0.8321058f},   {0.7683203f, -1.58312f, -35.31448f, 5.38085f}},
    {4,   {-1.148395f, -82.63195f, 118.7727f, -148.9033f},  {-0.09897247f, -7.509455f, -37.79509f, -2.390589f},  {0.7683203f, -1.58312f, -35.31448f, 5.38085f}},
    {45,  {-1.551109f, -77.87531f, 2.938919f, 7.634134f},   {-0.07646095f, 12.01095f, 10.90413f, 1.799097f},     {0.8394457f, 11.04044f, 15.84164f, 6.007862f}},
    {-45, {-1.563985f, -77.8755f, -2.945497f, -7.625879f},  {-0.07692902f, 12.01087f, -10.9074f, -1.801998f},    {0.8356156f, 11.34062f, -5.876678f, 2.782613f}},
    {90,  {-1.324329f, -75.1178f, 4.154155f, 7.591752f},    {-0.06128891f, 14.90687f, 12.2404f, 2.206507f},      {0.8436852f, 13.35138f, 17.08031f, 6.287207f}},
    {-90, {-1.344315f, -75.17285f, -4.128981f, -7.591367f}, {-0.06188911f, 14.90634f, -12.2545f, -2.235322f},    {0.8387768f, 13.68027f, -7.044524f, 2.71015f}},
    {180, {-0.9491281f, -75.05283f, 6.001729f, 10.70148f},  {-0.03806259f, 14.67195f, 17.25508f, 3.106442f},     {0.8725116f, 13.47627f, 21.35653f, 6.796297f}},
    {201, {-1.989626f, -75.93494f, -39.47107f, 47.58783f},  {-0.1352273f, 7.76907f, 25.37363f, 5.386004f},       {0.8118235f, 8.151018f, 58.1782f, 3.145265f}},
    {202, {-1.948474f, -68.13561f, 56.55235f, -9.658301f},  {-0.1461659f, 17.63568f, 58.50257f, -6.416701f},     {0.8118235f, 8.151018f, 58.1782f, 3.145265f}},
    {203, {-0.7778482f, -82.42754f, -111.5712f, 111.0131f}, {-0.008703536f, -4.305175f, -0.3031119f, 7.240862f}, {0.869015f, 21.83391f, 22.13758f, 14.67844f}},
    {204, {-1.637755f, -88.62997f, 96.33953f, -79.49569f},  {-0.05132027f, 2.751065f, 12.98302f, 0.2065826f},    {0.7810433f, 30.26699f, 16.50557f, 6.330562f}},
    {205, {-1.570892f, -84.65426f, 115.9302f, -70.20457f},  {-0.07263718f, 1.490606f, 40.32716f, -3.946856f},    {0.8360426f, 6.530242f, 45.04716f, 5.505652f}},
};
// clang-format on

// The row of a clip, or null for a clip with no rest pose of its own.
constexpr const TitanPoseRow* FindTitanPose(int clip) {
    for (const TitanPoseRow& r : kTitanPoses)
        if (r.clip == clip) return &r;
    return nullptr;
}
