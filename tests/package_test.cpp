// The Debian package: packed by cpack from the install rules, its control
// fields and files read back with dpkg-deb, checked by lintian and the
// AppStream tools, and the game played from a root it was unpacked into.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "shellscreens.h"
#include "xgame.h"

namespace {

struct Ran {
    int status = -1;
    std::string output;  // standard output and standard error together
};

Ran run(const std::string &cmd)
{
    Ran r;
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The paragraph of a copyright file that starts with the given line, up to
// the next blank line.
std::string paragraph(const std::string &text, const std::string &first)
{
    size_t at = text.find("\n" + first + "\n");
    if (at == std::string::npos)
        return "";
    size_t end = text.find("\n\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

class Package : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        scratch = qbtest::scratchDir("package");
        Ran packed = run("cpack -G DEB --config '" + std::string(QB_BUILD_DIR) +
                         "/CPackConfig.cmake' -B '" + scratch + "'");
        packLog = packed.output;
        if (packed.status != 0)
            return;
        deb = trimmed(run("ls '" + scratch + "'/*.deb").output);
        root = scratch + "/root";
        unpacked = run("dpkg -x '" + deb + "' '" + root + "'").status == 0;
    }

    static std::string field(const std::string &name)
    {
        return trimmed(run("dpkg-deb -f '" + deb + "' " + name).output);
    }

    static std::string scratch, packLog, deb, root;
    static bool unpacked;
};
std::string Package::scratch, Package::packLog, Package::deb, Package::root;
bool Package::unpacked = false;

TEST_F(Package, ControlFieldsNameTheGameAndItsLibraries)
{
    ASSERT_TRUE(unpacked) << packLog;
    EXPECT_EQ(deb, scratch + "/quorbil_" QB_VERSION "_" +
                       trimmed(run("dpkg --print-architecture").output) + ".deb");
    EXPECT_EQ(field("Package"), "quorbil");
    EXPECT_EQ(field("Version"), QB_VERSION);
    EXPECT_EQ(field("Section"), "games");
    EXPECT_EQ(field("Priority"), "optional");
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);

    // Read off the binary by dpkg-shlibdeps: Allegro 4.4 with a version.
    std::string depends = field("Depends");
    EXPECT_NE(depends.find("liballegro4.4 (>= "), std::string::npos) << depends;
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;

    // A synopsis line, then a long description of more than one paragraph.
    std::string description = field("Description");
    size_t eol = description.find('\n');
    ASSERT_NE(eol, std::string::npos) << description;
    EXPECT_EQ(description.substr(0, eol), "falling-block colour puzzle for one to four players");
    EXPECT_NE(description.find("\n .\n"), std::string::npos) << description;
}

TEST_F(Package, HoldsEveryFileOwnedByRootWithItsModeAndNothingElse)
{
    ASSERT_TRUE(unpacked) << packLog;
    const std::string mode644 = "-rw-r--r--", mode755 = "-rwxr-xr-x";
    std::map<std::string, std::string> want = {
        {"usr/games/quorbil", mode755},
        {"usr/libexec/quorbil/quorbil", mode755},
        {"usr/share/applications/org.quorbil.Quorbil.desktop", mode644},
        {"usr/share/metainfo/org.quorbil.Quorbil.metainfo.xml", mode644},
        {"usr/share/icons/hicolor/64x64/apps/quorbil.png", mode644},
        {"usr/share/man/man6/quorbil.6.gz", mode644},
        {"usr/share/doc/quorbil/copyright", mode644},
        {"usr/share/doc/quorbil/changelog.gz", mode644},
    };
    // Every run-time file of data/, but not a score file left there, nor the
    // fonts' licence, which the copyright file carries.
    DIR *d = opendir(QB_SOURCE_DIR "/data");
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name[0] != '.' && name != "quoscore.dat" && name != "fonts-LICENSE")
            want["usr/share/quorbil/" + name] = mode644;
    }
    closedir(d);

    std::map<std::string, std::string> got;
    std::istringstream list(run("dpkg-deb -c '" + deb + "'").output);
    std::string mode, owner, size, date, time, path;
    while (list >> mode >> owner >> size >> date >> time >> path) {
        EXPECT_EQ(owner, "root/root") << path;
        ASSERT_EQ(path.compare(0, 2, "./"), 0) << path;
        path = path.substr(2);
        if (mode[0] == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x") << path;
            EXPECT_EQ(path.compare(0, 4, "usr/"), 0) << path;
        } else {
            got[path] = mode;
        }
    }
    EXPECT_EQ(got, want);
}

TEST_F(Package, CarriesItsChangelogAndTheFontsLicence)
{
    ASSERT_TRUE(unpacked) << packLog;
    std::string doc = root + "/usr/share/doc/quorbil/";
    // The newest entry is this version's.
    std::string top = run("gzip -dc '" + doc + "changelog.gz' | head -n 1").output;
    EXPECT_EQ(top.compare(0, std::string("quorbil (" QB_VERSION ") ").size(), "quorbil (" QB_VERSION ") "), 0)
        << top;

    // The licence of the fonts the bitmap fonts are drawn from, word for word
    // as it came with them, for the files made from them.
    std::string copyright = slurp(doc + "copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    std::string licence = paragraph(copyright, "License: bitstream-vera");
    ASSERT_FALSE(licence.empty()) << copyright;
    std::string original = paragraph(slurp(QB_SOURCE_DIR "/tools/fonts/LICENSE"), "License: bitstream-vera");
    auto unpadded = [](std::string s) {
        std::string out;
        std::istringstream in(s);
        for (std::string line; std::getline(in, line);)
            out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        return out;
    };
    EXPECT_EQ(licence, unpadded(original));
    std::string fonts = paragraph(copyright, "Files: tools/fonts/* data/qbdataf.dat");
    EXPECT_NE(fonts.find("\nLicense: bitstream-vera\n"), std::string::npos) << copyright;
}

TEST_F(Package, LintianFindsNoErrorAndTheReadmeNamesEveryWarning)
{
    ASSERT_TRUE(unpacked) << packLog;
    ASSERT_EQ(run("command -v lintian").status, 0) << "lintian is not installed";
    Ran lint = run("lintian --no-tag-display-limit '" + deb + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;
    std::string readme = slurp(QB_SOURCE_DIR "/README.md");
    std::istringstream lines(lint.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        if (line.rfind("W: ", 0) == 0) {
            // "W: quorbil: tag-name [details]"
            std::istringstream words(line.substr(3));
            std::string package, tag;
            words >> package >> tag;
            EXPECT_NE(readme.find("`" + tag + "`"), std::string::npos) << "not in the README: " << line;
        }
    }
}

TEST_F(Package, SoftwareCentreListingFindsItsMenuEntryAndIcon)
{
    ASSERT_TRUE(unpacked) << packLog;
    // The listing with the menu entry and icon as installed, together (each
    // file alone is validated from dist/ by the tests of tests/CMakeLists.txt).
    Ran tree = run("appstreamcli validate-tree --no-net '" + root + "'");
    EXPECT_EQ(tree.status, 0) << tree.output;
}

TEST_F(Package, LauncherPlaysTheGameFromTheUnpackedRoot)
{
    ASSERT_TRUE(unpacked) << packLog;
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string home = scratch + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

    qbtest::Game game(home, x.display(), root + "/usr/games/quorbil",
                      {"HOME=" + home, "XDG_DATA_HOME="});
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 15000));
    // The player's directory links to the unpacked files, not to any
    // installed copy.
    char target[4096] = {};
    ASSERT_GT(readlink((home + "/.local/share/quorbil/qbdataf.dat").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), root + "/usr/share/quorbil/qbdataf.dat");

    ASSERT_TRUE(qbtest::waitForFadedIn(game, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 10000));
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(10000).status, 97);
}

}  // namespace
