// Traffic car drawing in the scene's opaque and glass passes, and the road-side props.
#include "render/trafficdraw.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "assets/model.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "render/lights.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "shell/shell.h"

// Draws traffic cars and road-side props as lit pieces, each opened by BeginLitPiece and closed by
// a glPopMatrix here. DrawTrafficCars sends pass 0 to wheels, body and lamps and pass 1 to the
// glass; both read trafficCarsDraw and the matching entry of trafficCarMatrixDraws, and both skip
// a car whose type or variant is out of range. DrawPhysicsProps binds the shared textures, then
// lets ForEachPropDrawn pick the props that DrawPropBodies draws body by body.
TrafficCarDraw trafficCarsDraw[kTrafficCarRecords];

namespace {

constexpr int kPropTexture = 47;        // textureTable: the props' shared atlas
constexpr int kNormalFlatTexture = 1;   // bmpTextures

void BindUnit(GLenum unit, GLuint texture)
{
    glActiveTextureARB(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
}

bool UsableModel(const Model* model) { return model != nullptr && model->groupCount > 0; }

// The smaller limit applies because one index reads both trafficCarsDraw and
// trafficCarMatrixDraws; a negative count draws nothing.
int DrawnTrafficCars() { return std::clamp<int>(trafficCarCount, 0, std::min(kTrafficCarRecords, kMaxTrafficMatrices)); }

// The model index of a traffic car (body type + 2 x variant), -1 when either is outside its range.
int TrafficModelIndex(const TrafficCarDraw& car)
{
    if (car.model < 0 || car.model >= kTrafficBodyTypeCount || car.variant < 0 || car.variant > 1) return -1;
    return car.model + 2 * car.variant;
}

// Raises a piece by 0.05 along y, element 13 of a column-major matrix. Both passes use it, so the
// glass stays aligned with the body.
Matrix4 BodyLift()
{
    Matrix4 m;
    m.m[13] = 0.05f;
    return m;
}

void DrawTrafficPass0()
{
    UseFullProgram(ProgramKindLight);
    ClearCarPieceUniforms();
    BeginLitCarUnits();
    const int count = DrawnTrafficCars();
    for (int i = 0; i < count; ++i) {
        const TrafficCarDraw& car = trafficCarsDraw[i];
        const int index = TrafficModelIndex(car);
        // Has to precede the axle and wheel-model lookups, which use car.model as an index.
        if (index < 0) continue;
        const Matrix4& carMatrix = *trafficCarMatrixDraws[i];
        const float k = TrafficWheelScale(car.model);
        WheelPlacement wheels[4];
        TrafficWheelPlacements(trafficAxleTable[car.model], car.model, car.wheelDrop, car.wheelSpin, car.steer, wheels);
        for (const WheelPlacement& w : wheels) {
            // Two models per body type, front then rear: a rear wheel of type 1 takes entry 2 * 1
            // + 1 = 3.
            Model* wheel = trafficWheelModels[2 * car.model + (w.wheel < 2 ? 0 : 1)];
            BeginLitPiece(carMatrix, WheelMatrix(w, true), ProgramKindLight, {wheel}, k);
            SetCarUniform(lightUniforms.refInt, 0.0f);
            // Just the draw depends on the model; the glPopMatrix below runs either way, so a
            // missing wheel leaves the matrix stack balanced.
            if (UsableModel(wheel)) {
                glScalef(k, k, k);
                wheel->DrawBumpedWithTexture(GLuint(-1));
                glScalef(1.0f / k, 1.0f / k, 1.0f / k);
            }
            glPopMatrix();
        }
        BeginLitPiece(carMatrix, BodyLift(), ProgramKindLight, {trafficBodyModels[index], trafficLightModels[index]});
        if (UsableModel(trafficBodyModels[index])) trafficBodyModels[index]->DrawBumpedWithTexture(GLuint(-1));
        if (UsableModel(trafficLightModels[index]))
            trafficLightModels[index]->DrawGroupsWithUniform(0.45f * car.headlightLevel, 0.45f * car.leftLamp,
                                                              0.45f * car.rightLamp);
        glPopMatrix();
    }
    EndLitCarUnits();
}

void DrawTrafficPass1()
{
    UseFullProgram(ProgramKindLight);
    BeginLitCarUnits();
    const int count = DrawnTrafficCars();
    for (int i = 0; i < count; ++i) {
        const int index = TrafficModelIndex(trafficCarsDraw[i]);
        if (index < 0) continue;
        BeginLitPiece(*trafficCarMatrixDraws[i], BodyLift(), ProgramKindLight, {trafficGlassModels[index]});
        // Switched back off after the draw, so the glass settings do not carry over to the next
        // lit piece.
        SetCarGlassUniforms(true);
        if (UsableModel(trafficGlassModels[index])) trafficGlassModels[index]->DrawBumpedWithTexture(GLuint(-1));
        SetCarGlassUniforms(false);
        glPopMatrix();
    }
    EndLitCarUnits();
}

void DrawPropBodies(const PropDrawState& prop)
{
    if (prop.type < 0 || prop.type >= kPropModelTypes) return;
    const int bodies = std::clamp(prop.bodyCount, 0, std::min(kMaxDrawnPropBodies, kMaxPropParts));
    const Matrix4 identity;
    for (int b = 0; b < bodies; ++b) {
        // The identity stands where the cars pass their car matrix, so the body's own transform
        // alone places it.
        BeginLitPiece(identity, PropBodyMatrix(prop.bodyTransforms[b]), ProgramKindMap);
        Model* model = propModels[prop.type][b];
        if (UsableModel(model)) model->DrawWithTangents();
        glPopMatrix();
    }
}

}  // namespace

float TrafficWheelScale(int32_t bodyType) { return bodyType == 1 ? 1.5f : 1.05f; }

void TrafficWheelPlacements(const AxleRecord& axle, int32_t bodyType, const float drop[4], const float spin[4],
                            float steer, WheelPlacement out[4])
{
    static const int32_t order[4] = {2, 3, 0, 1};
    // Type 1 gives (1.5 - 1) / 2 = 0.25, so with no drop p.y is 0.47 + 0.25 = 0.72; type 0 gives
    // 0.025 and 0.495.
    const float lift = (TrafficWheelScale(bodyType) - 1.0f) / 2.0f;
    for (int k = 0; k < 4; ++k) {
        // Wheel number w indexes drop and spin, while k is the drawing position: out[0] describes
        // wheel 2, rear +z.
        const int32_t w = order[k];
        const bool front = w < 2, plusZ = w % 2 == 0;
        WheelPlacement& p = out[k];
        p.wheel = w;
        p.x = front ? axle.frontAxleX * 0.77f / 1.67f : -axle.rearAxleX * 0.77f / 1.67f;
        p.y = 0.47f - drop[w] + lift;
        p.z = plusZ ? 1.37f : -1.37f;
        p.camberDegrees = 0.0f;
        p.steerDegrees = front ? steer * kSteerDegreesPerUnit : 0.0f;
        p.spinDegrees = spin[w];
        p.flip = plusZ ? 0 : 1;
    }
}

Matrix4 PropBodyMatrix(const neT3& t)
{
    Matrix4 m;
    // Together with the four assignments after it, the loop writes all 16 elements, so nothing of
    // the default matrix remains.
    for (int c = 0; c < 3; ++c) {
        m.m[c * 4 + 0] = t.rot.M[c][0];
        m.m[c * 4 + 1] = t.rot.M[c][1];
        m.m[c * 4 + 2] = t.rot.M[c][2];
        m.m[c * 4 + 3] = 0.0f;
    }
    m.m[12] = t.pos[0];
    m.m[13] = t.pos[1];
    m.m[14] = t.pos[2];
    m.m[15] = 1.0f;
    return m;
}

void DrawTrafficCars(int32_t pass)
{
    if (pass == 0) DrawTrafficPass0();
    else if (pass == 1) DrawTrafficPass1();
}

void DrawPhysicsProps()
{
    // Unit 2 is bound first so that unit 0 is the active one when the props are drawn.
    BindUnit(GL_TEXTURE2_ARB, bmpTextures[kNormalFlatTexture]);
    const int atlas = textureTable[kPropTexture].glName;
    BindUnit(GL_TEXTURE0_ARB, atlas < 0 ? 0u : static_cast<GLuint>(atlas));
    // The Map program has no RefInt, so no reflection strength is sent; the race step recharges the
    // awake props' impact-sound gate.
    const int32_t count = std::clamp(propCountDraw, 0, kMaxWorldProps);
    ForEachPropDrawn(visibleCells, std::clamp(visibleCellCount, 0, kMaxCellList), worldCells, worldCellCount, propsDraw,
                     count, [](int32_t p) { DrawPropBodies(propsDraw[p]); });
    glActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}
