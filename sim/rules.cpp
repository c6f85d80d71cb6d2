// Race rules: clocks, route position, progress, checkpoints and laps, scores, meters, start hold, finish
// braking and recovery.
#include "sim/rules.h"

#include <algorithm>
#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "physics/physics.h"
#include "sim/racecar.h"

// Keeps the score of a race: it times the cars, locates them on the route, counts laps and decides
// when the race ends. A car's route position feeds its progress, and progress sets lastPathPoint,
// which recovery uses to put a lost car back. TestCheckpoint moves nextCheckpoint forward, and
// that is where the next position search begins. The atomics raceCountdown and raceOver gate most
// of these steps, and EndRace is the one place here that sets raceOver.
int raceLaps = kRaceLaps;
std::atomic<uint8_t> raceCountdown{1};
std::atomic<uint8_t> raceOver{0};
std::atomic<float> racePhaseTimer{7.0f};
std::atomic<int> netHostState{-1};
float playerUpsideDownTimer = 0.0f;
float remoteUpsideDownTimer = 0.0f;

namespace {

constexpr float kHalfPi = 1.5707964f;

float Clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }

float Distance(const neV3& a, const neV3& b) { return std::sqrt((b - a).LengthSq()); }

// Heading of a vector: arccos(x / |v|), negated when z > 0; NaN for a zero vector.
double Heading(const neV3& v)
{
    // The length includes y, so a slope changes the result: (1, 1, 0) gives 0.785, not 0. The
    // clamp keeps rounding from pushing the ratio outside the range of acos.
    double len = std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
    double h = std::acos(std::clamp((double)v[0] / len, -1.0, 1.0));
    return v[2] > 0.0f ? -h : h;
}

// Laps 0 and 1 both count as no lap done.
int LapsDone(const RaceCar& car) { return std::max(car.lap - 1, 0); }

bool Countdown() { return raceCountdown.load(std::memory_order_acquire) != 0; }
bool Over() { return raceOver.load(std::memory_order_acquire) != 0; }

}  // namespace

float SafeHeadingDelta(const neV3& a, const neV3& b)
{
    if (a.LengthSq() < neZeroLengthSq || b.LengthSq() < neZeroLengthSq) return 0.0f;
    double d = Heading(b) - Heading(a);
    const double pi = 3.1415927, twoPi = 6.2831855;
    // The difference is brought back to the short way round: headings 3.0 and -3.0 differ by -6.0,
    // which becomes about 0.283.
    if (d > pi) d = -std::fabs(twoPi - d);
    if (d < -pi) d = std::fabs(twoPi - std::fabs(d));
    return std::isfinite(d) ? (float)d : 0.0f;
}

// Gives one number that sorts like the time, as long as seconds stay below 60 and hundredths below
// 100: 1:05 and 30 hundredths is 10530.
float TimeKey(int minutes, int seconds, float hundredths)
{
    return (float)minutes * 10000.0f + (float)seconds * 100.0f + hundredths;
}

void AdvanceClock(int& minutes, int& seconds, float& hundredths, float dt)
{
    hundredths += dt;
    if (hundredths >= 100.0f) {
        hundredths = 0.0f;   // the excess over 100 is dropped
        seconds += 1;
        if (seconds > 59) {
            seconds = 0;
            minutes += 1;
        }
    }
}

int TrapScore(float speed, bool computer)
{
    double v = speed;
    float sum = (float)(0.065 * v * v + 6.0 * v);
    // The sum is cut to a whole number before the computer's factor: 50 m/s gives 462.5, so 462
    // for a human and 466 for the computer.
    int score = (int)sum;
    if (computer) score = (int)(1.01f * (float)score);
    return score;
}

// Equal cars do not count as behind each other, so they share the lower place: progress 5, 3, 3, 1
// gives places 1, 3, 3, 4.
int PlaceFromProgress(const float progress[4], int i)
{
    int behind = 0;
    for (int j = 0; j < 4; j++)
        if (j != i && progress[j] < progress[i]) behind++;
    return 4 - behind;
}

bool IsCheckpointKind(int kind) { return kind == 1 || kind == 4 || kind == 5; }

int WrapRouteIndex(int i)
{
    int n = racePathLastIndex + 1;
    if (n <= 0) return 0;
    // The remainder of a negative index is negative in C++, hence the correction: with 10 points,
    // -1 becomes 9 and 10 becomes 0.
    int w = i % n;
    return w < 0 ? w + n : w;
}

float DistanceToPoint(const RaceCar& car, int i)
{
    return Distance(car.body->GetPos(), racePath[WrapRouteIndex(i)].position);
}

bool CarReachesPoint(const RaceCar& car, int i) { return DistanceToPoint(car, i) < kReachDistance; }

void RunRaceClocks(RaceCar& car, float dt, RaceDriver driver)
{
    if (Countdown() || Over()) return;
    // A computer car that has done its laps keeps its final time while the others race on.
    if (driver == RaceDriver::Computer && car.lap > raceLaps) return;
    AdvanceClock(car.raceTime.minutes, car.raceTime.seconds, car.raceTime.hundredths, dt);
    AdvanceClock(car.lapTime.minutes, car.lapTime.seconds, car.lapTime.hundredths, dt);
}

// Walks back from the next checkpoint and takes the first point in reach. With checkpoints at 4
// and 8 it tries 8, 7, 6 and 5. When none is in reach it returns false and leaves the old
// pathPoint and pathFraction in place.
bool FindRoutePosition(RaceCar& car)
{
    const int points = racePathLastIndex + 1;
    int i = WrapRouteIndex(car.nextCheckpoint);
    for (int tried = 0; tried < points; tried++) {
        float d = DistanceToPoint(car, i);
        if (d < kReachDistance) {
            car.pathPoint = i;
            car.pathFraction = Clamp01((kReachDistance - d) / kReachDistance);
            return true;
        }
        i = WrapRouteIndex(i - 1);
        // The previous checkpoint ends the search; so does the start line, which the search never
        // crosses into the previous lap.
        if (IsCheckpointKind(racePath[i].kind) || i == 0) return false;
    }
    return false;
}

void UpdateHumanProgress(RaceCar& car, bool playerCar)
{
    if (Over()) return;
    float candidate = (float)car.pathPoint + car.pathFraction + (float)(racePathLastIndex * LapsDone(car));
    // Human progress only grows, so driving backwards moves neither the ranking key nor the
    // recovery point. With a last index of 9, lap 2, point 3 and fraction 0.5 give 12.5.
    if (candidate > car.progress) {
        car.progress = candidate;
        car.lastPathPoint = car.pathPoint;
        if (playerCar && career.raceKind == RaceKindPursuit && !Countdown())
            car.trapCount = car.pathPoint + racePathLastIndex * LapsDone(car);
    }
}

void UpdateComputerProgress(RaceCar& car)
{
    car.pathFraction = Clamp01((kReachDistance - DistanceToPoint(car, car.aiPathIndex)) / kReachDistance);
    // Unlike a human's, this value is overwritten each time and can fall.
    if (!Over())
        car.progress =
            (float)car.aiPathIndex + car.pathFraction + (float)(racePathLastIndex * LapsDone(car));
}

void EndRace()
{
    netHostState.store(kNetStateRaceOver, std::memory_order_release);
    racePhaseTimer.store(0.0f, std::memory_order_release);
    // Stored last with release order, so a thread that sees raceOver set also sees the state and
    // timer written above.
    raceOver.store(1, std::memory_order_release);
}

void TestCheckpoint(RaceCar& car, RaceDriver driver)
{
    const bool human = driver != RaceDriver::Computer;
    if (human) car.fxState.fxCheckpoint = 0;
    if (driver != RaceDriver::Remote && Countdown()) return;
    if (!CarReachesPoint(car, car.nextCheckpoint)) return;
    if (human) car.fxState.fxCheckpoint = 1;

    if (car.lap <= raceLaps && !Over()) car.checkpointsPassed += 1;

    if (car.nextCheckpoint == 0) {
        RaceTime& lapTime = car.lapTime;
        RaceTime& best = car.bestLap;
        bool notSlower = TimeKey(lapTime.minutes, lapTime.seconds, lapTime.hundredths) <=
                         TimeKey(best.minutes, best.seconds, best.hundredths);
        if (human) {
            // A stale high pathPoint combined with the raised lap would credit almost a whole lap
            // too early.
            car.pathPoint = 0;
            car.lap += 1;
            // Lap 2 here means the first full lap has just ended; it is taken whatever bestLap
            // held, since a best time of zero could not be beaten. The computer branch tests for
            // lap 1 because it raises the lap afterwards.
            if (notSlower || car.lap == 2) best = lapTime;
            lapTime = RaceTime{};
            if (car.lap > raceLaps) {
                // A human's lap stays at raceLaps and ends the race for everyone. A computer car
                // goes one past raceLaps, which stops its clocks, and the race continues.
                car.lap = raceLaps;
                EndRace();
            }
        } else {
            if ((notSlower || car.lap == 1) && car.lap <= raceLaps) best = lapTime;
            car.lap += 1;
            lapTime = RaceTime{};
        }
    }

    if (career.raceKind == RaceKindSpeed && !Countdown() && driver != RaceDriver::Remote) {
        int score = TrapScore(car.speed, driver == RaceDriver::Computer);
        car.trapBest = std::max(car.trapBest, score);
        car.trapSum += score;
        car.trapCount += 1;
        car.trapAverage = car.trapSum / car.trapCount;
    }

    const int last = racePathLastIndex;
    const int from = car.nextCheckpoint;
    // Point 0 is the target after the last checkpoint whatever its kind: with a last index of 9
    // and no checkpoint after 6, j reaches 10 and the target becomes 0.
    for (int j = from + 1; j <= from + last; j++) {
        if (j > last) {
            car.nextCheckpoint = 0;
            break;
        }
        if (IsCheckpointKind(racePath[j].kind)) {
            car.nextCheckpoint = j;
            break;
        }
    }
}

// Must follow the driving code, whose drive force and steering it replaces at each call during the
// countdown.
void ApplyStartHold(RaceCar& car)
{
    if (!Countdown()) return;
    neV3 zero;
    car.driveForce = 0.01f;
    car.steerInput = 0.0f;
    car.body->SetVelocity(zero);
    car.body->SetAngularMomentum(zero);
    car.brakeLights = 1.0f;
}

// Uses the stored velocity and speed, so the caller must refresh them first. Below 1 m/s the force
// fades (100 at 0.25 m/s), letting the car settle.
void ApplyFinishBraking(RaceCar& car, bool lamps)
{
    if (!Over()) return;
    neT3 t = car.body->GetTransform();
    float d = SafeHeadingDelta(car.velocity, t.rot.M[0]);
    bool forwards = std::fabs(d) < kHalfPi;
    float size = car.speed >= 1.0f ? 200.0f : 200.0f * std::sqrt(std::max(car.speed, 0.0f));
    car.driveForce = forwards ? -size : size;
    car.steerInput = 0.0f;
    if (lamps) car.brakeLights = 1.0f;
}

void RecoverToRoute(RaceCar& car)
{
    const int last = racePathLastIndex;
    int p = car.lastPathPoint - 4;
    // With a last index of 9, a lastPathPoint of 2 gives -2 and then 7, facing point 8. The wrap
    // afterwards covers routes too short for one addition.
    if (p < 0) p += last;
    p = WrapRouteIndex(p);
    int q = p + 1;
    if (q > last) q -= last;
    q = WrapRouteIndex(q);

    // The heading is taken flat, as at the start grid, so a slope does not turn the car off the route.
    neV3 dir = racePath[q].position - racePath[p].position;
    dir[1] = 0.0f;
    double theta = 0.0;
    // Two points at the same flat position have no heading and would give NaN, so the angle stays
    // 0.
    if (dir.LengthSq() >= neZeroLengthSq) theta = Heading(dir);
    neM3 rot;
    rot.RotateXYZ(MakeV3(0.0f, (float)theta, 0.0f));

    neV3 zero;
    car.body->SetVelocity(zero);
    car.body->SetAngularMomentum(zero);
    car.body->SetRotation(rot);
    car.body->SetPos(racePath[p].position + MakeV3(0.0f, 1.0f, 0.0f));
    car.respawnCooldown = 1.0f;
}

void UpdateRecovery(RaceCar& car, float& upsideDownTimer, float dt, bool afterFinish)
{
    neT3 t = car.body->GetTransform();
    // The y part of the body's up axis falls below 0.3 at a tilt of about 73 degrees. One step
    // above that restarts the timer.
    if (t.rot.M[1][1] < 0.3f)
        upsideDownTimer += 0.01f * dt;
    else
        upsideDownTimer = 0.0f;
    if (car.respawnCooldown > 0.0f) car.respawnCooldown -= 0.0075f * dt;
    if (car.respawnCooldown < 0.0f) car.respawnCooldown = 0.0f;

    if (!afterFinish && Over()) return;
    if (DistanceToPoint(car, car.lastPathPoint) > kRecoveryDistance || upsideDownTimer > kUpsideDownLimit) {
        // lastPathPoint does not move, so repeated recoveries return to the same place until the
        // car makes new progress.
        RecoverToRoute(car);
        upsideDownTimer = 0.0f;
    }
}

void ApplyPursuitAndChase(float dt)
{
    if (Countdown() || Over()) return;
    RaceCar& player = raceCars[0];
    const neV3 p0 = player.body->GetPos();
    if (career.raceKind == RaceKindPursuit) {
        if (player.arrestMeter < kArrestFull && Distance(raceCars[3].body->GetPos(), p0) < kPursuitDistance)
            player.arrestMeter += 0.03f * dt;
        if (player.arrestMeter >= kArrestFull) EndRace();
    }
    if (Over()) return;
    if (career.raceKind == RaceKindChase) {
        player.arrestedCount = 0;
        for (int j = 1; j <= 3; j++) {
            RaceCar& racer = raceCars[j];
            // The count is rebuilt at each call, and the test comes before the gain, so a racer
            // whose meter fills now is counted at the next call.
            if (racer.arrestMeter >= kArrestFull)
                player.arrestedCount += 1;
            else if (Distance(racer.body->GetPos(), p0) < kChaseDistance)
                racer.arrestMeter += 0.08f * dt;
        }
        if (player.arrestedCount == 3) EndRace();
    }
}
