// Tyre marks and tyre smoke: emission from the chassis controller, ageing, publishing and drawing.
#include "sim/tyremarks.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/texture.h"
#include "render/billboard.h"
#include "render/camera.h"
#include "shell/random.h"
#include "shell/shell.h"
#include "sim/racecar.h"

// Lays skid-mark quads and smoke puffs into fixed-size rings, one per car and wheel, and passes
// them from the worker to the drawing thread through two copies. Emission writes the first pair of
// rings, PublishTyreEffects brings the step pair up to it, and SnapshotTyreEffects brings the draw
// pair up to the step pair, from which the draw functions take their quads and puffs. Marks travel
// as lists of changed slots, so a writer of tyreMarks has to record its slots or call
// MarkTyreRingsChanged. Smoke needs no list, since the alive flags on both sides show what to
// copy.
TyreMarkRings tyreMarks;
TyreSmokeRings tyreSmoke;
TyreMarkRings tyreMarksStep;
TyreSmokeRings tyreSmokeStep;
TyreMarkRings tyreMarksDraw;
TyreSmokeRings tyreSmokeDraw;

namespace {

constexpr float kMarkHalfWidth = 0.25f;
constexpr float kEffectThreshold = 0.001f;
constexpr int kMaxSegmentsPerCall = 20;
constexpr int kMarkTexture = 7;
constexpr int kSmokeTexture = 4;

float Clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

neV3 Lerp(const neV3& a, const neV3& b, float t) { return a + (b - a) * t; }

// A random offset of up to 0.25 on each axis, drawn in x, y, z order.
float PuffJitter() { return static_cast<float>(GameRand() % 2000 - 1000) * 0.001f * 0.25f; }

// Everything is set before glBegin, because state changes and texture binds are errors until
// glEnd. Depth writes are off so that overlapping transparent quads don't hide one another.
void BeginEffectBatch(int texture)
{
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (textureTable[texture].glName > 0) glBindTexture(GL_TEXTURE_2D, textureTable[texture].glName);
    glBegin(GL_QUADS);
}

void EndEffectBatch()
{
    glEnd();
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void Vertex(const neV3& v) { glVertex3f(v.X(), v.Y(), v.Z()); }

// The mark slots of one wheel written since a copy was last taken; all of them once more were
// written than the list holds.
struct ChangedMarks {
    uint16_t slots[kTyreMarkSlots];
    int count = 0;
    bool all = false;

    // A slot written twice takes two entries. With 400 entries in the list the next call sets all,
    // and the list no longer matters.
    void Add(int slot)
    {
        if (all) return;
        if (count == kTyreMarkSlots) {
            all = true;
            return;
        }
        slots[count++] = static_cast<uint16_t>(slot);
    }
    // Copies the changed slots of one wheel's ring and hands them on to `next` (when given).
    void CopyInto(const TyreMarkQuad* from, TyreMarkQuad* to, ChangedMarks* next)
    {
        // Slots are added to next without emptying it, since several publishes may come before one
        // snapshot: two publishes of 3 slots leave 6 entries.
        if (all) {
            std::memcpy(to, from, sizeof(TyreMarkQuad) * kTyreMarkSlots);
            if (next) next->all = true;
        } else {
            for (int i = 0; i < count; ++i) {
                to[slots[i]] = from[slots[i]];
                if (next) next->Add(slots[i]);
            }
        }
        count = 0;
        all = false;
    }
};

ChangedMarks marksWritten[kTyreEffectCars][kTyreEffectWheels];     // worker: by the emission
ChangedMarks marksPublished[kTyreEffectCars][kTyreEffectWheels];   // by the publish, for the snapshot

// The puffs that live in either ring (a dead puff is copied once, so the copy sees it die).
void CopyLivePuffs(const TyreSmokeRings& from, TyreSmokeRings& to)
{
    for (int c = 0; c < kTyreEffectCars; ++c)
        for (int w = 0; w < kTyreEffectWheels; ++w)
            for (int k = 0; k < kTyreSmokeSlots; ++k)
                if (from[c][w][k].alive || to[c][w][k].alive) to[c][w][k] = from[c][w][k];
}

}  // namespace

// The edge, opacity, timer and smoke point kept per wheel join one call's trail to the next. Marks
// grow with distance only, smoke with distance or time.
void RaceCar::EmitTyreEffects(int wheel, const neV3& contact, const neV3& normal, const neV3& velocity,
                              const neV3& forward, const neV3& up, const neV3& side, float spinRatio)
{
    if (index < 0 || index >= kTyreEffectCars || wheel < 0 || wheel >= kTyreEffectWheels) return;
    const bool rear = wheel >= 2;
    const float step = dt100;

    // Mark point, 0.07 toward the car's middle and 0.05 above the road.
    neV3 p = contact + side * ((wheel == 0 || wheel == 2) ? -0.07f : 0.07f);
    p.Y() += 0.05f;
    neV3 travel = velocity;
    travel.Normalize();
    neV3 s = normal.Cross(travel);
    s.Normalize();
    // 0 up to speed 1 and 1 from speed 2; speed 1.4 gives 0.4. It scales the mark but not the
    // smoke, so a wheel spinning at a standstill smokes without marking the road.
    const float f = Clamp01(static_cast<float>(velocity.Length()) - 1.0f);

    // Front wheels stop at 0.5 and ignore wheelspin. With skidLevel 0.8 and wheelspinLevel 0.3 a
    // rear wheel gets 0.7 and a front wheel 0.5.
    const float m = rear ? std::min(0.5f * skidLevel + wheelspinLevel, 1.0f) : std::min(skidLevel, 0.5f);
    const float a = f * m;

    // Starting only stores an edge with opacity 0; the first quad comes once the wheel has moved
    // on, and fades in from there.
    if (!markActive[wheel] && a > kEffectThreshold) {
        markActive[wheel] = 1;
        markCentre[wheel] = p;
        markLeft[wheel] = p - s * kMarkHalfWidth;
        markRight[wheel] = p + s * kMarkHalfWidth;
        markAlpha[wheel] = 0.0f;
    }
    if (markActive[wheel]) {
        const float dist = static_cast<float>((p - markCentre[wheel]).Length());
        if (dist > kMarkHalfWidth) {
            // A move of 3.7 gives 3 quads, 0.4 truncates to 0 and is raised to 1, and 50 gives 20
            // longer ones.
            const int k = std::clamp(static_cast<int>(dist), 1, kMaxSegmentsPerCall);
            const neV3 l0 = markLeft[wheel], r0 = markRight[wheel];
            const neV3 l1 = p - s * kMarkHalfWidth, r1 = p + s * kMarkHalfWidth;
            const float a0 = markAlpha[wheel];
            for (int j = 1; j <= k; ++j) {
                // Each quad starts where the one before ended, so neither edges nor opacity jump.
                // With k = 2, opacity 0 to 0.5 splits into 0 to 0.25 and 0.25 to 0.5.
                const float t1 = static_cast<float>(j) / k;
                const float t0 = static_cast<float>(j - 1) / k;
                TyreMarkQuad& quad = tyreMarks[index][wheel][skidHead[wheel]];
                quad.newLeft = Lerp(l0, l1, t1);
                quad.newRight = Lerp(r0, r1, t1);
                quad.oldRight = Lerp(r0, r1, t0);
                quad.oldLeft = Lerp(l0, l1, t0);
                quad.newAlpha = a0 + t1 * (a - a0);
                quad.oldAlpha = a0 + t0 * (a - a0);
                // Must come before the head moves; a slot missing from the list would not reach
                // the draw copy.
                marksWritten[index][wheel].Add(skidHead[wheel]);
                skidHead[wheel] = (skidHead[wheel] + 1) % kTyreMarkSlots;
            }
            markCentre[wheel] = p;
            markLeft[wheel] = l1;
            markRight[wheel] = r1;
            markAlpha[wheel] = a;
        }
        // Tested after the segment above, so a mark can fade out to its last edge before it ends.
        if (a <= kEffectThreshold) markActive[wheel] = 0;
    }

    // Smoke, half a metre above the mark point.
    const neV3 q = p + up * 0.5f;
    if (!smokeActive[wheel] && m > kEffectThreshold) {
        smokeActive[wheel] = 1;
        smokeTimer[wheel] = 0.0f;
        smokeLastPos[wheel] = q;
    }
    const float dist = static_cast<float>((q - smokeLastPos[wheel]).Length());
    smokeTimer[wheel] += 0.0025f * step;
    if (smokeActive[wheel] && m > kEffectThreshold && (dist > 0.5f || smokeTimer[wheel] > 0.04f)) {
        int k = 0;
        // Moving: two puffs per metre, so 1.8 gives 3. Otherwise one per 0.04 on the timer: 0.09
        // gives 2 and leaves 0.01.
        if (dist > 0.5f) {
            k = std::clamp(static_cast<int>(2.0f * dist), 1, kMaxSegmentsPerCall);
        } else {
            while (smokeTimer[wheel] > 0.04f) {
                ++k;
                smokeTimer[wheel] -= 0.04f;
            }
        }
        neV3 drift;
        // Below speed 2 a rear wheel with spinRatio over 1 throws its smoke backward in gear 1 and
        // forward in gear -1.
        if (rear && spinRatio > 1.0f && f != 1.0f) {
            if (gear == 1) drift = forward * -5.0f;
            if (gear == -1) drift = forward * 5.0f;
        }
        const neV3 last = smokeLastPos[wheel];
        for (int j = 1; j <= k; ++j) {
            const float t = static_cast<float>(j) / k;
            SmokePuff& puff = tyreSmoke[index][wheel][smokeHead[wheel]];
            neV3 jitter;
            jitter.X() = PuffJitter();
            jitter.Y() = PuffJitter();
            jitter.Z() = PuffJitter();
            puff.position = last + (q - last) * t + jitter;
            puff.velocity = drift;
            // The last puff, at q, starts at age 0 and the earlier ones a little older, as if
            // emitted along the way.
            puff.age = 0.000625f * step * (1.0f - t);
            puff.alive = 1;
            smokeHead[wheel] = (smokeHead[wheel] + 1) % kTyreSmokeSlots;
        }
        smokeLastPos[wheel] = q;
    }
    if (smokeActive[wheel] && m <= kEffectThreshold) smokeActive[wheel] = 0;
}

void AgeTyreSmoke(float dt100Step)
{
    for (auto& car : tyreSmoke)
        for (auto& wheel : car)
            for (SmokePuff& puff : wheel) {
                if (!puff.alive) continue;
                puff.age += 0.0025f * dt100Step;
                if (puff.age >= 1.0f) puff.alive = 0;
            }
}

void PublishTyreEffects()
{
    for (int c = 0; c < kTyreEffectCars; ++c)
        for (int w = 0; w < kTyreEffectWheels; ++w)
            marksWritten[c][w].CopyInto(tyreMarks[c][w], tyreMarksStep[c][w], &marksPublished[c][w]);
    CopyLivePuffs(tyreSmoke, tyreSmokeStep);
}

void SnapshotTyreEffects()
{
    for (int c = 0; c < kTyreEffectCars; ++c)
        for (int w = 0; w < kTyreEffectWheels; ++w)
            marksPublished[c][w].CopyInto(tyreMarksStep[c][w], tyreMarksDraw[c][w], nullptr);
    CopyLivePuffs(tyreSmokeStep, tyreSmokeDraw);
}

void MarkTyreRingsChanged()
{
    // Flagging this list is enough: CopyInto passes all on to marksPublished, and so to the draw
    // copy.
    for (auto& car : marksWritten)
        for (ChangedMarks& wheel : car) wheel.all = true;
}

void DrawTyreMarks()
{
    BeginEffectBatch(kMarkTexture);
    for (int c = 0; c < kTyreEffectCars; ++c)
        for (int w = 0; w < kTyreEffectWheels; ++w) {
            // The head is the next slot to write, so the newest is one behind; head 0 gives 399.
            const int newest = (raceCars[c].skidHeadDraw[w] + kTyreMarkSlots - 1) % kTyreMarkSlots;
            for (int j = 0; j < kTyreMarkSlots; ++j) {
                const TyreMarkQuad& quad = tyreMarksDraw[c][w][(newest - j + kTyreMarkSlots) % kTyreMarkSlots];
                // Fades by place in the ring, not by time: 1 for the newest down to 0.0025 for j =
                // 399, so the quad next overwritten is already almost invisible.
                const float fade = 1.0f - 0.0025f * j;
                glColor4f(1.0f, 1.0f, 1.0f, fade * quad.newAlpha);
                glTexCoord2f(0.0f, 1.0f);
                Vertex(quad.newLeft);
                glTexCoord2f(1.0f, 1.0f);
                Vertex(quad.newRight);
                glColor4f(1.0f, 1.0f, 1.0f, fade * quad.oldAlpha);
                glTexCoord2f(1.0f, 0.0f);
                Vertex(quad.oldRight);
                glTexCoord2f(0.0f, 0.0f);
                Vertex(quad.oldLeft);
            }
        }
    EndEffectBatch();
}

void DrawTyreSmoke()
{
    BeginEffectBatch(kSmokeTexture);
    for (auto& car : tyreSmokeDraw)
        for (auto& wheel : car)
            for (const SmokePuff& puff : wheel) {
                if (!puff.alive) continue;
                // Drift is per unit of age: a velocity of 5 has moved the puff by 2 at age 0.4.
                const neV3 centre = puff.position + puff.velocity * puff.age;
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f - puff.age);
                EmitBillboardQuad(cameraEye.X(), cameraEye.Y(), cameraEye.Z(), centre.X(), centre.Y(),
                                  centre.Z(), 2.0f * puff.age + 0.5f);
            }
    EndEffectBatch();
}
