// The high-score file: its layout, a fresh file, short, long, missing and
// write-protected files, a full disk, byte-exact write-back of what no insertion moves,
// a file kept behind a symbolic link, what is no file at all, and how the
// write-back replaces the file, keeping its access list and attributes,
// and what it clears at start-up.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/i_options.h"
#include "scoredir.h"
#include "scores/qualify.h"
#include "scores/scorefile.h"
#include "state/state.h"

namespace {

using qbtest::Bytes;
using qbtest::ScoreDir;

int32_t le32(const Bytes &b, std::size_t at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; k--)
        v = (v << 8) | b[at + k];
    int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
}

// Records full of arbitrary bytes, padding and bytes after names included,
// whose all-time and month tables are out of reach of a small score (so a
// check with no single, multiple or bonus result inserts nothing).
std::vector<qb::data> noisyRecords(unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<qb::data> records(15);
    for (qb::data &r : records) {
        auto *p = reinterpret_cast<unsigned char *>(&r);
        for (std::size_t k = 0; k < sizeof r; k++)
            p[k] = static_cast<unsigned char>(rng());
    }
    for (int k = 0; k < 15; k++) {
        records[k].hScore = 100000 - k;
        records[k].score30 = 100000 - k;
        records[k].date30 = qbtest::today;
    }
    return records;
}

using ScoreFile = ScoreDir;

// A game's results (Ann, a new first place of all time) entered in a
// child, as an ordinary user when the tests run as root, who may write
// anything. The child's status: 0 when ok() holds afterwards, 1 when not,
// 2 when it could not drop to an ordinary user, -1 when it did not end.
int checkAsOrdinaryUser(bool (*ok)())
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
        qb::checkHigh();
        _exit(ok() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ScoreFile, AFirstViewingCreatesTheFreshFile)
{
    qb::readScores();
    Bytes want = qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0);
    EXPECT_EQ(qbtest::readFile(), want);

    struct stat st;
    ASSERT_EQ(stat("quoscore.dat", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & S_IRUSR, S_IRUSR);
    EXPECT_EQ(st.st_mode & S_IWUSR, S_IWUSR);
}

TEST_F(ScoreFile, ACheckOnAMissingFileWritesTheEntryAtItsOffsets)
{
    qbtest::setPlayer(2, "Ann", 500, 40, 0, 7);
    qb::checkHigh();
    Bytes b = qbtest::readFile();
    ASSERT_EQ(b.size(), 3004u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[0]), "Ann");    // all-time
    EXPECT_EQ(le32(b, 32), 500);
    EXPECT_EQ(le32(b, 36), qbtest::today);
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[40]), "Ann");   // single group
    EXPECT_EQ(le32(b, 72), 40);
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[80]), "----------");  // multi: 0 enters not
    EXPECT_EQ(le32(b, 112), 0);
    EXPECT_EQ(le32(b, 116), 0);
    EXPECT_EQ(le32(b, 152), 7);                                     // bonus round
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[160]), "Ann");  // month
    EXPECT_EQ(le32(b, 192), 500);
    EXPECT_EQ(le32(b, 196), qbtest::today);
    EXPECT_STREQ(reinterpret_cast<const char *>(&b[200]), "----------");  // second place
    EXPECT_EQ(le32(b, 3000), qb::scoreCode(500));
}

TEST_F(ScoreFile, ACheckThatInsertsNothingWritesEveryByteBackAsItWas)
{
    Bytes before = qbtest::fileOf(noisyRecords(7), 0x5a5aa5a5);
    qbtest::writeFile(before);
    qbtest::setPlayer(1, "Ann", 3, 0, 0, 0);
    qb::checkHigh();
    EXPECT_EQ(qbtest::readFile(), before);
}

TEST_F(ScoreFile, AShortFileIsReadAsFarAsItGoesAndTheRestKeepsItsValue)
{
    // What an earlier access left in memory.
    std::memset(qb::list, 0xAB, sizeof qb::list);
    qb::code = 77;
    Bytes file = qbtest::fileOf(noisyRecords(3), 1234);
    file.resize(250);  // record 0 and half of record 1
    qbtest::writeFile(file);

    qb::readScores();
    const auto *mem = reinterpret_cast<const unsigned char *>(qb::list);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), mem));
    EXPECT_TRUE(std::all_of(mem + 250, mem + 3000, [](unsigned char c) { return c == 0xAB; }));
    EXPECT_EQ(qb::code, 77);
    EXPECT_EQ(qbtest::readFile(), file);  // viewing writes nothing
}

TEST_F(ScoreFile, AShortFileComesBackWhole)
{
    Bytes file = qbtest::fileOf(noisyRecords(4), 99);
    Bytes shortFile(file.begin(), file.begin() + 3002);  // half the word missing
    qbtest::writeFile(shortFile);
    qbtest::setPlayer(1, "Ann", 3, 0, 0, 0);
    qb::code = 0x11110000;  // the word's upper bytes stay from memory
    qb::checkHigh();
    Bytes after = qbtest::readFile();
    ASSERT_EQ(after.size(), 3004u);
    EXPECT_TRUE(std::equal(shortFile.begin(), shortFile.end(), after.begin()));
    EXPECT_EQ(le32(after, 3000), 0x11110063);
}

TEST_F(ScoreFile, ALongerFileKeepsItsTail)
{
    Bytes file = qbtest::fileOf(noisyRecords(5), 42);
    Bytes tail(300);
    for (std::size_t k = 0; k < tail.size(); k++)
        tail[k] = static_cast<unsigned char>(k * 7 + 1);
    file.insert(file.end(), tail.begin(), tail.end());
    qbtest::writeFile(file);

    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);  // a new first place
    qb::checkHigh();
    Bytes after = qbtest::readFile();
    ASSERT_EQ(after.size(), file.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.begin() + 3004));
    EXPECT_EQ(le32(after, 32), 200000);
    EXPECT_EQ(le32(after, 3000), qb::scoreCode(200000));
}

// What the file carries besides its bytes: an attribute's value, or "-"
// when it has none.
std::string attribute(const char *path, const char *name)
{
    char value[4096];
    ssize_t n = getxattr(path, name, value, sizeof value);
    return n < 0 ? "-" : std::string(value, static_cast<std::size_t>(n));
}

// A file another player may write by its access-control list, with an
// attribute of the player's own, keeps both after a game, and its mode (whose
// group bits are the list's mask) with them. Where the directory hands a
// default list to what is made in it, a file without a list of its own
// does not gain one.
TEST_F(ScoreFile, AFilesAccessListAndAttributesStayAfterAGame)
{
    qbtest::writeFile(qbtest::fileOf(noisyRecords(14), 5));
    ASSERT_EQ(chmod("quoscore.dat", 0640), 0);
    ASSERT_EQ(std::system("setfacl -m u:65534:rw quoscore.dat"), 0) << "no setfacl (package acl)?";
    ASSERT_EQ(setxattr("quoscore.dat", "user.synced", "yes", 3, 0), 0);
    struct stat before, after;
    ASSERT_EQ(stat("quoscore.dat", &before), 0);
    std::string acl = attribute("quoscore.dat", "system.posix_acl_access");
    ASSERT_NE(acl, "-");

    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
    qb::checkHigh();
    ASSERT_EQ(stat("quoscore.dat", &after), 0);
    EXPECT_EQ(le32(qbtest::readFile(), 32), 200000);
    EXPECT_EQ(attribute("quoscore.dat", "system.posix_acl_access"), acl) << "the access list changed";
    EXPECT_EQ(attribute("quoscore.dat", "user.synced"), "yes");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(qbtest::namesIn("."), std::vector<std::string>{"quoscore.dat"});

    ASSERT_EQ(std::system("setfacl -d -m u:65534:rw . && setfacl -b quoscore.dat"), 0);
    ASSERT_EQ(removexattr("quoscore.dat", "user.synced"), 0);
    ASSERT_EQ(stat("quoscore.dat", &before), 0);
    qbtest::setPlayer(1, "Bob", 300000, 0, 0, 0);
    qb::checkHigh();
    ASSERT_EQ(stat("quoscore.dat", &after), 0);
    EXPECT_EQ(le32(qbtest::readFile(), 32), 300000);
    EXPECT_EQ(attribute("quoscore.dat", "system.posix_acl_access"), "-") << "the directory's list was taken";
    EXPECT_EQ(attribute("quoscore.dat", "user.synced"), "-");
    EXPECT_EQ(after.st_mode, before.st_mode);
}

// A disk that takes no more bytes (here a limit on the size of files) on
// the first access: the score file is not made at all, no empty file stands
// in its place or at the end of its link, and the tables show blank.
TEST_F(ScoreFile, ADiskThatIsFullLeavesNoEmptyFile)
{
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    ASSERT_EQ(symlink("elsewhere/scores.dat", "linked.dat"), 0);
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = {0, 0};
        if (setrlimit(RLIMIT_FSIZE, &none) != 0)
            _exit(2);
        qb::readScores();
        bool blank = qb::handle == -1 && std::strcmp(qb::list[0].hName, qb::blankName) == 0;
        qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
        qb::checkHigh();
        bool stored = qb::handle == -1 && std::strcmp(qb::list[0].hName, "Ann") == 0;
        struct stat made;
        if (lstat("quoscore.dat", &made) == 0)
            _exit(4);  // a file of made.st_size bytes
        if (rename("linked.dat", "quoscore.dat") != 0)
            _exit(3);
        qb::readScores();  // behind a dangling link
        _exit(blank && stored && qb::handle == -1 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (4: a file was made in the score file's place)";
    EXPECT_EQ(qbtest::namesIn("."), (std::vector<std::string>{"elsewhere", "quoscore.dat"}));
    EXPECT_EQ(qbtest::namesIn("elsewhere"), std::vector<std::string>{}) << "a file was left at the link's end";
    struct stat st;
    ASSERT_EQ(lstat("quoscore.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// At start-up the new files that write-backs cut short by a kill left go,
// whoever owns them (root may have been writing back another player's
// file), but not one whose game still runs and may be writing it now.
TEST_F(ScoreFile, AtStartTheLeftoversOfEndedGamesGoAndThoseOfRunningGamesStay)
{
    qbtest::writeFile(qbtest::fileOf(noisyRecords(15), 6));
    std::string ended = qbtest::temporaryName(), another = qbtest::temporaryName(),
                running = qbtest::temporaryName(getpid());
    for (const std::string &name : {ended, another, running, std::string(".quorbil-write-x")})
        qbtest::writeFile({1, 2, 3}, name);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(another.c_str(), 65534, 65534), 0);
    }
    qb::clearScoreLeftovers();
    std::vector<std::string> kept = {".quorbil-write-x", running, "quoscore.dat"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(qbtest::namesIn("."), kept);
}

// Told to keep no scores, the game reads, makes and writes no score file: a
// file there stays as it was, none is made where there is none, and what a
// killed write-back left beside it stays too; the tables show blank and
// take the game's results in memory.
TEST_F(ScoreFile, WithNoScoresKeptNoFileIsReadMadeOrWritten)
{
    Bytes old = qbtest::fileOf(noisyRecords(16), 7);
    qbtest::writeFile(old, "elsewhere.dat");
    std::string left = qbtest::temporaryName();
    qbtest::writeFile({1, 2, 3}, left);
    qb::keepScores = 0;
    qb::clearScoreLeftovers();
    qb::readScores();
    EXPECT_STREQ(qb::list[0].hName, qb::blankName);
    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
    qb::checkHigh();
    EXPECT_STREQ(qb::list[0].hName, "Ann");
    EXPECT_EQ(qbtest::namesIn("."), (std::vector<std::string>{left, "elsewhere.dat"}));

    ASSERT_EQ(rename("elsewhere.dat", "quoscore.dat"), 0);
    qb::readScores();
    EXPECT_STREQ(qb::list[0].hName, qb::blankName) << "the file was read";
    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
    qb::checkHigh();
    EXPECT_EQ(qbtest::readFile(), old);
}

// The file cannot be opened at all when its name is taken by a directory:
// the check still works on the fresh table in memory and stores nothing.
TEST_F(ScoreFile, WhenNothingCanBeOpenedTheCheckWorksInMemoryOnly)
{
    ASSERT_EQ(mkdir("quoscore.dat", 0755), 0);
    qbtest::setPlayer(1, "Ann", 500, 0, 0, 0);
    qb::checkHigh();
    EXPECT_EQ(qb::handle, -1);
    EXPECT_STREQ(qb::list[0].hName, "Ann");
    EXPECT_EQ(qb::list[0].hScore, 500);
    EXPECT_STREQ(qb::list[1].hName, "----------");

    qb::readScores();  // and the next access tries again, as quietly
    EXPECT_EQ(qb::handle, -1);
    EXPECT_EQ(qb::list[0].hScore, 0);
}

// A read-only file, as a player without write permission has it. Root may
// write anything, so the check runs in a child that drops to an ordinary
// user first.
TEST_F(ScoreFile, AWriteProtectedFileIsLeftAsItWas)
{
    Bytes before = qbtest::fileOf(noisyRecords(6), 5);
    qbtest::writeFile(before);
    ASSERT_EQ(chmod("quoscore.dat", 0444), 0);
    ASSERT_EQ(chmod(".", 0755), 0);

    // Nothing could be opened: the fresh table with the insertion.
    EXPECT_EQ(checkAsOrdinaryUser([] {
                  return qb::handle == -1 && qb::list[0].hScore == 200000 &&
                         std::strcmp(qb::list[1].hName, "----------") == 0 && qb::list[1].hScore == 0;
              }),
              0);
    EXPECT_EQ(qbtest::readFile(), before);
}

// A player may keep the score file elsewhere (a synced folder, another
// disk) and leave a symbolic link in its place: the file the link leads to
// is the score file, read and written there, and the link stays a link.
// Every link here ends at elsewhere/scores.dat.
struct Linked {
    const char *what;
    void (*plant)();
};

void PrintTo(const Linked &l, std::ostream *os) { *os << l.what; }

class LinkedScoreFile : public ScoreDir, public ::testing::WithParamInterface<Linked> {
  protected:
    void SetUp() override
    {
        ScoreDir::SetUp();
        ASSERT_EQ(mkdir("elsewhere", 0755), 0);
        GetParam().plant();
        ASSERT_EQ(lstat("quoscore.dat", &link_), 0);
        links_ = qbtest::namesIn("elsewhere");
    }
    // The links as they were planted, and nothing left beside them.
    void expectLinksKept()
    {
        struct stat st;
        ASSERT_EQ(lstat("quoscore.dat", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        EXPECT_EQ(st.st_ino, link_.st_ino);
        EXPECT_EQ(qbtest::namesIn("."), (std::vector<std::string>{"elsewhere", "quoscore.dat"}));
        std::vector<std::string> want = links_;
        if (std::find(want.begin(), want.end(), "scores.dat") == want.end())
            want.push_back("scores.dat");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(qbtest::namesIn("elsewhere"), want);
        ASSERT_EQ(lstat("elsewhere/scores.dat", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
    struct stat link_;
    std::vector<std::string> links_;
};

TEST_P(LinkedScoreFile, IsReadAndWrittenWhereTheLinkLeads)
{
    Bytes before = qbtest::fileOf(noisyRecords(9), 4321);
    qbtest::writeFile(before, "elsewhere/scores.dat");

    qb::readScores();
    EXPECT_EQ(std::memcmp(qb::list, before.data(), 3000), 0) << "the tables were not read there";

    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);  // a new first place of all time
    qb::checkHigh();
    Bytes after = qbtest::readFile("elsewhere/scores.dat");
    ASSERT_EQ(after.size(), 3004u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&after[0]), "Ann");
    EXPECT_EQ(le32(after, 32), 200000);
    EXPECT_EQ(le32(after, 200 + 32), le32(before, 32)) << "the old first place moved down";
    EXPECT_EQ(le32(after, 3000), qb::scoreCode(200000));
    expectLinksKept();
}

TEST_P(LinkedScoreFile, DanglingGetsTheFreshFileMadeWhereItPoints)
{
    qb::readScores();
    EXPECT_EQ(qbtest::readFile("elsewhere/scores.dat"),
              qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0));
    expectLinksKept();

    qbtest::setPlayer(1, "Ann", 500, 0, 0, 0);
    qb::checkHigh();
    Bytes after = qbtest::readFile("elsewhere/scores.dat");
    ASSERT_EQ(after.size(), 3004u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&after[0]), "Ann");
    expectLinksKept();
}

// A dangling link: the scores file is not there yet, for the second test.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkedScoreFile,
    ::testing::Values(
        Linked{"relative", [] { ASSERT_EQ(symlink("elsewhere/scores.dat", "quoscore.dat"), 0); }},
        Linked{"absolute",
               [] {
                   char here[4096];
                   ASSERT_NE(getcwd(here, sizeof here), nullptr);
                   std::string to = std::string(here) + "/elsewhere/scores.dat";
                   ASSERT_EQ(symlink(to.c_str(), "quoscore.dat"), 0);
               }},
        Linked{"through a second link, relative to its own directory", [] {
                   ASSERT_EQ(symlink("elsewhere/hop", "quoscore.dat"), 0);
                   ASSERT_EQ(symlink("scores.dat", "elsewhere/hop"), 0);
               }}));

// What is no regular file once opened, at the name or at the end of a link
// (a FIFO, a device, a directory), counts as a score file that cannot be
// opened: blank tables and the insertion in memory, nothing stored, and
// what stands there stays as it was. Each runs in a child with an alarm,
// so an open that waits fails the test.
struct Planted {
    const char *what;
    void (*plant)();
};

void PrintTo(const Planted &p, std::ostream *os) { *os << p.what; }

class PlantedScoreFile : public ScoreDir, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedScoreFile, CountsAsAFileThatCannotBeOpened)
{
    GetParam().plant();
    struct stat planted;
    ASSERT_EQ(stat("quoscore.dat", &planted), 0);
    std::vector<std::string> names = qbtest::namesIn(".");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        qb::readScores();
        bool viewed = qb::handle == -1 && qb::list[0].hScore == 0 &&
                      std::strcmp(qb::list[0].hName, "----------") == 0;
        qbtest::setPlayer(1, "Ann", 500, 0, 0, 0);
        qb::checkHigh();
        bool checked = qb::handle == -1 && qb::list[0].hScore == 500 &&
                       std::strcmp(qb::list[0].hName, "Ann") == 0 && qb::list[1].hScore == 0;
        _exit(viewed && checked ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the game waited at the score file";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not worked as a file that cannot be opened";
    struct stat st;
    ASSERT_EQ(stat("quoscore.dat", &st), 0);
    EXPECT_EQ(st.st_ino, planted.st_ino) << "replaced";
    EXPECT_EQ(st.st_mode, planted.st_mode);
    EXPECT_EQ(qbtest::namesIn("."), names) << "something made beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedScoreFile,
    ::testing::Values(Planted{"FIFO", [] { ASSERT_EQ(mkfifo("quoscore.dat", 0644), 0); }},
                      Planted{"link to a FIFO",
                              [] {
                                  ASSERT_EQ(mkfifo("pipe", 0644), 0);
                                  ASSERT_EQ(symlink("pipe", "quoscore.dat"), 0);
                              }},
                      Planted{"link to a device",
                              [] { ASSERT_EQ(symlink("/dev/null", "quoscore.dat"), 0); }},
                      Planted{"link to a directory", [] {
                                  ASSERT_EQ(mkdir("tables", 0755), 0);
                                  ASSERT_EQ(symlink("tables", "quoscore.dat"), 0);
                              }}));

// A write-back makes a new file and renames it over the old one: the file
// keeps its mode, owner and group, and nothing is left beside it.
TEST_F(ScoreFile, AReplacedFileKeepsItsModeAndOwner)
{
    for (mode_t mode : {0600, 0640, 0666}) {
        SCOPED_TRACE(mode);
        qbtest::writeFile(qbtest::fileOf(noisyRecords(10), 1));
        ASSERT_EQ(chmod("quoscore.dat", mode), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown("quoscore.dat", 65534, 65534), 0);
        }
        struct stat before, after;
        ASSERT_EQ(stat("quoscore.dat", &before), 0);

        qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
        qb::checkHigh();
        ASSERT_EQ(stat("quoscore.dat", &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(le32(qbtest::readFile(), 32), 200000);
        EXPECT_EQ(qbtest::namesIn("."), std::vector<std::string>{"quoscore.dat"});
    }
}

// Every name of a file with two hard links keeps seeing the same tables.
TEST_F(ScoreFile, AFileWithTwoNamesIsWrittenInPlace)
{
    qbtest::writeFile(qbtest::fileOf(noisyRecords(11), 2));
    ASSERT_EQ(link("quoscore.dat", "backup.dat"), 0);
    struct stat before, after;
    ASSERT_EQ(stat("quoscore.dat", &before), 0);

    qbtest::setPlayer(1, "Ann", 200000, 0, 0, 0);
    qb::checkHigh();
    ASSERT_EQ(stat("quoscore.dat", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(le32(qbtest::readFile(), 32), 200000);
    EXPECT_EQ(qbtest::readFile("backup.dat"), qbtest::readFile());
    EXPECT_EQ(qbtest::namesIn("."), (std::vector<std::string>{"backup.dat", "quoscore.dat"}));
}

// A file the player may write but not read cannot be opened for reading
// and writing: the fresh tables with the insertion go into it in place, and
// it is never replaced, even where a new file could be made beside it.
TEST_F(ScoreFile, AFileThePlayerMayNotReadIsWrittenInPlace)
{
    qbtest::writeFile(qbtest::fileOf(noisyRecords(13), 4));
    if (geteuid() == 0) {
        ASSERT_EQ(chown("quoscore.dat", 65534, 65534), 0);
    }
    ASSERT_EQ(chmod("quoscore.dat", 0200), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    struct stat old;
    ASSERT_EQ(stat("quoscore.dat", &old), 0);

    EXPECT_EQ(checkAsOrdinaryUser([] { return true; }), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    struct stat st;
    ASSERT_EQ(stat("quoscore.dat", &st), 0);
    EXPECT_EQ(st.st_ino, old.st_ino) << "replaced";
    ASSERT_EQ(chmod("quoscore.dat", 0600), 0);  // for the test to read it
    std::vector<qb::data> fresh(15, qbtest::blankRecord());
    qb::copyName(fresh[0].hName, "Ann");  // over the blank name, as the game copies it
    qb::copyName(fresh[0].name30, "Ann");
    fresh[0].hScore = fresh[0].score30 = 200000;
    fresh[0].hDate = fresh[0].date30 = qbtest::today;
    EXPECT_EQ(qbtest::readFile(), qbtest::fileOf(fresh, qb::scoreCode(200000)));
    EXPECT_EQ(qbtest::namesIn("."), std::vector<std::string>{"quoscore.dat"});
}

// A file the player may write in a directory the player may not: no new
// file can be made beside it, so the tables go in place. The check runs in
// a child, as an ordinary user when the tests run as root.
TEST_F(ScoreFile, InADirectoryThePlayerCannotWriteTheFileIsWrittenInPlace)
{
    Bytes before = qbtest::fileOf(noisyRecords(12), 3);
    Bytes tail(100, 0x5c);
    before.insert(before.end(), tail.begin(), tail.end());
    qbtest::writeFile(before);
    ASSERT_EQ(chmod("quoscore.dat", 0666), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    struct stat old;
    ASSERT_EQ(stat("quoscore.dat", &old), 0);

    EXPECT_EQ(checkAsOrdinaryUser([] { return true; }), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    Bytes after = qbtest::readFile();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(le32(after, 32), 200000) << "the tables were not stored";
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.begin() + 3004));
    struct stat st;
    ASSERT_EQ(stat("quoscore.dat", &st), 0);
    EXPECT_EQ(st.st_ino, old.st_ino);
    EXPECT_EQ(qbtest::namesIn("."), std::vector<std::string>{"quoscore.dat"});
}

TEST_F(ScoreFile, TheWordCarriesThroughAFreshFileOfTheSameRun)
{
    qbtest::writeFile(qbtest::fileOf(noisyRecords(8), 31337));
    qb::readScores();           // the viewing leaves code alone...
    EXPECT_EQ(qb::code, 0);
    qbtest::setPlayer(1, "Ann", 3, 0, 0, 0);
    qb::checkHigh();            // ...the update reads it
    EXPECT_EQ(qb::code, 31337);
    ASSERT_EQ(unlink("quoscore.dat"), 0);
    qb::readScores();           // a fresh file gets the word memory holds
    EXPECT_EQ(le32(qbtest::readFile(), 3000), 31337);
}

TEST(ScoreCode, IsAFixedFunctionOfTheTopScore)
{
    // Pinned: every copy of the game must compute the same word.
    EXPECT_EQ(qb::scoreCode(500), 73027505);
    EXPECT_EQ(qb::scoreCode(0), 40503);
    EXPECT_EQ(qb::scoreCode(INT32_MAX), -506870449);  // wraps, never overflows
    EXPECT_EQ(qb::scoreCode(INT32_MIN), -2147475913);
}

}  // namespace
