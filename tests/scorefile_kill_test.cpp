// A write-back of the score file stopped part-way: a quit signal (SIGTERM,
// as a logout or shutdown sends it) or a kill (SIGKILL, as a power cut
// stops everything) delivered by strace at each call of each system call
// the write-back makes, one run at a time, until a run gets through. After
// every run the file is the old one or the new one, byte for byte, never a
// mix; a link in its place is still the link; a quit signal ends the helper
// once the file is whole; and the next start leaves nothing beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "scoredir.h"
#include "scratch.h"
#include "waits.h"

namespace {

using qbtest::Bytes;

// The calls a write-back makes on the file, the new file beside it and
// its directory.
const char *const injectedCalls[] = {"write", "fsync", "fchmod", "fchown", "rename", "renameat2"};

// A file full of arbitrary bytes whose tables a score of 200,000 tops.
Bytes oldTables(std::size_t size = 3004)
{
    std::vector<qb::data> records(15, qbtest::blankRecord());
    for (int k = 0; k < 15; k++) {
        qbtest::setEntry(records[k], 0, "Old", 1000 - k, 20240101);
        qbtest::setEntry(records[k], 4, "Old", 1000 - k, 20240601);
        auto *p = reinterpret_cast<unsigned char *>(&records[k]);
        p[30] = static_cast<unsigned char>(k + 1);  // padding
        p[199] = static_cast<unsigned char>(k);
    }
    Bytes b = qbtest::fileOf(records, 0x600d);
    for (std::size_t k = b.size(); k < size; k++)
        b.push_back(static_cast<unsigned char>(k * 13));
    return b;
}

Bytes freshTables() { return qbtest::fileOf(std::vector<qb::data>(15, qbtest::blankRecord()), 0); }

// How a run begins: what is there, and what the run does. The score file is
// quoscore.dat, or elsewhere/scores.dat behind a link of that name.
struct Start {
    const char *what;
    void (*plant)();
    const char *command;  // of the helper: update or view
    bool asNobody;
};

void PrintTo(const Start &s, std::ostream *os) { *os << s.what; }

void plainFile(const Bytes &b)
{
    qbtest::writeFile(b, "elsewhere/scores.dat");
    ASSERT_EQ(symlink("elsewhere/scores.dat", "quoscore.dat"), 0);
}

const Start starts[] = {
    {"a file, updated", [] { qbtest::writeFile(oldTables(), "quoscore.dat"); }, "update", false},
    {"a file longer than the tables, updated", [] { plainFile(oldTables(5000)); }, "update", false},
    {"a link to a file elsewhere, updated", [] { plainFile(oldTables()); }, "update", false},
    {"a dangling link, updated", [] { ASSERT_EQ(symlink("elsewhere/scores.dat", "quoscore.dat"), 0); },
     "update", false},
    {"a dangling link, viewed", [] { ASSERT_EQ(symlink("elsewhere/scores.dat", "quoscore.dat"), 0); },
     "view", false},
    {"a file with two names, updated",
     [] {
         plainFile(oldTables());
         ASSERT_EQ(link("elsewhere/scores.dat", "elsewhere/second.dat"), 0);
     },
     "update", false},
    // Root may write back another player's file: a kill leaves a new file of
    // that player's beside it. (Run as an ordinary user, the file is the
    // player's own.)
    {"another player's file, updated by root",
     [] {
         qbtest::writeFile(oldTables(), "quoscore.dat");
         if (geteuid() == 0) {
             ASSERT_EQ(chown("quoscore.dat", 65534, 65534), 0);
         }
     },
     "update", false},
    {"a file in a directory the player cannot write, updated",
     [] {
         plainFile(oldTables());
         ASSERT_EQ(chmod("elsewhere/scores.dat", 0666), 0);
         ASSERT_EQ(chmod("elsewhere", 0555), 0);
     },
     "update", true},
};

// The one score file all the starts have, whichever name holds it.
Bytes scoreFile(const std::string &dir) { return qbtest::readFile(dir + "/quoscore.dat"); }

struct Outcome {
    bool delivered = false;  // strace sent the signal: the call came n times
    bool finished = false;   // the helper ended by itself
    int signal = 0;          // or the signal that ended it
};

// Whether strace's log shows sig (TERM, KILL) sent by strace itself at the
// injected call: a caught signal comes from the kernel, a kill ends the run.
bool deliveredIn(const std::string &log, const char *sig)
{
    Bytes b = qbtest::readFile(log);
    std::string text(b.begin(), b.end());
    std::string name = std::string("SIG") + sig;
    return text.find("--- " + name + " {si_signo=" + name + ", si_code=SI_KERNEL}") != std::string::npos ||
           text.find("+++ killed by " + name) != std::string::npos;
}

// Runs the helper in dir, under strace when call is given, which sends sig
// at the n-th call of it.
Outcome runHelper(const std::string &dir, const Start &start, const char *command, const char *call = nullptr,
              const char *sig = nullptr, int n = 0)
{
    std::string inject, log = dir + "/../strace.log";
    if (call)
        inject = std::string("inject=") + call + ":signal=" + sig + ":when=" + std::to_string(n);
    std::string trace = std::string("trace=") + (call ? call : "none");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // A sanitizer build's leak check cannot run under strace (ptrace),
        // and would end the helper with a report of that.
        if (call) {
            const char *asan = getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        }
        std::vector<const char *> argv;
        if (call)
            argv = {"strace", "-f", "-o", log.c_str(), "-e", trace.c_str(), "-e", inject.c_str()};
        argv.push_back(QB_SCOREFILE_RUN);
        argv.push_back(command);
        if (start.asNobody && std::strcmp(command, "start") != 0)
            argv.push_back("--as-nobody");
        argv.push_back(nullptr);
        execvp(argv[0], const_cast<char *const *>(argv.data()));
        _exit(121);
    }
    Outcome run;
    int status = 0;
    unlink(log.c_str());
    bool ended = qbtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000, 2);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the run did not end: " << (call ? inject : command);
        return run;
    }
    // strace ends as its program ended: by the same signal, or with its status.
    run.delivered = call && deliveredIn(log, sig);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.finished = true;
    else
        ADD_FAILURE() << "status " << status << " from " << (call ? inject : command)
                      << (WIFEXITED(status) && WEXITSTATUS(status) == 121 ? " (no strace?)" : "");
    return run;
}

class StoppedWriteBack : public ::testing::TestWithParam<Start> {
  protected:
    // A scratch game directory with the start planted.
    std::string planted()
    {
        std::string dir = qbtest::scratchDir("kill") + "/game";
        EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
        EXPECT_EQ(chmod((dir + "/..").c_str(), 0755), 0);  // for the ordinary user
        std::string here = cwd();
        EXPECT_EQ(chdir(dir.c_str()), 0);
        EXPECT_EQ(mkdir("elsewhere", 0755), 0);
        GetParam().plant();
        EXPECT_EQ(chdir(here.c_str()), 0);
        return dir;
    }
    static std::string cwd()
    {
        char here[4096];
        return getcwd(here, sizeof here) ? here : ".";
    }
    // The names in the game directory and in elsewhere/, and what each is.
    static std::vector<std::string> layout(const std::string &dir)
    {
        std::vector<std::string> all;
        for (const char *sub : {"", "/elsewhere"})
            for (const std::string &name : qbtest::namesIn(dir + sub)) {
                struct stat st;
                lstat((dir + sub + "/" + name).c_str(), &st);
                all.push_back(std::string(sub) + "/" + name + (S_ISLNK(st.st_mode) ? " link" : ""));
            }
        return all;
    }
};

TEST_P(StoppedWriteBack, LeavesTheOldTablesOrTheNew)
{
    const Start &start = GetParam();
    std::string first = planted();
    Bytes before = scoreFile(first);
    bool wasThere = !before.empty();
    std::vector<std::string> names = layout(first);
    ASSERT_TRUE(runHelper(first, start, start.command).finished);
    Bytes after = scoreFile(first);
    ASSERT_GE(after.size(), 3004u);
    ASSERT_NE(after, before) << "the run changed nothing";
    std::vector<std::string> namesAfter = layout(first);

    int runs = 0;
    for (const char *sig : {"TERM", "KILL"})
        for (const char *call : injectedCalls)
            for (int n = 1;; n++) {
                ASSERT_LT(n, 100) << call << " never got through";
                SCOPED_TRACE(std::string("SIG") + sig + " at " + call + " " + std::to_string(n));
                std::string dir = planted();
                Outcome run = runHelper(dir, start, start.command, call, sig, n);
                runs++;
                Bytes now = scoreFile(dir);
                // A file made afresh is the fresh tables until the update's
                // own write-back.
                bool fresh = !wasThere && now == freshTables();
                if (!run.delivered) {
                    // The call came fewer than n times: a run with nothing sent.
                    EXPECT_TRUE(run.finished) << "ended by signal " << run.signal;
                    EXPECT_EQ(now, after);
                    EXPECT_EQ(layout(dir), namesAfter);
                    break;
                }
                // Whatever was sent ends the helper, by that very signal: a
                // quit signal is not swallowed.
                EXPECT_EQ(run.signal, std::strcmp(sig, "TERM") == 0 ? SIGTERM : SIGKILL)
                    << (run.finished ? "the helper went on to its end" : "another end");
                ASSERT_TRUE(now == before || now == after || fresh)
                    << "a mix of " << now.size() << " bytes";
                if (std::strcmp(sig, "TERM") == 0) {
                    // The signal waits until the file is whole.
                    EXPECT_TRUE(now == after || fresh) << "the write-back did not finish first";
                }
                // The next start clears what a kill left beside the file.
                ASSERT_TRUE(runHelper(dir, start, "start").finished);
                EXPECT_EQ(scoreFile(dir), now);
                std::vector<std::string> left = layout(dir);
                EXPECT_TRUE(left == names || left == namesAfter) << "left beside the file: " << left.size()
                                                                 << " names";
            }
    RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(Starts, StoppedWriteBack, ::testing::ValuesIn(starts));

}  // namespace
