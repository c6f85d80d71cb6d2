// The scene loads on the generated base/: start-up load, race load and unload on a worker thread with
// a GL context of its own, the car choice, the car slot cache, and memory over repeated races.
#include "world_fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <AL/al.h>

#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "assets/model.h"
#include "assets/quadtree.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/physworld.h"
#include "sim/props.h"
#include "sim/racecar.h"

namespace {

// Checks race and garage loading against the data under base/, and skips the scene tests when that
// data is absent. The fixture creates two GL contexts once for the suite, and OnWorker passes
// every load and unload to one long-lived thread that holds the loader context for the length of
// the job. The test thread then reads the loaded globals without a lock, since OnWorker returns
// only after the job has ended. Those globals carry over from test to test, so a test that loads a
// race also unloads it before it ends. The car choice test needs neither data nor a window.
bool HaveBase() { return std::filesystem::exists("base/world/models/qt.qt"); }

// One thread that runs the jobs handed to it, one at a time.
class LoaderThread {
public:
    // Detached because Loop never returns. The object therefore has to outlive the thread, which
    // goes on using its mutex and condition.
    LoaderThread() : thread_([this] { Loop(); }) { thread_.detach(); }
    void Run(const std::function<void()>& job) {
        // Only a pointer to the caller's job is stored. It stays valid because Run blocks until
        // Loop has set job_ back to null. There is one slot and no queue, so one caller at a time.
        std::unique_lock lock(mutex_);
        job_ = &job;
        wake_.notify_all();
        // Waiting releases the mutex, which lets Loop pick up the job. Both directions share one
        // condition variable, so each side tests job_ to tell its own wake-up from the other's.
        wake_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The lock is held again once this returns and stays held while the job runs, so a job
            // that called Run on the same object would block forever.
            wake_.wait(lock, [this] { return job_ != nullptr; });
            (*job_)();
            job_ = nullptr;
            wake_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    // Null while the thread is idle; otherwise the job that Run is waiting for.
    const std::function<void()>* job_ = nullptr;
    // Declared last so that the mutex, the condition and job_ are already constructed when the new
    // thread enters Loop.
    std::thread thread_;
};

// A window, the main context and a shared loader context; loads run on a thread of their own with the
// loader context current, as the game's worker runs them.
class SceneTest : public ::testing::Test {
protected:
    // Without data this returns early and leaves mainContext null, which TearDownTestSuite takes
    // as nothing to undo.
    static void SetUpTestSuite() {
        if (!HaveBase()) return;
        ASSERT_TRUE(SysInitVideo());
        const SysPixelFormat format{32, 8, 24, 8, true};
        ASSERT_EQ(SysCreateWindow("scene test", 64, 64, false, format), SysWindowResult::Ok);
        mainContext = SysCreateGlContext(false);
        ASSERT_NE(mainContext, nullptr);
        loaderContext = SysCreateGlContext(true);
        ASSERT_NE(loaderContext, nullptr);
        // A GL context can be current on one thread only, so the test thread lets go before the
        // worker takes its own.
        SysMakeCurrent(nullptr);
        // Remembered rather than asserted: on a machine with no sound device the music checks are
        // left out and the rest still runs.
        audio = OpenAudioDevice();
        soundOn = 1;
        musicOn = 1;
        MakeBuiltInCareer(career);
        requestedScreen = ScreenRaceUnloading;   // where the game unloads a race from
        OnWorker([] { RunStartupLoad(); });
    }
    static void TearDownTestSuite() {
        if (!mainContext) return;
        // A race is still loaded here only if a test stopped early at a failed assertion.
        // Unloading goes through the worker while the loader context still exists.
        OnWorker([] {
            if (raceSceneLoaded) UnloadRaceScene();
        });
        SysDeleteGlContext(loaderContext);
        SysDeleteGlContext(mainContext);
        SysDestroyWindow();
        mainContext = loaderContext = nullptr;
    }
    // The skip is made for each test, because the early return in SetUpTestSuite does not stop the
    // test bodies from running.
    void SetUp() override {
        if (!HaveBase()) GTEST_SKIP() << "no generated base/ here";
    }

    // Runs work on the one loader thread with the loader context current, and waits for it. The thread
    // lives as long as the process, as the game's worker does.
    static void OnWorker(const std::function<void()>& work) {
        // Started on the first call and never deleted, because the detached thread keeps using the
        // object.
        static LoaderThread* loader = new LoaderThread;
        loader->Run([&] {
            SysMakeCurrent(loaderContext);
            work();
            // Waits until GL has carried out the job's commands, so the shared objects are
            // complete before another thread uses them.
            glFinish();
            SysMakeCurrent(nullptr);
        });
    }
    // The model goes into both the career and the quick race field, so the player's car is the
    // same in either mode.
    static void SetRace(int mode, int kind, int ownedModel) {
        career.gameMode = mode;
        career.raceKind = kind;
        career.ownedCarModel = ownedModel;
        career.quickRaceCar = ownedModel;
    }

    static inline SysGlContext mainContext = nullptr;
    static inline SysGlContext loaderContext = nullptr;
    static inline bool audio = false;
};

bool MusicPlaying() {
    ALint state = 0;
    // If the query fails, state keeps its 0, which is not AL_PLAYING.
    alGetSourcei(musicSource.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// The second number in statm is the resident size in pages. With 4096-byte pages each counts 4 kB,
// so 2500 pages give 10000 kB. An unreadable file gives 0.
long ResidentKilobytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// On Linux ru_maxrss is in kilobytes and never falls, so it also shows memory that was taken and
// freed again between two readings.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(CarChoice, RivalsDifferAndThePursuitEndsWithAPoliceCar)
{
    // The shown model differs from the owned model 9 in every row. A mix-up between the preview
    // and the career car would therefore show up in the first place.
    const struct { const char* what; int mode, kind, shown; } cases[] = {
        {"career circuit", GameModeCareer, RaceKindCircle, 3},
        {"quick race", GameModeQuickRace, RaceKindSpeed, 5},
        {"pursuit", GameModeCareer, RaceKindPursuit, 7},
        {"police chase", GameModePoliceChase, RaceKindChase, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        career.gameMode = c.mode;
        career.raceKind = c.kind;
        career.ownedCarModel = 9;
        career.quickRaceCar = 9;
        career.chaseCarModel = 15;
        previewCar.model = c.shown;
        // The chase puts the previewed car first, here 16; the other modes expect model 9.
        const int first = c.kind == RaceKindChase ? c.shown : 9;
        std::set<int> thirdCars;
        for (unsigned seed = 1; seed <= 300; ++seed) {
            SeedGameRand(seed);
            int m[4];
            ChooseRaceCarModels(m);
            ASSERT_EQ(m[0], first);
            for (int i = 1; i < 4; ++i) {
                // Only the last place in a pursuit goes to a police car, model 15 or 16. Every
                // other rival has to be in 0 to 14.
                const bool police = i == 3 && c.kind == RaceKindPursuit;
                if (police) {
                    ASSERT_TRUE(m[i] == 15 || m[i] == 16) << m[i];
                } else {
                    ASSERT_GE(m[i], 0);
                    ASSERT_LT(m[i], 15);
                }
                // Comparing each car with those before it covers all pairs, the player's car
                // included.
                for (int k = 0; k < i; ++k) ASSERT_NE(m[i], m[k]);
            }
            thirdCars.insert(m[3]);
        }
        // Guards against a choice that ignores the random numbers. A pursuit has just two police
        // models, so both must turn up over the 300 seeds; elsewhere at least ten different models
        // must.
        EXPECT_GE(thirdCars.size(), c.kind == RaceKindPursuit ? 2u : 10u);
    }
    // Values from a damaged career never index past the catalogue.
    career.gameMode = GameModeCareer;
    career.raceKind = RaceKindCircle;
    career.ownedCarModel = 123456;
    int m[4];
    ChooseRaceCarModels(m);
    EXPECT_EQ(m[0], 0);
    // quickRaceCar still holds 9 here, so the expected 0 is a fallback and not a leftover quick
    // race choice.
    career.gameMode = 77;
    ChooseRaceCarModels(m);
    EXPECT_EQ(m[0], 0);
}

// Loads nothing itself; it reads what the start-up load in SetUpTestSuite left in the globals.
TEST_F(SceneTest, StartupLoadLeavesTheGarageTrafficAndPropModels)
{
    ASSERT_NE(garageModel, nullptr);
    EXPECT_GT(garageModel->triangleCount, 0);
    for (Model* m : {garageSpecialModel, garageGroundModel, garageGlassModel, garageTreesModel, garageLightModel,
                     wheelSupportModel})
        ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(trafficBodyModels[i], nullptr);
        EXPECT_GT(trafficBodyModels[i]->triangleCount, 0) << "traffic " << i;
        EXPECT_GT(trafficWheelModels[i]->triangleCount, 0) << "wheel " << i;
    }
    for (int t = 0; t < kPropModelTypes; ++t)
        for (int p = 0; p < propPartCounts[t]; ++p) {
            ASSERT_NE(propModels[t][p], nullptr);
            // The equality checks both directions: parts below the body count must have triangles,
            // and the parts after them must exist but be empty. With two parts and one body, part
            // 0 is filled and part 1 is not.
            EXPECT_EQ(propModels[t][p]->triangleCount > 0, p < PropBodyCount(t)) << t << " part " << p;
        }
    EXPECT_EQ(carSlotModel[0], previewCar.model);
    EXPECT_GT(carBodyModels[0]->triangleCount, 0);
}

TEST_F(SceneTest, ARaceLoadsItsWorldAndTheUnloadBringsTheGarageBack)
{
    SetRace(GameModeCareer, RaceKindCircle, 2);
    OnWorker([] { LoadRaceScene(5); });
    EXPECT_EQ(raceSceneLoaded, 1);
    // The race load drops the garage but keeps the wheel support model.
    EXPECT_EQ(garageModel, nullptr);
    EXPECT_NE(wheelSupportModel, nullptr);
    EXPECT_EQ(physicsModel, nullptr);   // handed to the physics terrain
    for (Model* m : {mainRoadModel, mainMapModel, mainTransparencyModel, addMapModel, addTransparencyModel,
                     worldLightModel, objectsModel})
        ASSERT_NE(m, nullptr);
    EXPECT_GT(mainMapModel->groupCount, 0);
    EXPECT_EQ(mainMapModel->triangleCount, 0);   // its triangles live in the cells
    ASSERT_NE(worldCells, nullptr);
    // Layer 1 of a cell belongs to the main map, so a cell has one entry for each group of that
    // model, even where the group has no triangles in the cell.
    EXPECT_EQ(worldCells[0].layerGroupCounts[1], mainMapModel->groupCount);
    EXPECT_EQ(leafCounter, 1023);   // the cell file covers every leaf
    long triangles[kWorldLayerCount] = {};
    for (int i = 0; i < kWorldCellCount; ++i)
        for (int k = 0; k < kWorldLayerCount; ++k)
            for (int g = 0; g < worldCells[i].layerGroupCounts[k]; ++g) triangles[k] += worldCells[i].layerGroups[k][g].count;
    EXPECT_GT(triangles[0], 0);   // road
    EXPECT_GT(triangles[1], 0);   // buildings
    // A prop may be listed by several cells, so the sum can exceed the number of props.
    long listed = 0;
    for (int i = 0; i < kWorldCellCount; ++i) listed += worldCells[i].propCount;
    EXPECT_GE(listed, worldPropCount);   // every prop stands in at least one cell
    EXPECT_GT(worldPropCount, 0);
    EXPECT_NE(physicsSimulator, nullptr);
    EXPECT_NE(worldProps[0].bodies[0], nullptr);
    EXPECT_EQ(raceCars[0].model, 2);
    EXPECT_EQ(carSlotModel[1], raceCars[1].model);
    // The value is an index, so 1 means a route of at least two points.
    EXPECT_GE(racePathLastIndex, 1);
    if (audio) {
        EXPECT_TRUE(MusicPlaying());
    }

    OnWorker([] { UnloadRaceScene(); });
    EXPECT_EQ(raceSceneLoaded, 0);
    for (Model* m : {mainRoadModel, mainMapModel, mainTransparencyModel, addMapModel, addTransparencyModel,
                     worldLightModel, objectsModel, physicsModel})
        EXPECT_EQ(m, nullptr);
    EXPECT_EQ(worldCells, nullptr);
    EXPECT_EQ(worldQuadtreeRoot, nullptr);
    EXPECT_EQ(physicsSimulator, nullptr);
    // The unload also loads the garage again, which the race load had dropped.
    ASSERT_NE(garageModel, nullptr);
    EXPECT_GT(garageModel->triangleCount, 0);
    EXPECT_NE(garageLightModel, nullptr);
    if (audio) {
        EXPECT_TRUE(MusicPlaying());   // the menu music again
    }
}

// In a loaded race the player's car, dropped onto a prop, wakes it, sounds an impact and knocks it over.
TEST_F(SceneTest, ThePlayersCarKnocksAPropOver)
{
    SetRace(GameModeCareer, RaceKindCircle, 2);
    OnWorker([] { LoadRaceScene(1); });
    ASSERT_NE(physicsSimulator, nullptr);
    int target = -1;
    for (int i = 0; i < worldPropCount && target < 0; ++i)
        if (worldProps[i].bodyCount == 1 && worldProps[i].type != 15) target = i;   // a one-body post or sign
    // Stops here if no prop matched, before -1 could be used as an index.
    ASSERT_GE(target, 0);
    WorldProp& prop = worldProps[target];
    const neV3 rest = prop.bodies[0]->GetPos();
    neRigidBody* car = raceCars[0].body;
    ASSERT_NE(car, nullptr);
    // The car starts 1 to the side of the prop and 6 above it. At a sideways speed of 2 it makes
    // up that offset in half a second while it falls.
    car->SetPos(prop.position + MakeV3(-1.0f, 6.0f, 0.0f));
    car->SetVelocity(MakeV3(2.0f, -4.0f, 0.0f));
    car->SetAngularMomentum(MakeV3(0.0f, 0.0f, 0.0f));
    bool disturbed = false, sounded = false;
    // Each step is 2.5 * 0.02 = 0.05 seconds, so 200 steps simulate 10 seconds.
    for (int step = 0; step < 200; ++step) {
        physicsSimulator->Advance(2.5f * 0.02f, 4);
        UpdateWorldProps(2.0f);
        // Collected after every step, because a flag or gate that had returned to its resting
        // value by the end would be missed.
        disturbed |= prop.bodyFlags[0] != 0;
        sounded |= prop.impactSoundGate < 0.5f;
    }
    EXPECT_TRUE(disturbed);
    EXPECT_TRUE(sounded);
    EXPECT_EQ(prop.awake, 1);
    EXPECT_GT((prop.bodies[0]->GetPos() - rest).Length(), 0.5);
    OnWorker([] { UnloadRaceScene(); });
    // Goes over the whole array and not just the props in use, so no body pointer outlives the
    // simulator.
    for (int i = 0; i < kMaxWorldProps; ++i) ASSERT_EQ(worldProps[i].bodies[0], nullptr);
}

TEST_F(SceneTest, UnchangedCarSlotsAreNotLoadedAgain)
{
    SetRace(GameModeQuickRace, RaceKindCircle, 4);
    OnWorker([] {
        // The same seed before both loads gives the same rivals, so the second load asks for the
        // same four models.
        SeedGameRand(42);
        LoadRaceScene(3);
    });
    // Mark the loaded models in memory: a reload would bring the file's values back.
    for (int i = 0; i < 4; ++i) {
        ASSERT_GT(carBodyModels[i]->vertexCount, 0);
        carBodyModels[i]->vertices[0].boneId = 99;
    }
    OnWorker([] {
        UnloadRaceScene();
        SeedGameRand(42);
        LoadRaceScene(3);
    });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(carBodyModels[i]->vertices[0].boneId, 99) << "slot " << i;
    const int oldModel = carSlotModel[1];
    // Picks a different model within 0 to 14: 3 becomes 4, and 14 wraps to 0.
    raceCars[1].model = (oldModel + 1) % 15;
    OnWorker([] { LoadCarSlotModels(1); });
    EXPECT_EQ(carSlotModel[1], (oldModel + 1) % 15);
    EXPECT_NE(carBodyModels[1]->vertices[0].boneId, 99);   // loaded anew
    OnWorker([] { UnloadRaceScene(); });
}

TEST_F(SceneTest, ARaceWithoutAnObjectsFilePlacesNoProps)
{
    SetRace(GameModeCareer, RaceKindCircle, 1);
    // For these two races the world must still load, with no prop listed in any cell.
    for (int race : {0, 31}) {
        SCOPED_TRACE(race);
        OnWorker([race] { LoadRaceScene(race); });
        EXPECT_EQ(worldPropCount, 0);
        ASSERT_NE(worldCells, nullptr);
        int listed = 0;
        for (int i = 0; i < kWorldCellCount; ++i) listed += worldCells[i].propCount;
        EXPECT_EQ(listed, 0);
        EXPECT_EQ(racePathLastIndex, 1);   // the fallback route
        OnWorker([] { UnloadRaceScene(); });
    }
}

// Twenty races in a row: the resident size after the last is within a few MB of that after the second.
TEST_F(SceneTest, TwentyRacesInARowDoNotGrowMemory)
{
    SetRace(GameModeCareer, RaceKindPursuit, 6);
    long afterSecond = 0, peakAfterSecond = 0;
    for (int i = 0; i < 20; ++i) {
        OnWorker([i] {
            // i runs from 0 to 19, so this loads races 1 to 20, a different one each time.
            LoadRaceScene(1 + i % 28);
            UnloadRaceScene();
        });
        // The baseline is taken after two races, when memory that is allocated once and then kept
        // is already counted.
        if (i == 1) {
            afterSecond = ResidentKilobytes();
            peakAfterSecond = PeakKilobytes();
        }
    }
    const long afterLast = ResidentKilobytes();
    const long peakAfterLast = PeakKilobytes();
    std::printf("resident after race 2: %ld kB, after race 20: %ld kB; peak %ld kB, then %ld kB\n", afterSecond,
                afterLast, peakAfterSecond, peakAfterLast);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address checker keeps freed memory in quarantine; its leak check covers this build";
#endif
    // 8 MB over the 18 races after the baseline: a steady leak of more than about 455 kB per race
    // fails.
    EXPECT_LT(afterLast - afterSecond, 8 * 1024);
    EXPECT_LT(peakAfterLast - peakAfterSecond, 8 * 1024);
}
