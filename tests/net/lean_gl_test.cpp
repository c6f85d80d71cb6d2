// A lean a client receives tilts the car it draws: the packet's lean reaches the Draw copy through
// the race frame's hand-over, and the car's silhouette pitches (two renders on Mesa, pixel probes).
#include "cardraw/cardraw_gl.h"

using namespace cardrawtest;

namespace {

// The lowest covered row of the columns x0..x1 (rows count up from the bottom), -1 for none. The
// body's ends show it: the wheels are drawn without the lean.
int BottomRow(const Pixels& p, int x0, int x1)
{
    for (int y = 0; y < kViewH; ++y)
        for (int x = x0; x < x1; ++x)
            if (p.At(x, y)[3] > 0) return y;
    return -1;
}

}  // namespace

TEST_F(CarDrawGl, AReceivedLeanTiltsTheDrawnCar)
{
    LoadRacer(1, 0);
    int rise[2];
    const float leans[2] = {0.0f, 12.0f};
    for (int k = 0; k < 2; ++k) {
        raceCars[1].leanZStep = leans[k];   // as the state packet writes it
        for (int i = 0; i < MaxRaceCars; ++i) *raceCarMatrixSteps[i] = Placed(0.0f, i == 1 ? 0.0f : -500.0f, 0.0f);
        TakeRaceSnapshot();
        EXPECT_EQ(raceCars[1].leanZDraw, leans[k]);
        TakeCarDrawSnapshot();
        View(0.0f, 0.5f, 14.0f, 0.0f, 0.0f, 0.0f);   // from the side, the nose to the right
        DrawRacerCars(0);
        const Pixels p = ReadView();
        const int tail = BottomRow(p, 50, 56), nose = BottomRow(p, 104, 110);
        ASSERT_GE(tail, 0);
        ASSERT_GE(nose, 0);
        rise[k] = nose - tail;
    }
    EXPECT_GT(rise[1] - rise[0], 5) << "the nose rises and the tail drops";
    raceCars[1].leanZStep = 0.0f;
}
