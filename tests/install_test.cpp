// Installing the game the way a package does and the way the README tells a
// player to, and starting it through its launcher in the player's own
// directory, whatever the player's home and environment allow.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shellscreens.h"
#include "sourcetree.h"
#include "xgame.h"

namespace {

namespace fs = std::filesystem;

bool isFile(const std::string &path, bool executable = false)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (!executable || (st.st_mode & S_IXUSR));
}

// Anything at all at the path, a dangling link included.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

int sh(const std::string &cmd)
{
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string shellWord(const std::string &s) { return "'" + s + "'"; }

// A key's value in a menu entry, its string escapes undone ("\s" a blank,
// "\\" a backslash, and so on); "" when the entry has no such key.
std::string entryValue(const std::string &entry, const std::string &key)
{
    size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    std::string raw = entry.substr(at + key.size() + 2);
    raw = raw.substr(0, raw.find('\n'));
    std::string value;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        char c = raw[++i];
        value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return value;
}

// The installed menu entry's command line as its Exec key gives it, as a
// script that starts it with PATH holding only the system's own commands.
// An entry quotes an argument as the shell does (in double quotes, with the
// quote, the backquote, the dollar and the backslash escaped inside them);
// of its field codes (%f, %u, ...) this entry has only %%, one %.
std::string entryLauncher(const std::string &prefix, const std::string &dir)
{
    std::string exec = entryValue(slurp(prefix + "/share/applications/org.quorbil.quorbil.desktop"), "Exec");
    for (size_t at = 0; (at = exec.find("%%", at)) != std::string::npos; at++)
        exec.erase(at, 1);
    std::string script = dir + "/.menu-entry";
    writeText(script, "#!/bin/sh\nexport PATH=/usr/bin:/bin\nexec " + exec + "\n", 0755);
    return script;
}

// Every regular file under dir whose name matches the pattern.
std::vector<std::string> filesUnder(const std::string &dir, const std::string &pattern)
{
    std::vector<std::string> found;
    std::error_code ec;
    const std::regex re(pattern);
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink(ec) && it->is_regular_file(ec) &&
            std::regex_match(it->path().filename().string(), re))
            found.push_back(it->path().string());
    return found;
}

// The player the launcher runs as: an ordinary user, since root may write
// anywhere, read-only or not (nobody, when the tests run as root).
bool asRoot() { return geteuid() == 0; }
std::string asPlayer() { return asRoot() ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : ""; }
void playerOwns(const std::string &path)
{
    if (asRoot())
        sh("chown -R 65534:65534 " + shellWord(path));
}

// A scratch directory every user may enter.
std::string openDir(const std::string &what)
{
    std::string dir = qbtest::scratchDir(what);
    chmod(dir.c_str(), 0755);
    return dir;
}

// This build installed under prefix as `cmake --install` does, without
// rewriting the build directory's install_manifest.txt: that list stays the
// player's own, for removing an install of theirs.
bool install(const std::string &prefix)
{
    return sh("cmake --install " + shellWord(QB_BUILD_DIR) + " --component Unspecified --prefix " +
              shellWord(prefix) + " >/dev/null") == 0;
}

bool menu(const qbtest::Screen &s) { return qbtest::showsMenu(s); }

// From the main menu to the all-time table and back to the menu. The first
// look at the tables makes the score file wherever the game keeps it.
void viewTables(qbtest::Game &game)
{
    game.click(qbtest::highX, qbtest::highY);
    ASSERT_TRUE(qbtest::waitForFadedIn(game, [](const qbtest::Screen &s) {
        return s[444 * 640 + 24] == 23 && s[444 * 640 + 574] == 96;
    }, 5000));
    game.click(70, 455);  // "High"
    // The all-time table's title in 215 above the rows, and the screen
    // waiting for the next click.
    ASSERT_TRUE(qbtest::waitForScreen(game, [](const qbtest::Screen &s) {
        return qbtest::countIndex(s, 100, 0, 540, 30, 215) > 50;
    }, 5000));
    game.click(595, 455);  // OK
    ASSERT_TRUE(qbtest::waitForFadedIn(game, menu, 5000));
}

// The title, held short with the left button (the title screen ends at
// once when it finds the button held), and the button let go while the
// screen fades out, long before the menu looks at it.
void throughTitle(qbtest::Game &game, int titleMs = 15000)
{
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, titleMs));
    game.mouseDown(1);
    bool gone = qbtest::waitForScreen(game, [](const qbtest::Screen &s) { return !qbtest::showsTitle(s); },
                                      10000);
    game.mouseUp(1);
    ASSERT_TRUE(gone);
}

// Title, menu, the tables, EXIT: the game started and played.
void playThrough(qbtest::Game &game, int titleMs = 15000)
{
    throughTitle(game, titleMs);
    ASSERT_TRUE(qbtest::waitForFadedIn(game, menu, 10000));
    viewTables(game);
    if (::testing::Test::HasFatalFailure())
        return;
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(10000).status, 97);
}

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        prefix = qbtest::scratchDir("prefix");
        installed = install(prefix);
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

    // Installed outside /usr, the menu entry names the launcher by its
    // path: the prefix's bin/ need not be on PATH.
    std::string desktop = slurp(prefix + "/share/applications/org.quorbil.quorbil.desktop");
    EXPECT_EQ(entryValue(desktop, "Exec"), prefix + "/bin/quorbil");
    EXPECT_NE(desktop.find("\nIcon=quorbil\n"), std::string::npos);
}

// A prefix whose path holds characters a menu entry reserves: the entry is
// still valid, and its command line still starts the launcher.
TEST(MenuEntry, UnderAPrefixOfReservedCharactersStartsTheLauncher)
{
    std::string prefix = qbtest::scratchDir("prefix") + "/Quorbil & \"co\" $HOME `1` 100%";
    ASSERT_TRUE(install(prefix));
    std::string entry = prefix + "/share/applications/org.quorbil.quorbil.desktop";
    std::string exec = entryValue(slurp(entry), "Exec");
    EXPECT_EQ(exec.front(), '"') << exec;
    std::string validated = qbtest::scratchDir("validated") + "/validate.log";
    EXPECT_EQ(sh("desktop-file-validate " + shellWord(entry) + " >" + shellWord(validated) + " 2>&1"), 0);
    EXPECT_EQ(slurp(validated), "");

    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string home = qbtest::scratchDir("home");
    qbtest::Game game(home, x.display(), entryLauncher(prefix, home), {"HOME=" + home, "XDG_DATA_HOME="});
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 15000));
    char target[4096] = {};
    ASSERT_GT(readlink((home + "/.local/share/quorbil/qbdataf.dat").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), prefix + "/share/quorbil/qbdataf.dat");
}

TEST_F(Installed, LauncherRunsTheGameInThePlayersOwnDirectory)
{
    ASSERT_TRUE(installed);
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string home = qbtest::scratchDir("home");

    qbtest::Game game(home, x.display(), prefix + "/bin/quorbil",
                      {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data"});
    throughTitle(game);

    std::string own = home + "/data/quorbil";
    char target[4096] = {};
    ASSERT_GT(readlink((own + "/qbdataf.dat").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), prefix + "/share/quorbil/qbdataf.dat");
    EXPECT_TRUE(isFile(own + "/qplay.bmp"));

    ASSERT_TRUE(qbtest::waitForFadedIn(game, menu, 10000));
    viewTables(game);
    EXPECT_TRUE(isFile(own + "/quoscore.dat"));
    EXPECT_FALSE(isFile(prefix + "/share/quorbil/quoscore.dat"));
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(10000).status, 97);
}

// The places one start of the launcher involves.
struct Places {
    std::string prefix;  // where the game is installed
    std::string home;    // the player's HOME
    std::string run;     // the directory the launcher is started from
    std::string data() const { return prefix + "/share/quorbil"; }
};

// One way a player's environment can be, and what the launcher does there.
// In env, gameDir and error, {home}, {prefix} and {run} stand for the places.
struct LauncherCase {
    const char *name;
    bool perUser;         // installed under {home}/.local, as the README's per-user install
    const char *env;      // shell lines setting the player's environment
    std::function<void(const Places &)> before;  // how the home stands at the start
    const char *gameDir;  // the player's directory the game runs in, with the scores;
                          // "" when it runs in the installed data, keeping none
    const char *error;    // what the launcher's one line on standard error says (a
                          // regular expression), "" when it says nothing
    enum { Plays, Starts, Stops } runs = Plays;  // played to the tables and EXIT, seen
                                                 // to start (the title shown), or not started
    const char *scoreFile = "";  // where the scores go when not {gameDir}/quoscore.dat
    enum { Player, Root } who = Player;  // who starts it
    bool needsRoot = false;              // to stage it (another owner), so run only as root
};

std::string fill(std::string s, const Places &p)
{
    for (auto [key, value] : {std::pair<std::string, std::string>{"{home}", p.home},
                              {"{prefix}", p.prefix},
                              {"{run}", p.run}})
        for (size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), value);
    return s;
}

// The player's game directory as an earlier start left it, with these links
// (target, name) in it.
std::string earlierGameDir(const Places &p, const std::vector<std::pair<std::string, std::string>> &links)
{
    std::string own = p.home + "/.local/share/quorbil";
    fs::create_directories(own);
    for (const auto &[target, name] : links)
        fs::create_symlink(target, own + "/" + name);
    playerOwns(p.home);
    return own;
}

void readOnly(const std::string &dir) { sh("chmod -R a-w " + shellWord(dir)); }

const LauncherCase launcherCases[] = {
    {"PerUserInstallSharesItsDataDirWithThePlayer", true,
     "export HOME={home}\nunset XDG_DATA_HOME\n", [](const Places &) {},
     "{home}/.local/share/quorbil", ""},
    {"ReadOnlyHomeOfAPerUserInstallPlaysWithoutScores", true,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) { readOnly(p.home); }, "",
     "quorbil: scores will not be kept: .*/\\.local/share/quorbil.* cannot be written"},
    {"HomeWhereTheGameDirCannotBeMadePlaysWithoutScores", false,
     "export HOME={home}\nexport XDG_DATA_HOME={home}/.local/share\n",
     [](const Places &p) { readOnly(p.home); }, "",
     "quorbil: scores will not be kept: cannot create directory .*/\\.local.*: Permission denied"},
    {"ReadOnlyGameDirPlaysWithoutScores", false,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) {
         std::string own = earlierGameDir(p, {{p.data() + "/qbdataf.dat", "qbdataf.dat"}});
         writeText(own + "/quoscore.dat", "the player's old scores\n", 0444);
         readOnly(own);
     },
     "", "quorbil: scores will not be kept: .*/\\.local/share/quorbil.* cannot be written"},
    {"ReadOnlyHomeWithAPrefixOfThePlayersKeepsScoresBesideTheGame", false,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) {
         playerOwns(p.prefix);
         readOnly(p.home);
     },
     "{prefix}/share/quorbil",
     "quorbil: scores are kept in .*/share/quorbil instead: cannot create directory .*: Permission denied"},
    {"LinksToFilesNoLongerInstalledAreCleared", false,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) {
         earlierGameDir(p, {{p.data() + "/qgone.bmp", "qgone.bmp"},
                            {"/nonexistent/quorbil/qold.wav", "qold.wav"},
                            {p.data() + "/qback.bmp", "qback.bmp"}});
     },
     "{home}/.local/share/quorbil", "", LauncherCase::Starts},
    {"XdgDataHomeLikeAnOptionIsIgnored", false, "export HOME={home}\nexport XDG_DATA_HOME=-v\n",
     [](const Places &) {}, "{home}/.local/share/quorbil", "", LauncherCase::Starts},
    {"RelativeXdgDataHomeIsIgnored", false, "export HOME={home}\nexport XDG_DATA_HOME=share\n",
     [](const Places &) {}, "{home}/.local/share/quorbil", "", LauncherCase::Starts},
    {"EmptyXdgDataHomeIsIgnored", false, "export HOME={home}\nexport XDG_DATA_HOME=\n",
     [](const Places &) {}, "{home}/.local/share/quorbil", "", LauncherCase::Starts},
    {"HomeLikeAnOptionIsAPath", false, "export HOME=-v\nunset XDG_DATA_HOME\n",
     [](const Places &) {}, "{run}/-v/.local/share/quorbil", "", LauncherCase::Starts},
    {"NeitherHomeNorXdgDataHomePlaysWithoutScores", false, "unset HOME XDG_DATA_HOME\n",
     [](const Places &) {}, "", "quorbil: scores will not be kept: neither HOME nor XDG_DATA_HOME is set"},
    // A link the player left in the score file's place leads to where the
    // scores are kept, even while nothing is there yet.
    {"DanglingScoreFileLinkIsKeptAndTheScoresGoWhereItLeads", false,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) {
         fs::create_directories(p.home + "/synced");
         earlierGameDir(p, {{p.home + "/synced/quoscore.dat", "quoscore.dat"}});
     },
     "{home}/.local/share/quorbil", "", LauncherCase::Plays, "{home}/synced/quoscore.dat"},
    // A shared directory of the installed data, which the player's group
    // may write, holds another player's score file the player may not: no
    // scores are kept, and the line says so.
    {"ReadOnlyHomeBesideASharedDataDirOfAnotherKeepsNoScores", false,
     "export HOME={home}\nunset XDG_DATA_HOME\n",
     [](const Places &p) {
         readOnly(p.home);
         writeText(p.data() + "/quoscore.dat", "another player's scores\n", 0644);
         sh("chgrp 65534 " + shellWord(p.data()) + " && chmod 2775 " + shellWord(p.data()));
     },
     "", "quorbil: scores will not be kept: cannot create directory .*: Permission denied",
     LauncherCase::Plays, "", LauncherCase::Player, true},
    // Root's installed data belong to root, as everything of the system
    // does: a home root cannot use keeps nothing there.
    {"RootWithAnUnusableHomeKeepsNoScoresInTheInstalledData", false,
     "export HOME={home}/file\nunset XDG_DATA_HOME\n",
     [](const Places &p) { writeText(p.home + "/file", "not a directory\n"); }, "",
     "quorbil: scores will not be kept: cannot create directory .*: Not a directory", LauncherCase::Plays,
     "", LauncherCase::Root},
};

void PrintTo(const LauncherCase &c, std::ostream *os) { *os << c.name; }

class Launcher : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(Launcher, StartsTheGame)
{
    const LauncherCase &c = GetParam();
    if ((c.who == LauncherCase::Root || c.needsRoot) && !asRoot())
        GTEST_SKIP() << "needs another user beside the player, or root";
    Places p;
    p.home = openDir("home");
    p.run = openDir("run");
    p.prefix = c.perUser ? p.home + "/.local" : openDir("prefix");
    ASSERT_TRUE(install(p.prefix));
    playerOwns(p.home);
    playerOwns(p.run);
    c.before(p);
    // The score files there are before the start, and what they hold.
    auto scoreFiles = [&] {
        std::map<std::string, std::string> found;
        for (const std::string &dir : {p.prefix, p.home, p.run})
            for (const std::string &f : filesUnder(dir, "quoscore\\.dat"))
                found[f] = slurp(f);
        return found;
    };
    const std::map<std::string, std::string> before = scoreFiles();

    // The launcher as the player starts it, its standard error kept aside.
    std::string launch = p.run + "/.launch", errors = p.run + "/.stderr";
    std::string as = c.who == LauncherCase::Root ? "" : asPlayer();
    writeText(launch, "#!/bin/sh\nexport LC_ALL=C\n" + fill(c.env, p) + "exec " + as +
                          shellWord(p.prefix + "/bin/quorbil") + " 2>" + shellWord(errors) + "\n",
              0755);
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    {
        qbtest::Game game(p.run, x.display(), launch, {});
        if (c.runs == LauncherCase::Plays) {
            playThrough(game);
        } else if (c.runs == LauncherCase::Starts) {
            ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 15000));
        } else {
            qbtest::Exit end = game.wait(5000);
            EXPECT_NE(end.status, 0);
            EXPECT_NE(end.status, 97);
        }
    }

    std::string stderrText = slurp(errors);
    if (*c.error) {
        EXPECT_TRUE(std::regex_match(stderrText, std::regex(std::string(c.error) + "\n")))
            << "standard error:\n" << stderrText;
    } else {
        EXPECT_EQ(stderrText, "");
    }

    if (c.runs == LauncherCase::Stops)
        return;
    // Where score files are now: where the game keeps them, or only what
    // was there before, as it was.
    std::string own = fill(c.gameDir, p);
    if (own.empty()) {
        std::map<std::string, std::string> now = scoreFiles();
        std::string names;
        for (const auto &[path, text] : now)
            names += " " + path + (before.count(path) && before.at(path) == text ? "" : " (new or changed)");
        EXPECT_TRUE(now == before) << "score files now:" << names;
        return;
    }
    std::string kept = *c.scoreFile ? fill(c.scoreFile, p) : own + "/quoscore.dat";
    std::set<std::string> scores;
    for (const auto &[path, text] : scoreFiles())
        scores.insert(path);
    EXPECT_EQ(scores, c.runs == LauncherCase::Plays ? std::set<std::string>{kept} : std::set<std::string>{});
    if (*c.scoreFile) {
        struct stat st;
        EXPECT_TRUE(lstat((own + "/quoscore.dat").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            << "the player's link is gone";
    }
    // Every installed file reachable from the game's directory, and no link
    // there that leads nowhere.
    for (const fs::directory_entry &f : fs::directory_iterator(p.data())) {
        std::string name = f.path().filename();
        std::error_code missing;
        EXPECT_TRUE(fs::equivalent(own + "/" + name, f.path(), missing)) << name;
    }
    ASSERT_TRUE(fs::is_directory(own));
    for (const fs::directory_entry &f : fs::directory_iterator(own))
        EXPECT_TRUE(fs::exists(f.path())) << f.path() << " leads nowhere";
    if (fs::equivalent(own, p.data())) {
        for (const fs::directory_entry &f : fs::directory_iterator(own))
            EXPECT_FALSE(f.is_symlink()) << f.path() << " links the data directory to itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Launcher, ::testing::ValuesIn(launcherCases),
                         [](const ::testing::TestParamInfo<LauncherCase> &info) {
                             return std::string(info.param.name);
                         });

// The README's commands, run as written: each block marked <!-- name --> in
// README.md, in a fresh copy of the source tree (the files git knows) with a
// scratch HOME, so this build directory is neither configured nor built again.
using qbtest::readmeBlock;

std::string freshSource()
{
    std::string copy = qbtest::scratchDir("source");
    qbtest::copySourceTree(copy);
    return copy;
}

// A script that runs the block in the source copy as a player whose HOME is
// home; what it prints goes to <script>.log.
std::string blockScript(const std::string &block, const std::string &source, const std::string &home,
                        const std::string &name)
{
    std::string script = home + "/." + name + ".sh";
    writeText(script, "#!/bin/sh\nexport HOME=" + shellWord(home) + "\nunset XDG_DATA_HOME\ncd " +
                          shellWord(source) + " || exit 1\nexec >" + shellWord(script + ".log") +
                          " 2>&1\nset -x\n" + block,
              0755);
    return script;
}

TEST(Readme, PerUserInstallAsWrittenStartsTheGameAndItsRemovalKeepsTheScores)
{
    std::string install = readmeBlock("install"), uninstall = readmeBlock("uninstall");
    ASSERT_NE(install.find("--prefix ~/.local"), std::string::npos) << install;
    ASSERT_NE(uninstall, "");
    std::string source = freshSource(), home = qbtest::scratchDir("home");

    std::string script = blockScript(install, source, home, "install");
    ASSERT_EQ(sh(script), 0) << slurp(script + ".log");
    std::string launcher = home + "/.local/bin/quorbil", own = home + "/.local/share/quorbil";
    ASSERT_TRUE(isFile(launcher, true));
    // The menu entry starts the launcher at once, before a new login puts
    // ~/.local/bin on PATH: it names it by its path.
    std::string exec = entryValue(slurp(home + "/.local/share/applications/org.quorbil.quorbil.desktop"), "Exec");
    EXPECT_TRUE(isFile(exec, true)) << exec;
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(exec, launcher, ec)) << exec;
    {
        qbtest::XServer x;
        ASSERT_TRUE(x.ok());
        qbtest::Game game(home, x.display(), entryLauncher(home + "/.local", home),
                          {"HOME=" + home, "XDG_DATA_HOME="});
        playThrough(game);
    }
    ASSERT_TRUE(isFile(own + "/quoscore.dat"));
    std::string scores = slurp(own + "/quoscore.dat");

    std::vector<std::string> installed;
    std::istringstream manifest(slurp(source + "/build/install_manifest.txt"));
    for (std::string f; std::getline(manifest, f);)
        installed.push_back(f);
    ASSERT_GT(installed.size(), 20u);
    script = blockScript(uninstall, source, home, "uninstall");
    ASSERT_EQ(sh(script), 0) << slurp(script + ".log");
    for (const std::string &f : installed) {
        EXPECT_EQ(f.rfind(home + "/.local/", 0), 0u) << f;
        EXPECT_FALSE(exists(f)) << f;
    }
    for (const char *dir : {"/.local/libexec/quorbil", "/.local/share/doc/quorbil"})
        EXPECT_FALSE(exists(home + dir)) << dir;
    EXPECT_EQ(slurp(own + "/quoscore.dat"), scores);
}

TEST(Readme, PlayCommandAsWrittenBuildsOnlyTheGameAndStartsIt)
{
    std::string play = readmeBlock("play");
    ASSERT_NE(play, "");
    std::string source = freshSource(), home = qbtest::scratchDir("home");
    std::string script = blockScript(play, source, home, "play");
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    qbtest::Game game(home, x.display(), script, {});
    // The build first (the screen stays black until the game is there).
    ASSERT_TRUE(qbtest::waitUntil([&] { return isFile(source + "/build/quorbil", true) || !game.running(); },
                                  60000, 100))
        << slurp(script + ".log");
    ASSERT_TRUE(game.running()) << slurp(script + ".log");
    playThrough(game);
    EXPECT_TRUE(isFile(source + "/data/quoscore.dat"));
    EXPECT_EQ(filesUnder(source + "/build", ".*_(test|bench)"), std::vector<std::string>{});
}

}  // namespace
