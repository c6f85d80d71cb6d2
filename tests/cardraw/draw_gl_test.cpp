// The car, traffic, prop and shadow drawing on Mesa with the generated base/: silhouettes of every
// car model and traffic body, lamp models and glows by their levels, police flashers, traffic
// signals, the traffic count, shadows and underglow under their wheels, props at their poses, and
// the GL state each draw leaves.
#include <cmath>
#include <vector>

#include "assets/route.h"
#include "cardraw_gl.h"
#include "render/lights.h"
#include "render/scenepass.h"
#include "sim/props.h"

using namespace cardrawtest;

namespace {

// Pixel coordinates of a world point under the current matrices and viewport; false behind the eye.
bool Project(float x, float y, float z, int& px, int& py)
{
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    if (!gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz) || wz < 0 || wz > 1) return false;
    px = static_cast<int>(wx);
    py = static_cast<int>(wy);
    return px >= 0 && px < kViewW && py >= 0 && py < kViewH;
}

int NonBlack(const Pixels& p, int x0 = 0, int x1 = kViewW, int y0 = 0, int y1 = kViewH)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2]) > 0;
    return n;
}

// The markers' route points moved far from every view of these tests.
void MoveRouteAway()
{
    for (int k = 0; k < 3; ++k) racePath[k].position.Set(5000.0f + 7.0f * k, 0.0f, 5000.0f);
    racePathLastIndex = 2;
}

void SetLamps(RaceCar& car, float headlight, float brake, float reverse)
{
    car.headlightLevel = headlight;
    car.brakeLights = brake;
    car.reverseLights = reverse;
}

}  // namespace

TEST_F(CarDrawGl, EveryCarModelDrawsItsBodyWheelsAndGlassWhereTheCarStands)
{
    for (int model = 0; model < kLoadableCarModels; ++model) {
        SCOPED_TRACE(model);
        LoadRacer(1, model);
        ASSERT_NE(carBodyModels[1], nullptr);
        ASSERT_GT(carBodyModels[1]->groupCount, 0);
        PlaceRacer(1, 0.0f, 0.0f, 0.0f);
        TakeCarDrawSnapshot();
        // From the car's +z side: the nose (+x) to the right of the picture.
        View(0.0f, 0.5f, 14.0f, 0.0f, 0.0f, 0.0f);
        DrawRacerCars(0);
        ExpectLitPassEnded();
        const Pixels opaque = ReadView();
        // Body and wheels between the tail and the nose, nothing beyond.
        EXPECT_GT(opaque.Covered(55, 105, 40, 80), 400);
        EXPECT_EQ(opaque.Covered(0, 40), 0);
        EXPECT_EQ(opaque.Covered(120, kViewW), 0);
        int wx = 0, wy = 0;
        ASSERT_TRUE(Project(1.9f, -0.5f, 1.15f, wx, wy));
        EXPECT_GT(opaque.At(wx, wy)[3], 0) << "front wheel";

        View(0.0f, 0.5f, 14.0f, 0.0f, 0.0f, 0.0f);
        DrawRacerCars(1);
        ExpectLitPassEnded();
        const Pixels glass = ReadView();
        EXPECT_GT(glass.Covered(55, 105, 55, 90), 50) << "glass";
        EXPECT_EQ(glass.Covered(0, 40), 0);
    }
}

TEST_F(CarDrawGl, AllFourRaceCarsGetBodiesAndGlassInEveryFrame)
{
    // Slot 0 holds the garage's car from the start-up load; slots 1 to 3 three other models.
    for (int slot = 1; slot < MaxRaceCars; ++slot) LoadRacer(slot, 4 * slot);
    const float x[4] = {-12.0f, -4.0f, 4.0f, 12.0f};
    for (int i = 0; i < MaxRaceCars; ++i) PlaceRacer(i, x[i], 0.0f, 0.0f);
    TakeCarDrawSnapshot();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        View(0.0f, 3.0f, 26.0f, 0.0f, 0.0f, 0.0f);
        DrawRacerCars(pass);
        const Pixels p = ReadView();
        for (int i = 0; i < MaxRaceCars; ++i) {
            int px = 0, py = 0;
            ASSERT_TRUE(Project(x[i], 0.0f, 0.0f, px, py));
            EXPECT_GT(p.Covered(px - 4, px + 5, py - 2, py + 8), 0) << "car " << i;
        }
    }
}

TEST_F(CarDrawGl, LampModelLightsItsGroupsByHeadlightBrakeAndReverseLevels)
{
    LoadRacer(1, 0);
    PlaceRacer(1, 0.0f, 0.0f, 0.0f);
    // The lamp model alone (the generated lenses sit just inside the body's tail face).
    Model* body = carBodyModels[1];
    carBodyModels[1] = nullptr;
    auto draw = [](float headlight, float brake, float reverse) {
        SetLamps(raceCars[1], headlight, brake, reverse);
        TakeCarDrawSnapshot();
        View(-8.0f, 0.3f, 0.0f, 0.0f, -0.1f, 0.0f);   // from behind
        DrawRacerCars(0);
        return ReadView();
    };
    const Pixels dark = draw(0, 0, 0);
    const struct {
        float headlight, brake, reverse;
        bool clear;   // the clear reverse lenses gain green as much as red; the red lenses gain red
    } cases[] = {{1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headlight << " " << c.brake << " " << c.reverse);
        const Pixels lit = draw(c.headlight, c.brake, c.reverse);
        const long red = lit.Sum(0) - dark.Sum(0), green = lit.Sum(1) - dark.Sum(1);
        EXPECT_GT(red, 300);
        if (c.clear) {
            EXPECT_GT(green, red / 2);
        } else {
            EXPECT_LT(green, red / 2);
        }
    }
    carBodyModels[1] = body;
}

TEST_F(CarDrawGl, GlowsShowByLevelAndOnlyAlongTheirLampAxis)
{
    LoadRacer(1, 0);
    PlaceRacer(1, 0.0f, 0.0f, 0.0f);
    enum From { Front, Behind, Side };
    const struct {
        From from;
        float headlight, brake, reverse;
        bool red, green;
    } cases[] = {
        {Front, 1, 0, 0, true, true},     // headlights (1, 1, 0.75)
        {Behind, 1, 0, 0, true, false},   // the tail lights, not the headlights
        {Behind, 0, 1, 0, true, false},   // brake lights
        {Behind, 0, 0, 1, true, true},    // reverse lights, grey
        {Behind, 0, 0, 0, false, false},
        {Front, 0, 1, 1, false, false},   // rear lamps do not shine forward
        {Side, 1, 1, 1, false, false},    // 90 degrees off every lamp axis
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " levels " << c.headlight << " " << c.brake << " "
                                        << c.reverse);
        SetLamps(raceCars[1], c.headlight, c.brake, c.reverse);
        TakeCarDrawSnapshot();
        if (c.from == Front) View(12.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f);
        else if (c.from == Behind) View(-12.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f);
        else View(0.0f, 0.3f, 12.0f, 0.0f, 0.0f, 0.0f);
        effectCarMatrix = *raceCarMatrixDraws[1];
        neV3 forward;
        forward.Set(1, 0, 0);
        DrawCarLights(forward, 1, 1);
        const Pixels p = ReadView();
        EXPECT_EQ(p.Sum(0) > 500, c.red) << p.Sum(0);
        EXPECT_EQ(p.Sum(1) > 500, c.green) << p.Sum(1);
        ExpectDepthWritesOnBlendOff();
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[3], 1.0f);
    }

    // Tail lights glow at three quarters of the headlight level: half the level, half the light.
    auto tail = [](float level) {
        SetLamps(raceCars[1], level, 0, 0);
        TakeCarDrawSnapshot();
        View(-12.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f);
        effectCarMatrix = *raceCarMatrixDraws[1];
        neV3 forward;
        forward.Set(1, 0, 0);
        DrawCarLights(forward, 1, 1);
        return ReadView().Sum(0);
    };
    const double ratio = double(tail(0.5f)) / double(tail(1.0f));
    EXPECT_NEAR(ratio, 0.5, 0.08);
}

TEST_F(CarDrawGl, HeadlightGlowsSitOnTheirLampEntryAndItsMirror)
{
    // Model 4's layout, seen from ahead and a little to the side and above, so the two glows and the
    // car's centre fall on different pixels.
    LoadRacer(1, 4);
    PlaceRacer(1, 0.0f, 0.0f, 0.0f);
    SetLamps(raceCars[1], 1.0f, 0.0f, 0.0f);
    TakeCarDrawSnapshot();
    View(9.0f, 1.5f, 1.0f, 0.0f, 0.5f, 0.0f);
    const float* lamp = carLightPositions[CarLampLayoutGroup(4)][0];
    ASSERT_GT(std::fabs(lamp[2]), 0.2f) << "the headlight entry lies on the car's middle";
    int lampX, lampY, mirrorX, mirrorY;
    ASSERT_TRUE(Project(lamp[0], lamp[1], lamp[2], lampX, lampY));
    ASSERT_TRUE(Project(lamp[0], lamp[1], -lamp[2], mirrorX, mirrorY));
    effectCarMatrix = *raceCarMatrixDraws[1];
    neV3 forward;
    forward.Set(1, 0, 0);
    DrawCarLights(forward, 1, 1);
    const Pixels p = ReadView();

    // The brightest pixel on each side of the line between the two lamps' screen points.
    const int split = (lampX + mirrorX) / 2;
    auto brightest = [&](int x0, int x1, int& bx, int& by) {
        int best = -1;
        for (int y = 0; y < kViewH; ++y)
            for (int x = x0; x < x1; ++x) {
                const int v = p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2];
                if (v > best) {
                    best = v;
                    bx = x;
                    by = y;
                }
            }
        return best;
    };
    int ax = 0, ay = 0, bx = 0, by = 0;
    const bool lampLeft = lampX < mirrorX;
    ASSERT_GT(brightest(0, split, ax, ay), 200);
    ASSERT_GT(brightest(split, kViewW, bx, by), 200);
    const int wantAx = lampLeft ? lampX : mirrorX, wantAy = lampLeft ? lampY : mirrorY;
    const int wantBx = lampLeft ? mirrorX : lampX, wantBy = lampLeft ? mirrorY : lampY;
    EXPECT_NEAR(ax, wantAx, 2);
    EXPECT_NEAR(ay, wantAy, 2);
    EXPECT_NEAR(bx, wantBx, 2);
    EXPECT_NEAR(by, wantBy, 2);
}

TEST_F(CarDrawGl, PoliceCarsFlashRedAndBlueInTurnAndOtherModelsDoNot)
{
    const float pi = 3.14159265f;
    const struct {
        int model;
        float t;
        bool red, blue;
    } cases[] = {
        {15, pi / 24, true, false}, {15, 0.0f, false, true}, {16, pi / 24, true, false},
        {16, 0.0f, false, true},    {0, pi / 24, false, false}, {0, 0.0f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " t " << c.t);
        LoadRacer(1, c.model);
        PlaceRacer(1, 0.0f, 0.0f, 0.0f);
        SetLamps(raceCars[1], 0, 0, 0);
        TakeCarDrawSnapshot();
        View(10.0f, 4.0f, 0.0f, 0.0f, 1.2f, 0.0f);
        renderFrameStep = 0.0f;
        policeFlashClock = c.t;
        effectCarMatrix = *raceCarMatrixDraws[1];
        neV3 forward;
        forward.Set(1, 0, 0);
        DrawCarLights(forward, 1, 1);
        const Pixels p = ReadView();
        EXPECT_EQ(p.Sum(0) > 500, c.red) << p.Sum(0);
        EXPECT_EQ(p.Sum(2) > 500, c.blue) << p.Sum(2);
        EXPECT_LT(p.Sum(1), 100);
    }
    // The clock moves once per police car drawn, by a hundredth of the frame step.
    LoadRacer(1, 15);
    TakeCarDrawSnapshot();
    policeFlashClock = 1.0f;
    renderFrameStep = 3.0f;
    neV3 forward;
    forward.Set(1, 0, 0);
    DrawCarLights(forward, 1, 1);
    EXPECT_FLOAT_EQ(policeFlashClock, 1.03f);
}

TEST_F(CarDrawGl, TrafficLampsFollowTheirHeadlightAndSignalLevels)
{
    PlaceTraffic(0, 0.0f, 0.0f, 0.0f);
    enum From { Front, Behind };
    const struct {
        int type;
        From from;
        float headlight, left, right;
        bool red, greenLeft, greenRight;   // picture halves; +z (the right signals) on the right from behind
    } cases[] = {
        {0, Behind, 0, 0, 0, true, false, false},   // tail lights at a fixed three quarters
        {0, Behind, 0, 0, 1, true, false, true},
        {0, Behind, 0, 1, 0, true, true, false},
        {0, Behind, 1, 0, 0, true, false, false},   // headlights shine forward only
        {0, Front, 1, 0, 0, true, true, true},
        {1, Behind, 0, 1, 1, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.from << " levels " << c.headlight << " "
                                        << c.left << " " << c.right);
        TrafficCar& car = trafficCars[0];
        car.model = c.type;
        car.headlightLevel = c.headlight;
        car.leftLamp = c.left;
        car.rightLamp = c.right;
        TakeCarDrawSnapshot();
        if (c.from == Behind) View(-16.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f);
        else View(16.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f);
        effectCarMatrix = *trafficCarMatrixDraws[0];
        neV3 forward;
        forward.Set(1, 0, 0);
        DrawCarLights(forward, 0, 0);
        const Pixels p = ReadView();
        EXPECT_EQ(p.Sum(0) > 500, c.red) << p.Sum(0);
        EXPECT_EQ(p.Sum(1, 0, kViewW / 2) > 150, c.greenLeft) << p.Sum(1, 0, kViewW / 2);
        EXPECT_EQ(p.Sum(1, kViewW / 2, kViewW) > 150, c.greenRight) << p.Sum(1, kViewW / 2, kViewW);
        ExpectDepthWritesOnBlendOff();
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
}

TEST_F(CarDrawGl, EffectsPassGivesGlowsToExactlyTheTrafficCarsInUse)
{
    MoveRouteAway();
    // Four traffic cars abreast, seen from behind: cars 0 and 1 on the left half of the picture.
    const float z[4] = {-9.0f, -3.0f, 3.0f, 9.0f};
    for (int i = 0; i < 4; ++i) PlaceTraffic(i, 0.0f, 0.0f, z[i]);
    const struct {
        int traffic, count;
        bool left, right;
    } cases[] = {{0, 4, false, false}, {1, 2, true, false}, {2, 4, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cityTraffic " << c.traffic << " count " << c.count);
        cityTraffic = c.traffic;
        trafficCarCount = c.count;
        TakeCarDrawSnapshot();
        View(-25.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f);
        DrawRacerCars(2);
        const Pixels p = ReadView();
        EXPECT_EQ(p.Sum(0, 0, kViewW / 2) > 500, c.left);
        EXPECT_EQ(p.Sum(0, kViewW / 2, kViewW) > 500, c.right);
        ExpectDepthWritesOnBlendOff();
    }
}

TEST_F(CarDrawGl, TrafficBodiesOfEachTypeAndVariantDrawInBothPassesAndNoneWithoutTraffic)
{
    PlaceTraffic(0, 0.0f, 0.0f, 0.0f);
    for (int type = 0; type < 2; ++type)
        for (int variant = 0; variant < 2; ++variant) {
            SCOPED_TRACE(testing::Message() << "type " << type << " variant " << variant);
            trafficCars[0].model = type;
            trafficCars[0].variant = variant;
            trafficCarCount = 1;
            TakeCarDrawSnapshot();
            View(0.0f, 1.5f, 22.0f, 0.0f, 1.0f, 0.0f);
            DrawTrafficCars(0);
            ExpectLitPassEnded();
            const Pixels body = ReadView();
            EXPECT_GT(body.Covered(60, 100, 50, 80), 600);
            EXPECT_EQ(body.Covered(0, 25), 0);
            EXPECT_EQ(body.Covered(135, kViewW), 0);
            // The wheel at the front +z corner.
            int wx = 0, wy = 0;
            const float x = type ? 2.85868f : 2.12096f;
            ASSERT_TRUE(Project(x, type ? -0.2f : -0.45f, 1.37f, wx, wy));
            EXPECT_GT(body.At(wx, wy)[3], 0) << "front wheel";

            View(0.0f, 1.5f, 22.0f, 0.0f, 1.0f, 0.0f);
            DrawTrafficCars(1);
            ExpectLitPassEnded();
            EXPECT_GT(ReadView().Covered(), 50) << "glass";
        }
    trafficCarCount = 0;
    for (int pass = 0; pass < 3; ++pass) {
        View(0.0f, 1.5f, 22.0f, 0.0f, 1.0f, 0.0f);
        DrawTrafficCars(pass);
        EXPECT_EQ(ReadView().Covered(), 0) << pass;
    }
}

namespace {

// A mid-grey opaque floor at y = 0 around the origin.
void DrawFloor()
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-20, 0, -20);
    glVertex3f(-20, 0, 20);
    glVertex3f(20, 0, 20);
    glVertex3f(20, 0, -20);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace

TEST_F(CarDrawGl, ShadowsDarkenTheFloorAndFollowTheWheelDrops)
{
    // The race car stands 1.0 above the floor with its wheels dropped 1.0: the shadow lies just above.
    PlaceRacer(1, 0.0f, 1.0f, 0.0f);
    animationClock = 3.14159265f / 16.0f;   // model 0's underglow at full alpha
    struct Look {
        unsigned char centre[4], rearPlusZ[4], frontMinusZ[4];
    };
    auto draw = [](int model, float dropWheel2) {
        raceCars[1].model = model;
        raceCars[1].wheelDropDraw[2] = dropWheel2;
        TakeCarDrawSnapshot();
        View(0.0f, 22.0f, 10.0f, 0.0f, 0.0f, 0.0f);
        DrawFloor();
        DrawCarShadowsAndUnderglow();
        ExpectDepthWritesOnBlendOff();
        const Pixels p = ReadView();
        Look look{};
        int x = 0, y = 0;
        EXPECT_TRUE(Project(0.0f, 0.0f, 0.0f, x, y));
        std::copy(p.At(x, y), p.At(x, y) + 4, look.centre);
        EXPECT_TRUE(Project(-2.5f, 0.0f, 0.9f, x, y));
        std::copy(p.At(x, y), p.At(x, y) + 4, look.rearPlusZ);
        EXPECT_TRUE(Project(2.5f, 0.0f, -0.9f, x, y));
        std::copy(p.At(x, y), p.At(x, y) + 4, look.frontMinusZ);
        return look;
    };
    const int floorGrey = 127;

    // Police model: the shadow alone darkens the floor, grey stays grey, and the floor stays opaque.
    Look police = draw(15, 1.0f);
    EXPECT_LT(police.centre[0], floorGrey - 20);
    EXPECT_NEAR(police.centre[0], police.centre[2], 2);
    EXPECT_EQ(police.centre[3], 255);
    EXPECT_LT(police.rearPlusZ[0], floorGrey - 5);
    // Wheel 2 (rear, +z) drops into a dip: its corner of the shadow sinks under the floor, the others stay.
    Look dipped = draw(15, 1.5f);
    EXPECT_NEAR(dipped.rearPlusZ[0], floorGrey, 2);
    EXPECT_EQ(dipped.frontMinusZ[0], police.frontMinusZ[0]);
    EXPECT_EQ(dipped.centre[3], 255);

    // Model 0: a red underglow over the shadow, the floor still opaque.
    Look glow = draw(0, 1.0f);
    EXPECT_GT(glow.centre[0], glow.centre[1] + 40);
    EXPECT_EQ(glow.centre[3], 255);
    raceCars[1].wheelDropDraw[2] = 1.0f;

    // A traffic car's shadow is drawn only while it is in use.
    PlaceRacer(1, 0.0f, -500.0f, 0.0f);
    PlaceTraffic(0, 0.0f, 1.0f, 0.0f);
    for (int count : {0, 1}) {
        trafficCarCount = count;
        TakeCarDrawSnapshot();
        View(0.0f, 22.0f, 10.0f, 0.0f, 0.0f, 0.0f);
        DrawFloor();
        DrawCarShadowsAndUnderglow();
        const Pixels p = ReadView();
        int x = 0, y = 0;
        ASSERT_TRUE(Project(0.0f, 0.0f, 0.0f, x, y));
        if (count) {
            EXPECT_LT(p.At(x, y)[0], floorGrey - 20);
        } else {
            EXPECT_NEAR(p.At(x, y)[0], floorGrey, 2);
        }
    }
}

TEST_F(CarDrawGl, PropsAreDrawnFromTheirDrawCopiesAtTheirPoses)
{
    // The prop type with the largest first body that has a model.
    int type = -1;
    float best = 0.0f;
    for (int t = 0; t < kPropModelTypes; ++t) {
        const Model* m = propModels[t][0];
        const neV3 box = propShapes[t][0].boxSize;
        const float volume = box[0] * box[1] * box[2];
        if (m && m->groupCount > 0 && volume > best && box[1] < 4.0f) {
            best = volume;
            type = t;
        }
    }
    ASSERT_GE(type, 0);

    WorldCell* cells = new WorldCell[1];
    cells[0].propCount = 1;
    cells[0].propIndices = new int[1]{0};
    WorldCell* savedCells = worldCells;
    const int savedCount = worldCellCount;
    worldCells = cells;
    worldCellCount = 1;

    auto draw = [&](unsigned char awake, float distanceSq, int cellsVisible, float x) {
        PropDrawState& prop = propsDraw[0];
        prop = PropDrawState{};
        prop.awake = awake;
        prop.type = type;
        prop.bodyCount = 1;
        prop.distanceSq = distanceSq;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) prop.bodyTransforms[0].rot.M[c][r] = c == r ? 1.0f : 0.0f;
        prop.bodyTransforms[0].pos.Set(x, 0.0f, 0.0f);
        propCountDraw = 1;
        visibleCells[0] = 0;
        visibleCellCount = cellsVisible;
        View(0.0f, 2.0f, 14.0f, 0.0f, 0.0f, 0.0f);
        glUseProgramObjectARB(mapProgram);
        UploadLightingUniforms(ProgramKindMap);
        DrawPhysicsProps();
        glUseProgramObjectARB(0);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE0_ARB);
        return ReadView();
    };
    const struct {
        unsigned char awake;
        float distanceSq;
        int cellsVisible;
        bool drawn;
    } cases[] = {{0, 100.0f, 1, true}, {0, 22500.0f, 1, false}, {0, 100.0f, 0, false}, {1, 1e6f, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "awake " << int(c.awake) << " distanceSq " << c.distanceSq << " cells "
                                        << c.cellsVisible);
        const Pixels p = draw(c.awake, c.distanceSq, c.cellsVisible, 0.0f);
        int x = 0, y = 0;
        ASSERT_TRUE(Project(0.0f, 0.0f, 0.0f, x, y));
        EXPECT_EQ(NonBlack(p, x - 3, x + 4, y - 3, y + 4) > 0, c.drawn);
    }
    // Moved along x, the prop is drawn where its pose says.
    const Pixels moved = draw(1, 0.0f, 0, 5.0f);
    int x = 0, y = 0;
    ASSERT_TRUE(Project(5.0f, 0.0f, 0.0f, x, y));
    EXPECT_GT(NonBlack(moved, x - 3, x + 4, y - 3, y + 4), 0);
    ASSERT_TRUE(Project(-5.0f, 0.0f, 0.0f, x, y));
    EXPECT_EQ(NonBlack(moved, x - 3, x + 4, y - 3, y + 4), 0);

    propCountDraw = 0;
    visibleCellCount = 0;
    worldCells = savedCells;
    worldCellCount = savedCount;
    delete[] cells;
}

// The race load makes every build of the car lighting program that the car passes can choose: no
// lamp count or headlight a car piece meets in a frame makes another, and the load leaves no
// scissor behind for the frames.
TEST_F(CarDrawGl, RaceLoadMakesEveryCarLightBuildTheCarPassesCanChoose)
{
    LoadRacer(3, 15);   // a police car among them
    TakeCarDrawSnapshot();
    PrepareRaceCarBuilds();
    const int made = LeanBuildCount(ProgramKindLight);
    EXPECT_EQ(made, kCarLightBuildCount);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    for (uint32_t reach = 0; reach <= (kLitLampMask | kHeadlightReaches); ++reach) UseCarLightBuild(reach);
    glUseProgramObjectARB(0);
    UseFullPrograms();
    EXPECT_EQ(LeanBuildCount(ProgramKindLight), made);
}
