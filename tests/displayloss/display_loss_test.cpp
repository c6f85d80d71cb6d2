// The real program under an X server of its own that goes away while the game runs: the game must end
// as a quit does (settings and career written whole), with a non-zero exit code and no abort. Its
// stored display mode is one the table does not have, so the start also shows that such a file never
// keeps the game from opening its window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shell/settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int32_t WordAt(const std::vector<uint8_t>& bytes, int word)
{
    int32_t v;
    std::memcpy(&v, &bytes[4 * word], 4);
    return v;
}

// Spawns argv with the given environment, working folder and stderr file; -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& folder,
            const fs::path& errorFile, int keepFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Waits for a child to end; false after the time limit.
bool WaitFor(pid_t pid, int seconds, int* status)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class DisplayLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path base = fs::path(VT_BUILD_DIR) / "base";
        game = fs::path(VT_BUILD_DIR) / "vortaline";
        if (!fs::exists(base / "garage" / "light.sbm") || !fs::exists(game)) GTEST_SKIP() << "no game or generated base/";
        char pattern[] = "/tmp/vt-displayloss-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The generated data by links, but the garage's last model as a file of this test's own: its
        // reading tells that the start-up load is over.
        fs::create_directories(folder / "base" / "garage");
        for (const fs::directory_entry& e : fs::directory_iterator(base))
            if (e.path().filename() != "garage") fs::create_symlink(e.path(), folder / "base" / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(base / "garage")) {
            const fs::path to = folder / "base" / "garage" / e.path().filename();
            if (e.path().filename() == "light.sbm")
                fs::copy_file(e.path(), to);
            else
                fs::create_symlink(e.path(), to);
        }
        std::ofstream(folder / "play.url") << "[InternetShortcut]\nURL=about:blank\n";
        user = folder / "home" / "Documents" / "Vortaline";
        fs::create_directories(user);
    }
    void TearDown() override
    {
        if (xvfb > 0 && waitpid(xvfb, nullptr, WNOHANG) == 0) {
            kill(xvfb, SIGKILL);
            waitpid(xvfb, nullptr, 0);
        }
        if (gamePid > 0 && waitpid(gamePid, nullptr, WNOHANG) == 0) {
            kill(gamePid, SIGKILL);
            waitpid(gamePid, nullptr, 0);
        }
        if (!folder.empty()) fs::remove_all(folder);
    }

    // An X server of its own on a free display number; "" when it does not start.
    std::string StartXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0) return "";
        xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                     folder, folder / "xvfb.log", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (xvfb > 0 && poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        return number.empty() ? "" : ":" + number;
    }

    fs::path game, folder, user;
    pid_t xvfb = -1, gamePid = -1;
};

TEST_F(DisplayLoss, TheGameSavesLikeAQuitAndEndsWithAnErrorCode)
{
    // A stored display mode past the table, and a career that is not the shipped one.
    std::vector<uint8_t> settings(kSettingsFileSize);
    for (int w = 0; w < kSettingsWordCount; w++) {
        const int32_t v = w == 0 ? 1000 : kBuiltInSettingsWords[w];
        std::memcpy(&settings[4 * w], &v, 4);
    }
    WriteFile(user / "menu.inf", settings);
    std::vector<uint8_t> career = ReadFile(folder / "base" / "career.inf");
    ASSERT_EQ(career.size(), 2476u);
    const float money = 4321.0f;
    std::memcpy(&career[0x93C], &money, 4);
    WriteFile(user / "career.inf", career);

    const std::string display = StartXvfb();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (folder / "base" / "garage").c_str(), IN_CLOSE_NOWRITE), 0);

    std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + (folder / "home").string(),
                                    "ALSOFT_DRIVERS=null", "PATH=/usr/bin:/bin"};
    for (const char* keep : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    gamePid = Spawn({game.string()}, env, folder, folder / "stderr.txt");
    ASSERT_GT(gamePid, 0);

    // Past the start-up load: the garage's last model has been read (the splash takes six seconds).
    bool loaded = false;
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (!loaded && Clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && std::strcmp(e->name, "light.sbm") == 0) loaded = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        if (waitpid(gamePid, &status, WNOHANG) == gamePid) {
            gamePid = -1;
            break;
        }
    }
    close(watch);
    ASSERT_TRUE(loaded) << "the game did not get past the start-up load; stderr:\n"
                        << std::string(std::istreambuf_iterator<char>(std::ifstream(folder / "stderr.txt").rdbuf()), {});
    // A few frames of the front end, then the server goes away.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<uint8_t> settingsBefore = ReadFile(user / "menu.inf");
    const std::vector<uint8_t> careerBefore = ReadFile(user / "career.inf");
    ASSERT_EQ(settingsBefore.size(), 92u);
    // Removed, so only the save at the loss can bring them back.
    fs::remove(user / "menu.inf");
    fs::remove(user / "career.inf");
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    xvfb = -1;

    ASSERT_TRUE(WaitFor(gamePid, 120, &status)) << "the game did not end after the display's loss";
    gamePid = -1;
    const std::string errors(std::istreambuf_iterator<char>(std::ifstream(folder / "stderr.txt").rdbuf()), {});
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr:\n" << errors;
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(errors.find("the display was lost"), std::string::npos) << errors;

    // Both files written again whole, as they were before the loss; the display mode is the first one.
    const std::vector<uint8_t> settingsAfter = ReadFile(user / "menu.inf");
    const std::vector<uint8_t> careerAfter = ReadFile(user / "career.inf");
    ASSERT_EQ(settingsAfter.size(), 92u);
    ASSERT_EQ(careerAfter.size(), 2476u);
    EXPECT_EQ(settingsAfter, settingsBefore);
    EXPECT_EQ(careerAfter, careerBefore);
    EXPECT_EQ(WordAt(settingsAfter, 0), 0);
    float moneyAfter;
    std::memcpy(&moneyAfter, &careerAfter[0x93C], 4);
    EXPECT_EQ(moneyAfter, money);
    EXPECT_FALSE(fs::exists(user / "menu.inf.tmp"));
    EXPECT_FALSE(fs::exists(user / "career.inf.tmp"));
}

}  // namespace
