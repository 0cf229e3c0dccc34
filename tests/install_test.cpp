// Installing the game the way a package does, and starting it through its
// launcher in the player's own directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shellscreens.h"
#include "xgame.h"

namespace {

bool isFile(const std::string &path, bool executable = false)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (!executable || (st.st_mode & S_IXUSR));
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        prefix = qbtest::scratchDir("prefix");
        std::string cmd = "cmake --install " + std::string(QB_BUILD_DIR) + " --prefix " + prefix +
                          " >/dev/null";
        installed = std::system(cmd.c_str()) == 0;
    }
    static std::string prefix;
    static bool installed;
};
std::string Installed::prefix;
bool Installed::installed = false;

TEST_F(Installed, PutsEveryPieceInItsPlace)
{
    ASSERT_TRUE(installed);
    EXPECT_TRUE(isFile(prefix + "/bin/quorbil", true));
    EXPECT_TRUE(isFile(prefix + "/libexec/quorbil/quorbil", true));
    for (const char *f : {"qbdataf.dat", "qplay.bmp", "qbstart.wav", "quohelp.txt"})
        EXPECT_TRUE(isFile(prefix + "/share/quorbil/" + f)) << f;
    EXPECT_FALSE(isFile(prefix + "/share/quorbil/quoscore.dat"));
    EXPECT_TRUE(isFile(prefix + "/share/man/man6/quorbil.6.gz"));
    EXPECT_TRUE(isFile(prefix + "/share/icons/hicolor/64x64/apps/quorbil.png"));

    std::string desktop = slurp(prefix + "/share/applications/org.quorbil.quorbil.desktop");
    EXPECT_NE(desktop.find("\nExec=quorbil\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=quorbil\n"), std::string::npos);
}

TEST_F(Installed, LauncherRunsTheGameInThePlayersOwnDirectory)
{
    ASSERT_TRUE(installed);
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string home = qbtest::scratchDir("home");

    qbtest::Game game(home, x.display(), prefix + "/bin/quorbil",
                      {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data"});
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 15000));

    std::string own = home + "/data/quorbil";
    char target[4096] = {};
    ASSERT_GT(readlink((own + "/qbdataf.dat").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), prefix + "/share/quorbil/qbdataf.dat");
    EXPECT_TRUE(isFile(own + "/qplay.bmp"));

    // The first look at the high scores makes the player's own score file.
    auto menu = [](const qbtest::Screen &s) { return qbtest::showsMenu(s); };
    ASSERT_TRUE(qbtest::waitForFadedIn(game, menu, 10000));
    game.click(qbtest::highX, qbtest::highY);
    ASSERT_TRUE(qbtest::waitForFadedIn(game, [](const qbtest::Screen &s) {
        return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96;
    }, 5000));
    game.click(70, 455);  // "High"
    EXPECT_TRUE(qbtest::waitUntil([&] { return isFile(own + "/quoscore.dat"); }, 5000));
    // The all-time table's title in 215 above the rows, and the screen
    // waiting for the next click.
    ASSERT_TRUE(qbtest::waitForScreen(game, [](const qbtest::Screen &s) {
        return qbtest::countIndex(s, 100, 0, 540, 30, 215) > 50;
    }, 5000));
    EXPECT_FALSE(isFile(prefix + "/share/quorbil/quoscore.dat"));
    game.click(595, 455);  // OK
    ASSERT_TRUE(qbtest::waitForFadedIn(game, menu, 5000));
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(10000).status, 97);
}

}  // namespace
