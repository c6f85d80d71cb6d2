// The race car records, their construction and the heading rule.
#include "sim/racecar.h"

#include <cmath>

#include "shell/random.h"

RaceCar raceCars[kRaceCarRecords];

RaceCar::RaceCar()
{
    index = -1;
    nitro = 100.0f;
    headlightLevel = 1.0f;
    exhaustFactor = 1.0f;
    remoteNitroFactor = 1.0f;
    revPhase = static_cast<float>(GameRand() % 200) * 0.01f;
}

RaceCar::~RaceCar()
{
    index = -1;
    driveForce = 0.0f;
    steerInput = 0.0f;
    slipRatio = 0.0f;
    for (float& spin : wheelSpin) spin = 0.0f;
    aiPathIndex = 0;
    aiLookAheadIndex = 0;
    model = 0;
    crashCooldown = 0.0f;
    lap = 0;
    nextCheckpoint = 0;
    checkpointsPassed = 0;
}

float HeadingYaw(const neV3& heading)
{
    double x = heading.X(), z = heading.Z();
    double length = std::sqrt(x * x + z * z);
    if (length <= 0.0) return 0.0f;  // no horizontal direction: keep the car facing +x
    double c = x / length;
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    double yaw = std::acos(c);
    return static_cast<float>(z > 0.0 ? -yaw : yaw);
}

neM3 HeadingRotation(const neV3& heading)
{
    neM3 rotation;
    rotation.RotateXYZ(MakeV3(0.0f, HeadingYaw(heading), 0.0f));
    return rotation;
}
