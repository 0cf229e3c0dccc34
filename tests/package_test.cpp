// The Debian package: packed by cpack from the install rules, its control
// fields and files read back with dpkg-deb, checked by lintian and the
// AppStream tools, and the game played from a root it was unpacked into.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shellscreens.h"
#include "sourcetree.h"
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

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

// The entries of a control field's list ("a (>= 1), b"), in any order.
std::set<std::string> listed(const std::string &field)
{
    std::set<std::string> out;
    std::istringstream in(field);
    for (std::string entry; std::getline(in, entry, ',');) {
        entry.erase(0, entry.find_first_not_of(" \n"));
        entry.erase(entry.find_last_not_of(" \n") + 1);
        if (!entry.empty())
            out.insert(entry);
    }
    return out;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Runs of blanks and line breaks made one blank, and none at either end.
std::string folded(const std::string &text)
{
    std::string out;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The paragraph of a copyright file that starts with the given line, up to
// the next blank line (its last line break kept).
std::string paragraph(const std::string &text, const std::string &first)
{
    size_t at = text.find("\n" + first + "\n");
    if (at == std::string::npos)
        return "";
    size_t end = text.find("\n\n", at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// What a package holds: each path (without the leading "./") with its mode
// and owner ("drwxr-xr-x root/root"), as dpkg-deb lists it.
std::map<std::string, std::string> contents(const std::string &deb)
{
    std::map<std::string, std::string> out;
    std::istringstream list(run("dpkg-deb -c '" + deb + "'").output);
    std::string mode, owner, size, date, time, path;
    while (list >> mode >> owner >> size >> date >> time >> path) {
        if (path.compare(0, 2, "./") == 0)
            path = path.substr(2);
        if (!path.empty())
            out[path] = mode + " " + owner;
    }
    return out;
}

// Checks lintian's report: no error and no warning, no hardening tag at
// all, and every other tag (an info, pedantic or experimental note) named
// in the README ("I: quorbil: tag ..." or "X: quorbil source: tag ...").
void expectOnlyNotesTheReadmeNames(const Ran &lint)
{
    EXPECT_EQ(lint.status, 0) << lint.output;
    std::string readme = slurp(QB_SOURCE_DIR "/README.md");
    std::istringstream lines(lint.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[1] != ':' || line[2] != ' ' || line[0] == 'N')
            continue;
        EXPECT_NE(line[0], 'E') << line;
        EXPECT_NE(line[0], 'W') << line;
        size_t named = line.find(": ", 3);
        ASSERT_NE(named, std::string::npos) << line;
        std::string tag = line.substr(named + 2);
        tag = tag.substr(0, tag.find(' '));
        EXPECT_NE(tag.rfind("hardening-", 0), 0u) << line;
        EXPECT_NE(readme.find("`" + tag + "`"), std::string::npos) << "not in the README: " << line;
    }
}

// Packs the build in buildDir into outDir with cpack, as the README does
// (with no SOURCE_DATE_EPOCH of the caller's), under the umask given.
Ran pack(const std::string &buildDir, const std::string &outDir, const std::string &umask = "022")
{
    return run("umask " + umask + " && env -u SOURCE_DATE_EPOCH cpack -G DEB --config '" + buildDir +
               "/CPackConfig.cmake' -B '" + outDir + "'");
}

class Package : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        scratch = qbtest::scratchDir("package");
        Ran packed = pack(QB_BUILD_DIR, scratch);
        packedAt = std::time(nullptr);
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
    static std::time_t packedAt;
};
std::string Package::scratch, Package::packLog, Package::deb, Package::root;
bool Package::unpacked = false;
std::time_t Package::packedAt = 0;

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

    // Exactly what dpkg-shlibdeps reads off the packed binary (Allegro 4.4
    // and the C and C++ libraries, each with its version), and nothing more.
    std::string dir = scratch + "/shlibdeps";
    ASSERT_EQ(run("mkdir -p '" + dir + "/debian'").status, 0);
    writeText(dir + "/debian/control", "Source: quorbil\n\nPackage: quorbil\nArchitecture: any\n");
    Ran shlibs = run("cd '" + dir + "' && dpkg-shlibdeps -O '" + root + "/usr/libexec/quorbil/quorbil'");
    ASSERT_EQ(shlibs.status, 0) << shlibs.output;
    const std::string key = "shlibs:Depends=";
    size_t at = shlibs.output.find(key);
    ASSERT_NE(at, std::string::npos) << shlibs.output;
    std::string read = shlibs.output.substr(at + key.size());
    read = read.substr(0, read.find('\n'));
    EXPECT_NE(read.find("liballegro4.4 (>= "), std::string::npos) << read;
    EXPECT_EQ(listed(field("Depends")), listed(read));

    // A synopsis line, then a long description of more than one paragraph.
    std::string description = field("Description");
    size_t eol = description.find('\n');
    ASSERT_NE(eol, std::string::npos) << description;
    EXPECT_EQ(description.substr(0, eol), "falling-block colour puzzle for one to four players");
    EXPECT_NE(description.find("\n .\n"), std::string::npos) << description;
}

TEST_F(Package, TwoBuildsUnderAnyUmaskGiveTheSameBytesStampedWithTheChangelogsTime)
{
    ASSERT_TRUE(unpacked) << packLog;
    // Every file carries the time the newest changelog entry was signed.
    Ran signedAt = run("dpkg-parsechangelog -l '" QB_SOURCE_DIR "/debian/changelog' -S Timestamp");
    ASSERT_EQ(signedAt.status, 0) << signedAt.output;
    struct stat st;
    ASSERT_EQ(stat((root + "/usr/libexec/quorbil/quorbil").c_str(), &st), 0);
    EXPECT_EQ(std::to_string(st.st_mtime), trimmed(signedAt.output));

    qbtest::Bytes first = qbtest::readFile(deb);
    ASSERT_FALSE(first.empty());
    // Packed again from the same build, on a later second of the clock.
    ASSERT_TRUE(qbtest::waitUntil([] { return std::time(nullptr) > packedAt; }, 3000, 50));
    std::string again = scratch + "/again";
    Ran repacked = pack(QB_BUILD_DIR, again);
    ASSERT_EQ(repacked.status, 0) << repacked.output;
    EXPECT_TRUE(qbtest::readFile(again + "/" + deb.substr(deb.rfind('/') + 1)) == first)
        << "a second pack of " QB_BUILD_DIR " differs";

    // The game built afresh, with the same settings, from a copy of the tree
    // in another place and into a build directory of another name and
    // place, and packed, all under umask 077: the files of the copy, the
    // build and the staged package are their owner's alone.
    std::string source = scratch + "/fresh-source", build = scratch + "/fresh-build", fresh = scratch + "/fresh";
    ASSERT_TRUE(qbtest::copySourceTree(source, "077"));
    Ran built = run("umask 077 && cmake -S '" + source + "' -B '" + build +
                    "' -DBUILD_TESTING=OFF -DQB_BENCH=OFF " QB_REBUILD_ARGS " && cmake --build '" + build +
                    "' -j2");
    ASSERT_EQ(built.status, 0) << built.output;
    Ran freshPack = pack(build, fresh, "077");
    ASSERT_EQ(freshPack.status, 0) << freshPack.output;
    EXPECT_TRUE(qbtest::readFile(fresh + "/" + deb.substr(deb.rfind('/') + 1)) == first)
        << "the package of a fresh build differs from " << deb;
}

TEST_F(Package, HoldsEveryFileOwnedByRootWithItsModeAndNothingElse)
{
    ASSERT_TRUE(unpacked) << packLog;
    const std::string mode644 = "-rw-r--r--", mode755 = "-rwxr-xr-x";
    std::map<std::string, std::string> want = {
        {"usr/games/quorbil", mode755},
        {"usr/libexec/quorbil/quorbil", mode755},
        {"usr/share/applications/org.quorbil.quorbil.desktop", mode644},
        {"usr/share/metainfo/org.quorbil.quorbil.metainfo.xml", mode644},
        {"usr/share/icons/hicolor/64x64/apps/quorbil.png", mode644},
        {"usr/share/icons/hicolor/128x128/apps/quorbil.png", mode644},
        {"usr/share/icons/hicolor/256x256/apps/quorbil.png", mode644},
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
    for (const auto &[path, entry] : contents(deb)) {
        std::string mode = entry.substr(0, entry.find(' '));
        EXPECT_EQ(entry.substr(entry.find(' ') + 1), "root/root") << path;
        if (mode[0] == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x") << path;
            EXPECT_EQ(path.compare(0, 4, "usr/"), 0) << path;
        } else {
            got[path] = mode;
        }
    }
    EXPECT_EQ(got, want);
    // The launcher is in /usr/games, on every player's PATH: the menu entry
    // starts it by its name.
    EXPECT_NE(slurp(root + "/usr/share/applications/org.quorbil.quorbil.desktop").find("\nExec=quorbil\n"),
              std::string::npos);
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

TEST_F(Package, CopyrightListingReadmeAndLicenceFileNameOneLicence)
{
    ASSERT_TRUE(unpacked) << packLog;
    // Everything but the fonts is under the GPL, version 3 or later: the
    // short name in the copyright file's paragraph for all files, its grant
    // in a paragraph of its own ...
    std::string copyright = slurp(root + "/usr/share/doc/quorbil/copyright");
    std::string all = paragraph(copyright, "Files: *");
    EXPECT_NE(all.find("\nLicense: GPL-3.0+\n"), std::string::npos) << all;
    size_t at = copyright.find("\n\nLicense: GPL-3.0+\n");
    ASSERT_NE(at, std::string::npos) << copyright;
    std::string grant = folded(copyright.substr(at));
    EXPECT_NE(grant.find("either version 3 of the License, or (at your option) any later version."),
              std::string::npos)
        << grant;
    EXPECT_NE(grant.find("\"/usr/share/common-licenses/GPL-3\""), std::string::npos) << grant;
    // ... the licence's own text beside the sources, the software-centre
    // listing's licence, and the README.
    qbtest::Bytes licence = qbtest::readFile(QB_SOURCE_DIR "/LICENSE");
    EXPECT_FALSE(licence.empty());
    EXPECT_TRUE(licence == qbtest::readFile("/usr/share/common-licenses/GPL-3"));
    std::string listing = slurp(root + "/usr/share/metainfo/org.quorbil.quorbil.metainfo.xml");
    EXPECT_NE(listing.find("<project_license>GPL-3.0-or-later</project_license>"), std::string::npos);
    std::string readme = folded(slurp(QB_SOURCE_DIR "/README.md"));
    EXPECT_NE(readme.find("GNU General Public License, version 3 or later (`GPL-3.0-or-later`)"),
              std::string::npos);
}

TEST_F(Package, LintianFindsNoErrorNoHardeningGapAndTheReadmeNamesEveryNote)
{
    ASSERT_TRUE(unpacked) << packLog;
    ASSERT_EQ(run("command -v lintian").status, 0) << "lintian is not installed";
    expectOnlyNotesTheReadmeNames(run("lintian --info --tag-display-limit 0 '" + deb + "'"));
}

TEST_F(Package, SoftwareCentreListingFindsItsMenuEntryAndIcon)
{
    ASSERT_TRUE(unpacked) << packLog;
    // The listing with the menu entry and icon as installed, together (each
    // file alone is validated from dist/ by the tests of tests/CMakeLists.txt).
    Ran tree = run("appstreamcli validate-tree --no-net '" + root + "'");
    EXPECT_EQ(tree.status, 0) << tree.output;
}

// WM_CLASS of every top-level window on the display that is shown and
// left to a window manager (not override-redirect), one line each as xprop
// gives it: WM_CLASS(STRING) = "name", "class".
std::string managedWindowClasses(const std::string &display)
{
    return run("export DISPLAY='" + display + "'; "
               "for w in $(xwininfo -root -children | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*/\\1/p'); do "
               "  info=$(xwininfo -id $w) || exit 1; "
               "  case $info in *'Map State: IsViewable'*) ;; *) continue ;; esac; "
               "  case $info in *'Override Redirect State: no'*) xprop -id $w WM_CLASS || exit 1 ;; esac; "
               "done").output;
}

TEST(Listing, NewestReleaseIsTheChangelogsNewestEntry)
{
    const std::string changelog = QB_SOURCE_DIR "/debian/changelog";
    Ran version = run("dpkg-parsechangelog -l '" + changelog + "' -S Version");
    Ran stamp = run("dpkg-parsechangelog -l '" + changelog + "' -S Timestamp");
    Ran changes = run("dpkg-parsechangelog -l '" + changelog + "' -S Changes");
    ASSERT_EQ(stamp.status, 0) << stamp.output;
    std::time_t signedAt = std::stol(stamp.output);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&signedAt));
    // The entry's items, as dpkg-parsechangelog gives them: each "  * " item
    // and its continuation lines.
    std::vector<std::string> items;
    std::istringstream lines(changes.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  * ", 0) == 0)
            items.push_back(line.substr(4));
        else if (line.rfind("    ", 0) == 0 && !items.empty())
            items.back() += " " + line;
    }
    ASSERT_FALSE(items.empty()) << changes.output;

    std::string listing = slurp(QB_SOURCE_DIR "/dist/org.quorbil.quorbil.metainfo.xml");
    size_t at = listing.find("<release ");
    ASSERT_NE(at, std::string::npos);
    std::string release = listing.substr(at, listing.find("</release>", at) - at);
    EXPECT_EQ(release.rfind("<release version=\"" + trimmed(version.output) + "\" date=\"" + day + "\">", 0), 0u)
        << release;
    std::vector<std::string> listed;
    for (size_t li = release.find("<li>"); li != std::string::npos; li = release.find("<li>", li + 1))
        listed.push_back(folded(release.substr(li + 4, release.find("</li>", li) - li - 4)));
    for (std::string &item : items)
        item = folded(item);
    EXPECT_EQ(listed, items);
}

TEST_F(Package, LauncherPlaysTheGameFromTheUnpackedRootInTheWindowItsMenuEntryNames)
{
    ASSERT_TRUE(unpacked) << packLog;
    qbtest::XServer x;
    ASSERT_TRUE(x.ok());
    std::string home = scratch + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    // In a window, as on a desktop that refuses the full-screen mode: the
    // window a window manager manages, docks and task bars show.
    writeText(home + "/.allegrorc", "[graphics]\ngfx_card = XWIN\n");

    qbtest::Game game(home, x.display(), root + "/usr/games/quorbil",
                      {"HOME=" + home, "XDG_DATA_HOME="});
    ASSERT_TRUE(qbtest::waitForScreen(game, qbtest::showsTitle, 15000));

    // The menu entry ties itself to the window by the window's class.
    std::string entry = slurp(root + "/usr/share/applications/org.quorbil.quorbil.desktop");
    const std::string key = "\nStartupWMClass=";
    size_t at = entry.find(key);
    ASSERT_NE(at, std::string::npos) << entry;
    std::string wmClass = entry.substr(at + key.size());
    wmClass = wmClass.substr(0, wmClass.find('\n'));
    EXPECT_EQ(managedWindowClasses(x.display()), "WM_CLASS(STRING) = \"quorbil\", \"" + wmClass + "\"\n");
    EXPECT_EQ(wmClass, "Quorbil");
    // The player's directory links to the unpacked files, not to any
    // installed copy.
    char target[4096] = {};
    ASSERT_GT(readlink((home + "/.local/share/quorbil/qbdataf.dat").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), root + "/usr/share/quorbil/qbdataf.dat");

    ASSERT_TRUE(qbtest::waitForFadedIn(game, [](const qbtest::Screen &s) { return qbtest::showsMenu(s); }, 10000));
    game.click(qbtest::exitX, qbtest::exitY);
    EXPECT_EQ(game.wait(10000).status, 97);
}

// The source package of debian/, built by the README's command in two copies
// of the tree, one checked out and built under umask 022, the other under
// 077 (without running its tests at build time, DEB_BUILD_OPTIONS=nocheck:
// they are the suite's own).
class SourcePackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        scratch = qbtest::scratchDir("source-package");
        std::string block = qbtest::readmeBlock("source-package");
        std::string build = block.substr(0, block.find('\n'));
        if (build.find("dpkg-buildpackage") == std::string::npos) {
            log = "the README has no source-package block that builds with dpkg-buildpackage:\n" + block;
            return;
        }
        arch = trimmed(run("dpkg --print-architecture").output);
        built = true;
        for (const char *umask : {"022", "077"}) {
            std::string top = scratch + "/" + umask, tree = top + "/quorbil";
            if (!qbtest::copySourceTree(tree, umask)) {
                built = false;
                continue;
            }
            writeText(top + "/build.sh", build + "\n");
            Ran ran = run("cd '" + tree + "' && umask " + umask +
                          " && env -u SOURCE_DATE_EPOCH -u DEB_BUILD_PROFILES DEB_BUILD_OPTIONS=nocheck sh -e '" +
                          top + "/build.sh'");
            if (ran.status != 0) {
                built = false;
                log += "under umask " + std::string(umask) + ":\n" + ran.output;
            }
        }
    }

    // A file the build under the umask wrote beside its tree.
    static std::string output(const std::string &umask, const std::string &name)
    {
        return scratch + "/" + umask + "/" + name;
    }

    static std::string scratch, log, arch;
    static bool built;
};
std::string SourcePackage::scratch, SourcePackage::log, SourcePackage::arch;
bool SourcePackage::built = false;

TEST_F(SourcePackage, BuildsTheSameBytesUnderAnyUmaskAndTheFilesAndFieldsOfCpacksPackage)
{
    ASSERT_TRUE(built) << log;
    // The game's package and its debugging symbols, byte for byte.
    const std::string deb = "quorbil_" QB_VERSION "_" + arch + ".deb";
    for (const std::string &name : {deb, "quorbil-dbgsym_" QB_VERSION "_" + arch + ".deb"}) {
        qbtest::Bytes first = qbtest::readFile(output("022", name));
        ASSERT_FALSE(first.empty()) << name;
        EXPECT_TRUE(qbtest::readFile(output("077", name)) == first) << name << " differs under umask 077";
    }

    // One set of install rules: cpack's package of this build holds the same
    // paths with the same modes and owners, and says the same of itself.
    std::string cpackDir = scratch + "/cpack";
    Ran packed = pack(QB_BUILD_DIR, cpackDir);
    ASSERT_EQ(packed.status, 0) << packed.output;
    std::string theirs = cpackDir + "/" + deb, ours = output("077", deb);
    std::map<std::string, std::string> files = contents(ours);
    EXPECT_GT(files.size(), 40u);
    EXPECT_EQ(contents(theirs), files);
    for (const char *name : {"Package", "Version", "Architecture", "Maintainer", "Section", "Priority", "Depends",
                             "Description"}) {
        EXPECT_EQ(trimmed(run("dpkg-deb -f '" + theirs + "' " + name).output),
                  trimmed(run("dpkg-deb -f '" + ours + "' " + name).output))
            << name;
    }
}

TEST_F(SourcePackage, LintianOnItsChangesFindsNoErrorNorWarningAndTheReadmeNamesEveryNote)
{
    ASSERT_TRUE(built) << log;
    ASSERT_EQ(run("command -v lintian").status, 0) << "lintian is not installed";
    // The upload as a whole: the source package and the binary packages.
    std::string changes = output("022", "quorbil_" QB_VERSION "_" + arch + ".changes");
    Ran architectures = run("grep -x 'Architecture: source .*' '" + changes + "'");
    ASSERT_EQ(architectures.status, 0) << slurp(changes);
    expectOnlyNotesTheReadmeNames(run("lintian -EvIL +pedantic --tag-display-limit 0 '" + changes + "'"));
}

// The README's cpack block, its build and pack as written, in a fresh copy
// of the tree: the game alone is built, and packed with the same files as
// this build's package.
TEST(Readme, CpackBlockAsWrittenBuildsOnlyTheGameAndPacksIt)
{
    std::string block = qbtest::readmeBlock("cpack-package");
    std::string build = block.substr(0, block.find('\n'));
    ASSERT_NE(build.find("cpack -G DEB"), std::string::npos) << block;
    std::string source = qbtest::scratchDir("source");
    ASSERT_TRUE(qbtest::copySourceTree(source));
    writeText(source + "/.build.sh", build + "\n");
    Ran built = run("cd '" + source + "' && env -u SOURCE_DATE_EPOCH sh -e .build.sh");
    ASSERT_EQ(built.status, 0) << built.output;

    std::string deb = trimmed(run("ls '" + source + "'/build-deb/quorbil_" QB_VERSION "_*.deb").output);
    ASSERT_FALSE(deb.empty());
    // Neither the tests nor the benchmarks were configured, let alone built.
    for (const char *dir : {"tests", "bench", "fuzz"})
        EXPECT_NE(run("test -e '" + source + "/build-deb/" + dir + "'").status, 0) << dir;
    EXPECT_EQ(run("find '" + source + "/build-deb' -name '*_test' -o -name '*_bench'").output, "");
    std::string ours = qbtest::scratchDir("packed");
    Ran packed = pack(QB_BUILD_DIR, ours);
    ASSERT_EQ(packed.status, 0) << packed.output;
    EXPECT_EQ(contents(deb), contents(ours + "/" + deb.substr(deb.rfind('/') + 1)));
}

}  // namespace
