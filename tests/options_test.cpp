// The command line and the player's settings file: what each command line
// answers and chooses, the settings file's place, what a good, damaged or
// unreadable file gives, keeping the choice and reading it back; then the
// real binary answering --help, --version and a mistake without a display,
// and the installed launcher handing every argument on unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/i_options.h"
#include "platform/i_settings.h"
#include "scratch.h"
#include "waits.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so a CR LF or a NUL in it survives to be compared. A file that
// cannot be opened gives an empty string, which looks the same here as an empty file.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are in place before the caller's next line. A missing directory is not reported and leaves
// no file, which is why callers make the directories first.
void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// With no newline in the text, find gives npos and substr hands back all of it, so an unfinished
// line and an empty text both work.
std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

// Counts newlines, so a last line without one does not count: "a\nb" gives 1. A complaint counted
// as 1 therefore ended its line properly.
int lineCount(const std::string &text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// One environment variable set, or unset, for the length of a test.
class EnvSetting {
  public:
    // A value of "" sets the variable to nothing, while nullopt removes it; the tests of the
    // settings file's place need both. The name is kept as a pointer, so it must outlive the
    // object, as a string literal does.
    EnvSetting(const char *name, std::optional<std::string> value) : name_(name)
    {
        // The old value has to be copied before the change below, since setenv and unsetenv may
        // make the pointer that getenv gave useless.
        if (const char *was = std::getenv(name))
            was_ = was;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back what the constructor found. When two of these cover the same variable, the inner
    // one goes first and restores the outer one's value, and then the outer one restores the
    // original.
    ~EnvSetting()
    {
        if (was_)
            setenv(name_, was_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    // Empty when the variable was not set at all, which the destructor keeps apart from one set to
    // an empty string.
    std::optional<std::string> was_;
};

// What one call of readCommandLine gave. The status is -1 when the game should go on to start, 0
// when the line was answered with the help or the version, and 2 for a mistake; choice is a copy
// of the global qb::displayWanted taken after the call.
struct Answer {
    int status;
    std::string out, err;
    qb::displayChoice choice;
};

// readCommandLine on the arguments, its output caught.
Answer run(std::vector<std::string> args)
{
    // The arguments come by value because the program's name goes in front and argv needs
    // characters that may be written to. The pointers taken in the loop below point into these
    // strings, so args must not grow or change after it.
    args.insert(args.begin(), "quorbil");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    // The null pointer that ends argv, as main would get it. The count passed on is that of args,
    // so it leaves this entry out.
    argv.push_back(nullptr);
    // A value that no case expects. A call that should choose and leaves a field alone then shows
    // up as -7, instead of passing on what an earlier run left in the global.
    qb::displayWanted = {-7, -7};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both captures are ended straight after the call and before any expectation, as googletest
    // allows one capture of each stream at a time and a failure message should not land in the
    // text being checked.
    int status = qb::readCommandLine(static_cast<int>(args.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {status, out, err, qb::displayWanted};
}

// Saves a choice and returns what was said about it on standard error, "" for a save without
// complaint. The choice travels through the global, as saveDisplayChoice takes no argument.
std::string saveCaught(qb::displayChoice choice)
{
    qb::displayWanted = choice;
    ::testing::internal::CaptureStderr();
    qb::saveDisplayChoice();
    return ::testing::internal::GetCapturedStderr();
}

// Each test with a configuration directory of its own that holds nothing
// yet, and a home beside it.
class Settings : public ::testing::Test {
  protected:
    // Only works out the paths and points the environment at them; neither config_ nor the home is
    // made here. Several tests rely on that, taking the absence of config_ afterwards as proof
    // that nothing was written.
    void SetUp() override
    {
        root_ = qbtest::scratchDir("options");
        config_ = root_ + "/config";
        file_ = config_ + "/quorbil/quorbil.cfg";
        xdg_.emplace("XDG_CONFIG_HOME", config_);
        home_.emplace("HOME", root_ + "/home");
    }
    // Makes the directories on the way, then replaces the file, so it can be called again within a
    // test for the next case.
    void putFile(const std::string &text)
    {
        fs::create_directories(config_ + "/quorbil");
        writeText(file_, text);
    }
    std::string root_, config_, file_;
    // Optional because their values are known only once SetUp has chosen the scratch directory.
    // They go with the fixture, which puts the real environment back after each test.
    std::optional<EnvSetting> xdg_, home_;
};

// ---- the command line -------------------------------------------------

struct LineCase {
    // Without the program's name, which run puts in front.
    std::vector<std::string> args;
    int status;
    const char *errLine;  // the first line on standard error, "" for none
    qb::displayChoice choice;  // when the game starts
};

TEST_F(Settings, EachCommandLineAnswersOrChooses)
{
    // Without a file or an option the choice is {1, 0}: full screen, and no scale of its own. Of
    // repeated options the last wins, so --scale=1 --scale 32 gives 32. The word after --scale is
    // taken as its value whatever it looks like, so --scale --window complains about '--window'.
    // Arguments are taken from the left and the first mistake or answer ends it: --bogus --help is
    // a mistake, --window --help --bogus is help. An empty choice is not looked at when the status
    // is 0 or 2.
    const LineCase cases[] = {
        {{}, -1, "", {1, 0}},
        {{"--window"}, -1, "", {0, 0}},
        {{"--fullscreen"}, -1, "", {1, 0}},
        {{"--window", "--fullscreen"}, -1, "", {1, 0}},
        {{"--fullscreen", "--window"}, -1, "", {0, 0}},
        {{"--scale", "3"}, -1, "", {1, 3}},
        {{"--window", "--scale=2"}, -1, "", {0, 2}},
        {{"--scale=1", "--scale", "32", "--window"}, -1, "", {0, 32}},
        {{"--scale", "007"}, -1, "", {1, 7}},
        {{"--"}, -1, "", {1, 0}},
        {{"--window", "--"}, -1, "", {0, 0}},
        {{"--scale", "33"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '33'", {}},
        {{"--scale", "0"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '0'", {}},
        {{"--scale", "-1"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '-1'", {}},
        {{"--scale=2x"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '2x'", {}},
        {{"--scale= 2"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not ' 2'", {}},
        {{"--scale="}, 2, "quorbil: --scale takes a whole number from 1 to 32, not ''", {}},
        {{"--scale", "99999999999999999999"}, 2,
         "quorbil: --scale takes a whole number from 1 to 32, not '99999999999999999999'", {}},
        {{"--scale", "--window"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '--window'", {}},
        {{"--window", "--scale"}, 2, "quorbil: --scale needs a whole number from 1 to 32", {}},
        {{"--bogus"}, 2, "quorbil: unknown option '--bogus'", {}},
        {{"--Window"}, 2, "quorbil: unknown option '--Window'", {}},
        {{"--window=yes"}, 2, "quorbil: unknown option '--window=yes'", {}},
        {{"--scales=2"}, 2, "quorbil: unknown option '--scales=2'", {}},
        {{"-x"}, 2, "quorbil: unknown option '-x'", {}},
        {{"--a\nb"}, 2, "quorbil: unknown option '--a?b'", {}},
        {{"--window", "level1"}, 2, "quorbil: unexpected argument 'level1'", {}},
        {{"-"}, 2, "quorbil: unexpected argument '-'", {}},
        {{""}, 2, "quorbil: unexpected argument ''", {}},
        {{"--", "--window"}, 2, "quorbil: unexpected argument '--window'", {}},
        {{"--bogus", "--help"}, 2, "quorbil: unknown option '--bogus'", {}},
        {{"--scale", "0", "--version"}, 2, "quorbil: --scale takes a whole number from 1 to 32, not '0'", {}},
        {{"--help"}, 0, "", {}},
        {{"-h"}, 0, "", {}},
        {{"--window", "--help", "--bogus"}, 0, "", {}},
        {{"--version"}, 0, "", {}},
        {{"--version", "--help"}, 0, "", {}},
    };
    // Taken once, under the same environment and directory as the cases, because the text holds
    // the paths of this run and is compared whole below.
    std::string usage = run({"--help"}).out;
    // rfind from position 0 can match only at the start, so this asks whether the text begins so.
    // It stops the test at once, as the cases below would all be compared with a wrong usage.
    ASSERT_EQ(usage.rfind("Usage: quorbil ", 0), 0u) << usage;
    for (const LineCase &c : cases) {
        std::string shown;
        // The quotes make an empty argument or one with spaces visible in a failure's trace.
        for (const std::string &a : c.args)
            shown += " '" + a + "'";
        SCOPED_TRACE("quorbil" + shown);
        Answer a = run(c.args);
        EXPECT_EQ(a.status, c.status);
        if (c.status == -1) {
            EXPECT_EQ(a.out, "");
            EXPECT_EQ(a.err, "");
            EXPECT_EQ(a.choice.fullscreen, c.choice.fullscreen);
            EXPECT_EQ(a.choice.scale, c.choice.scale);
        } else if (c.status == 2) {
            // One line naming the mistake, then the usage, all on standard error.
            EXPECT_EQ(a.out, "");
            // Compared whole, so a second complaint or a missing newline fails too.
            EXPECT_EQ(a.err, std::string(c.errLine) + "\n" + usage);
        } else {
            EXPECT_EQ(a.err, "");
            // Whichever stands first is the one answered. An absent option is found at end(), so
            // --version alone gives 0 < 1 and counts as version, while -h gives end() for both,
            // which is not less, and expects the usage.
            bool version = std::find(c.args.begin(), c.args.end(), "--version") <
                           std::find(c.args.begin(), c.args.end(), "--help");
            if (version)
                EXPECT_EQ(firstLine(a.out), "Quorbil 3.0");
            else
                EXPECT_EQ(a.out, usage);
        }
        // Nothing of the settings file is made by reading a command line.
        EXPECT_FALSE(fs::exists(config_));
    }
}

TEST_F(Settings, TheUsageNamesEveryOptionAndWhereTheFilesAre)
{
    std::string usage = run({"--help"}).out;
    for (const char *want : {"--fullscreen", "--window", "--scale N", "-h, --help", "--version", "F11",
                             "$XDG_CONFIG_HOME/quorbil/quorbil.cfg", "~/.config/quorbil/quorbil.cfg",
                             "quoscore.dat", "$XDG_DATA_HOME/quorbil", "~/.local/share/quorbil"})
        EXPECT_NE(usage.find(want), std::string::npos) << want;
    // And where they are in this very run.
    EXPECT_NE(usage.find("(here: " + file_ + ")"), std::string::npos) << usage;
    // Started directly, the game gives its scores' place as the current directory, here that of
    // the test program.
    EXPECT_NE(usage.find("(here: " + fs::current_path().string() + "/quoscore.dat)"), std::string::npos) << usage;
    // Every line fits a terminal of 80 columns, but for the paths of this run.
    for (std::size_t at = 0, end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1)
        if (usage.compare(at, 8, "  (here:") != 0) {
            // The length leaves out the newline: a line starting at 100 whose newline is at 179 is
            // 79 long and just passes.
            EXPECT_LE(end - at, 79u) << usage.substr(at, end - at);
        }

    // These cover the fixture's two settings until the end of the test and then give them back,
    // before the fixture undoes its own.
    EnvSetting noConfig("XDG_CONFIG_HOME", std::nullopt), noHome("HOME", std::nullopt);
    EXPECT_NE(run({"--help"}).out.find("(here: none, as neither XDG_CONFIG_HOME nor HOME is an absolute path)"),
              std::string::npos);
}

// ---- where the settings file is ---------------------------------------

TEST(SettingsFile, IsUnderAnAbsoluteConfigHomeOrElseTheHomesConfig)
{
    // nullopt stands for an unset variable and "" for one set to nothing. An empty or relative
    // value counts as no value: "cfg" with home "/h/" falls back to /h/.config, and without a
    // usable home the answer is "", no place at all. A slash at the end of either is not doubled.
    struct Case {
        std::optional<std::string> config, home;
        const char *file;
    } cases[] = {
        {"/x/cfg", "/h", "/x/cfg/quorbil/quorbil.cfg"},
        {"/x/cfg/", "/h", "/x/cfg/quorbil/quorbil.cfg"},
        {"/x/cfg", std::nullopt, "/x/cfg/quorbil/quorbil.cfg"},
        {"/", "/h", "/quorbil/quorbil.cfg"},
        {"", "/h", "/h/.config/quorbil/quorbil.cfg"},
        {std::nullopt, "/h", "/h/.config/quorbil/quorbil.cfg"},
        {"cfg", "/h/", "/h/.config/quorbil/quorbil.cfg"},
        {"./cfg", "/h", "/h/.config/quorbil/quorbil.cfg"},
        {"cfg", std::nullopt, ""},
        {std::nullopt, "", ""},
        {std::nullopt, "home", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        // Shows an unset variable as (unset), so that it can be told from an empty one in a
        // failure.
        SCOPED_TRACE("XDG_CONFIG_HOME=" + c.config.value_or("(unset)") + " HOME=" + c.home.value_or("(unset)"));
        // Made anew in each round and undone at its end, so no case sees the variables of the one
        // before.
        EnvSetting config("XDG_CONFIG_HOME", c.config), home("HOME", c.home);
        EXPECT_EQ(qb::settingsFile(), c.file);
    }
}

TEST_F(Settings, ARelativeConfigHomeIsPassedOverForTheHome)
{
    fs::create_directories(root_ + "/home/.config/quorbil");
    // The file asks for a window because the default is full screen: a fullscreen of 0 below can
    // only come from this file having been read.
    writeText(root_ + "/home/.config/quorbil/quorbil.cfg", "[display]\nmode = window\n");
    EnvSetting relative("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(qb::settingsFile(), root_ + "/home/.config/quorbil/quorbil.cfg");
    Answer a = run({});
    EXPECT_EQ(a.choice.fullscreen, 0);
    EXPECT_EQ(a.err, "");
}

TEST_F(Settings, WithNoPlaceForThemNothingIsReadOrKeptAndNothingSaid)
{
    // With neither variable there is no path to read from or write to, so both the reading and the
    // saving below must pass in silence, while the command line's own choice still counts.
    EnvSetting noConfig("XDG_CONFIG_HOME", std::nullopt), noHome("HOME", std::nullopt);
    Answer a = run({"--window"});
    EXPECT_EQ(a.status, -1);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.choice.fullscreen, 0);
    EXPECT_EQ(saveCaught({0, 2}), "");
    EXPECT_FALSE(fs::exists(config_));
}

// ---- reading the settings file ---------------------------------------

struct FileCase {
    const char *what;
    // A std::string rather than a C string, so that a text can hold a NUL byte.
    std::string text;
    qb::displayChoice choice;
    const char *complaint;  // after "quorbil: <file>: ", "" for none
};

TEST_F(Settings, WhatEachFileGives)
{
    // The length is given because a C string would end at the NUL: 10 bytes for the section line,
    // 14 for the mode line, then the NUL and a newline, 26 in all.
    const std::string nul("[display]\nmode = window\n\0\n", 26);
    const FileCase cases[] = {
        {"both", "[display]\nmode = window\nscale = 3\n", {0, 3}, ""},
        {"any case, no spaces", "[DISPLAY]\nMode=Window\nSCALE=2", {0, 2}, ""},
        {"full screen", "[display]\nmode = fullscreen\nscale = 4\n", {1, 4}, ""},
        {"comments, blank lines, CR LF", "# mine\r\n\r\n  [display] # the picture\r\n\tmode = window # as I like it\r\n",
         {0, 0}, ""},
        {"before any section", "mode = window\nscale = 5\n[sound]\nvolume = 3\n", {0, 5}, ""},
        {"the section before the rest", "mode = window\n[display]\nmode = fullscreen\n", {1, 0}, ""},
        {"the first of two", "[display]\nmode = window\nmode = fullscreen\n", {0, 0}, ""},
        {"another section's", "[sound]\nmode = window\nscale = 2\n", {1, 0}, ""},
        {"other names", "[display]\nbrightness = 9\n", {1, 0}, ""},
        {"empty", "", {1, 0}, ""},
        {"a bad mode", "[display]\nmode = big\nscale = 2\n", {1, 2},
         "mode 'big' is neither window nor fullscreen, so it is left out"},
        {"an empty mode", "[display]\nmode =\n", {1, 0},
         "mode '' is neither window nor fullscreen, so it is left out"},
        {"a scale of 0", "[display]\nmode = window\nscale = 0\n", {0, 0},
         "scale '0' is not a whole number from 1 to 32, so it is left out"},
        {"a scale too large", "[display]\nscale = 33\n", {1, 0},
         "scale '33' is not a whole number from 1 to 32, so it is left out"},
        {"a scale in words", "[display]\nscale = two\n", {1, 0},
         "scale 'two' is not a whole number from 1 to 32, so it is left out"},
        {"a line of no setting", "[display]\nmode = window\ngarbage\n", {1, 0},
         "line 3 is neither a comment, a [section] nor a name = value setting; the defaults are used"},
        {"an open section", "[display\nmode = window\n", {1, 0},
         "line 1 is neither a comment, a [section] nor a name = value setting; the defaults are used"},
        {"a name with a space", "[display]\nthe mode = window\n", {1, 0},
         "line 2 is neither a comment, a [section] nor a name = value setting; the defaults are used"},
        {"a NUL byte", nul, {1, 0}, "it holds a NUL byte, so it is not text; the defaults are used"},
        {"too long", "[display]\nmode = window\n" + std::string(70000, '#'), {1, 0},
         "it is longer than 64 KiB, too long for a settings file; the defaults are used"},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        putFile(c.text);
        Answer a = run({});
        EXPECT_EQ(a.status, -1);
        EXPECT_EQ(a.choice.fullscreen, c.choice.fullscreen);
        EXPECT_EQ(a.choice.scale, c.choice.scale);
        // An empty complaint means nothing at all on standard error. Otherwise the whole output
        // must be this one line, so a second complaint about the same file fails as well.
        EXPECT_EQ(a.err, *c.complaint ? "quorbil: " + file_ + ": " + c.complaint + "\n" : "");
        EXPECT_EQ(a.out, "");
    }
}

TEST_F(Settings, TheCommandLineGoesBeforeTheFile)
{
    putFile("[display]\nmode = window\nscale = 3\n");
    // Each setting is overridden by itself: --fullscreen takes the mode but leaves the file's
    // scale of 3, and below --scale=2 leaves the file's window.
    Answer a = run({"--fullscreen"});
    EXPECT_EQ(a.choice.fullscreen, 1);
    EXPECT_EQ(a.choice.scale, 3);
    a = run({"--scale=2"});
    EXPECT_EQ(a.choice.fullscreen, 0);
    EXPECT_EQ(a.choice.scale, 2);
    // A damaged file still lets the command line choose.
    putFile("[display]\nmode = window\njunk\n");
    a = run({"--window"});
    EXPECT_EQ(a.status, -1);
    EXPECT_EQ(a.choice.fullscreen, 0);
    // The complaint about the junk line is still made, once, even though the command line has
    // already settled the mode.
    EXPECT_EQ(lineCount(a.err), 1);
    // --help and --version do not read the file at all.
    EXPECT_EQ(run({"--version"}).err, "");
}

TEST_F(Settings, WhatIsNoFileGivesOneLineAndTheDefaults)
{
    struct Case {
        const char *what;
        // Makes the thing that stands in the file's place. A plain function pointer, so the
        // lambdas capture nothing and get the path as an argument; null asks for the case in which
        // the directory above the file is itself a file.
        void (*make)(const std::string &file);
        const char *complaint;
    } cases[] = {
        {"a directory", [](const std::string &f) { fs::create_directories(f); }, "it is a directory"},
        {"a FIFO", [](const std::string &f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "it is not a regular file"},
        {"a link to itself", [](const std::string &f) { fs::create_symlink(f, f); },
         "it cannot be read (Too many levels of symbolic links)"},
        {"under a file", nullptr, "it cannot be read (Not a directory)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case puts something else at the same path, so what the last one made has to go
        // first; making a FIFO or a link where something already stands would fail.
        fs::remove_all(config_);
        fs::create_directories(config_);
        if (c.make) {
            fs::create_directories(config_ + "/quorbil");
            c.make(file_);
        } else {
            // An ordinary file where the game's directory belongs, so the path to the settings
            // file runs through something that is no directory.
            writeText(config_ + "/quorbil", "");
        }
        Answer a = run({});  // a FIFO would hold it up here if it were opened to wait for a writer
        EXPECT_EQ(a.status, -1);
        EXPECT_EQ(a.choice.fullscreen, 1);
        EXPECT_EQ(a.choice.scale, 0);
        EXPECT_EQ(a.err, "quorbil: " + file_ + ": " + c.complaint + "; the defaults are used\n");
    }
}

// Runs what in a child as an ordinary user (nobody, when the tests run as
// root, who may read and write anything), its standard error into a file;
// the child's exit status, 99 when it could not become that user.
int asOrdinaryUser(const std::string &errFile, int (*what)())
{
    // Text still waiting in the stdio buffers would be copied into the child by fork, and could
    // then be written twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Opened before the change of user, so the file can be made with the rights of whoever
        // runs the tests. The descriptor stays usable afterwards.
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || dup2(err, 2) < 0)
            _exit(98);
        // The group goes first, since a process that has given up root may no longer change its
        // group. When the tests do not run as root there is nothing to give up and the child stays
        // the same user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(99);
        // _exit leaves without running the exit handlers and flushes that belong to the test
        // program in the parent.
        _exit(what());
    }
    int status = 0;
    // A failed fork is asked about first, as waitpid on -1 would wait for any child. A child ended
    // by a signal also gives -1, which no exit status can be.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(Settings, AFileThePlayerMayNotReadGivesOneLineAndTheDefaults)
{
    putFile("[display]\nmode = window\n");
    // No permissions for anyone, the owner included, so the reading fails for an ordinary user
    // running the tests as well as for nobody.
    chmod(file_.c_str(), 0);
    fs::permissions(root_, fs::perms::all);  // for nobody to reach it
    std::string err = root_ + "/stderr";
    // The child has its own copy of the globals, so the parent cannot see what was chosen there.
    // The check is made inside the child and comes back as its exit status, 0 for as expected.
    int status = asOrdinaryUser(err, [] {
        // An array of its own, because argv takes pointers to characters that may be changed,
        // which a string literal does not give.
        char name[] = "quorbil";
        char *argv[] = {name, nullptr};
        int r = qb::readCommandLine(1, argv);
        return r == -1 && qb::displayWanted.fullscreen == 1 ? 0 : 1;
    });
    ASSERT_NE(status, 99) << "cannot become an ordinary user";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slurp(err), "quorbil: " + file_ + ": it cannot be read (Permission denied); the defaults are used\n");
}

// ---- keeping the choice ----------------------------------------------

TEST_F(Settings, AChoiceKeptIsTheChoiceReadNextTime)
{
    // The file is kept from one round to the next, so the order matters: {1, 0} after {0, 3} must
    // take the old scale out again, and the last, {0, 1}, decides the text checked at the end.
    const qb::displayChoice choices[] = {{0, 3}, {1, 0}, {0, 0}, {1, 32}, {0, 1}};
    for (const qb::displayChoice &c : choices) {
        SCOPED_TRACE("fullscreen " + std::to_string(c.fullscreen) + " scale " + std::to_string(c.scale));
        EXPECT_EQ(saveCaught(c), "");
        Answer a = run({});
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.choice.fullscreen, c.fullscreen);
        EXPECT_EQ(a.choice.scale, c.scale);
        // The scale that fits is kept by keeping none.
        EXPECT_EQ(slurp(file_).find("scale") == std::string::npos, c.scale == 0);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(config_ + "/quorbil"), fs::directory_iterator()), 1);
    }
    // The directories made as the desktop's rules ask: the configuration
    // base for the player alone, the game's own readable.
    struct stat st;
    ASSERT_EQ(stat(config_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((config_ + "/quorbil").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~umask(umask(0)));
    // After five saves the opening comment is there once: a later save changes the settings and
    // leaves the other lines alone.
    EXPECT_EQ(slurp(file_), "# Quorbil's settings. F11 switches between full screen and a window;\n"
                            "# the game keeps the last choice here.\n"
                            "[display]\n"
                            "mode = window\n"
                            "scale = 1\n");
}

TEST_F(Settings, KeepingTheChoiceLeavesTheRestOfTheFileAsItWas)
{
    // The old mode and scale lines go, repeats and their trailing comments included, and the new
    // ones stand where the first of them stood in [display]; without one there, right under its
    // header; without the section, in a new one at the end after a blank line. In the first case
    // MODE, scale and the second mode become two lines after brightness, and the missing last
    // newline is added. Kept lines keep their CR LF, while new ones end in a bare newline.
    struct Case {
        const char *what;
        std::string before;
        qb::displayChoice choice;
        std::string after;
    } cases[] = {
        {"in its section",
         "# mine\n[sound]\nvolume = 3\n\n[display]\nbrightness = 2\nMODE = fullscreen # hers\nscale = 2\n"
         "mode = window\n[keys]\nx = 1",
         {0, 4},
         "# mine\n[sound]\nvolume = 3\n\n[display]\nbrightness = 2\nmode = window\nscale = 4\n[keys]\nx = 1\n"},
        {"the scale taken out", "[display]\nscale = 2\nmode = window\n# end\n", {1, 0},
         "[display]\nmode = fullscreen\n# end\n"},
        {"from before the sections into its own", "mode = window\n[display]\nother = 1\n", {0, 2},
         "[display]\nmode = window\nscale = 2\nother = 1\n"},
        {"a section added", "[sound]\nvolume = 3\n", {0, 0}, "[sound]\nvolume = 3\n\n[display]\nmode = window\n"},
        {"under a section header", "[Display]\r\n# nothing yet\r\n", {1, 3},
         "[Display]\r\nmode = fullscreen\nscale = 3\n# nothing yet\r\n"},
        {"a damaged file written afresh", "[display\nmode = window\n", {0, 0},
         "# Quorbil's settings. F11 switches between full screen and a window;\n"
         "# the game keeps the last choice here.\n[display]\nmode = window\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        putFile(c.before);
        EXPECT_EQ(saveCaught(c.choice), "");
        EXPECT_EQ(slurp(file_), c.after);
        // Reading back shows that the file left behind is also one the game accepts without
        // complaint, which for the damaged case it was not before.
        Answer a = run({});
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.choice.fullscreen, c.choice.fullscreen);
        EXPECT_EQ(a.choice.scale, c.choice.scale);
    }
}

TEST_F(Settings, AFileKeptElsewhereThroughALinkStaysLinked)
{
    fs::create_directories(root_ + "/dotfiles");
    writeText(root_ + "/dotfiles/quorbil.cfg", "# shared\n");
    // Narrower than what a new file usually gets, so a replacement made without copying the
    // permissions would show below.
    chmod((root_ + "/dotfiles/quorbil.cfg").c_str(), 0600);
    fs::create_directories(config_ + "/quorbil");
    fs::create_symlink(root_ + "/dotfiles/quorbil.cfg", file_);
    EXPECT_EQ(saveCaught({0, 2}), "");
    // A new file simply renamed over this path would take the link's place and leave the shared
    // file stale, so both the link and the text behind it are checked.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(slurp(root_ + "/dotfiles/quorbil.cfg"), "# shared\n\n[display]\nmode = window\nscale = 2\n");
    // Its own permissions, too.
    struct stat st;
    // stat follows the link, so these are the permissions of the file in dotfiles.
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/dotfiles"), fs::directory_iterator()), 1);
}

TEST_F(Settings, AChoiceThatCannotBeKeptIsOneLineAndTheGameGoesOn)
{
    struct Case {
        const char *what;
        void (*make)(const std::string &config);
        // CONFIG stands for the fixture's configuration directory and is filled in by the loop.
        std::string complaint;  // after "the choice of a window is not kept: "
    } cases[] = {
        {"the configuration base a file", [](const std::string &config) { writeText(config, "x"); },
         "'CONFIG' is not a directory"},
        {"a file where the game's directory goes",
         [](const std::string &config) {
             fs::create_directories(config);
             writeText(config + "/quorbil", "x");
         },
         "'CONFIG/quorbil' is not a directory"},
        {"a directory in the file's place",
         [](const std::string &config) { fs::create_directories(config + "/quorbil/quorbil.cfg"); },
         "it cannot be written (Is a directory)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears either kind of leftover, since config_ is a plain file after the first case and a
        // directory after the others.
        fs::remove_all(config_);
        c.make(config_);
        std::string complaint = c.complaint;
        // Asked about first because the last complaint names no path, and replace at npos would
        // throw.
        if (complaint.find("CONFIG") != std::string::npos)
            complaint.replace(complaint.find("CONFIG"), 6, config_);
        EXPECT_EQ(saveCaught({0, 2}), "quorbil: " + file_ + ": the choice of a window is not kept: " + complaint + "\n");
    }
}

TEST_F(Settings, AChoiceThatMayNotBeWrittenLeavesTheOldFile)
{
    putFile("[display]\nmode = fullscreen\n");
    fs::permissions(root_, fs::perms::all);
    fs::permissions(config_, fs::perms::all);
    // Takes the right to write in the game's directory from its owner as well as from others,
    // since the child may be either. Both may still list and enter it, so the old file can be
    // reached and the refusal comes at the writing.
    fs::permissions(config_ + "/quorbil", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    std::string err = root_ + "/stderr";
    int status = asOrdinaryUser(err, [] {
        qb::displayWanted = {0, 2};
        qb::saveDisplayChoice();
        return 0;
    });
    ASSERT_NE(status, 99) << "cannot become an ordinary user";
    EXPECT_EQ(status, 0);
    std::string said = slurp(err);
    EXPECT_EQ(lineCount(said), 1) << said;
    // Only the beginning is compared, up to the quote that opens a path; which path the message
    // names is left open.
    EXPECT_EQ(said.rfind("quorbil: " + file_ + ": the choice of a window is not kept: '", 0), 0u) << said;
    EXPECT_NE(said.find("Permission denied"), std::string::npos) << said;
    EXPECT_EQ(slurp(file_), "[display]\nmode = fullscreen\n");
    // The settings file alone: the refused save left no half-made file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(config_ + "/quorbil"), fs::directory_iterator()), 1);
}

// Keeps a window at scale 2 as the game does, in a program of its own run
// under strace, which kills it at the n-th call of the system call given;
// whether it got through unkilled.
bool keptUnlessKilled(const std::string &config, const char *call, int n)
{
    // For write and 3 this reads inject=write:signal=KILL:when=3, which lets two writes pass and
    // kills the program at the third.
    std::string inject = std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n);
    std::string trace = std::string("trace=") + call;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A sanitizer build's leak check cannot run under strace (ptrace).
        const char *asan = getenv("ASAN_OPTIONS");
        // Added after a colon to whatever options were already set, so those stay in force.
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The program gets the choice as its arguments and finds its file through the
        // XDG_CONFIG_HOME set above. With -f strace follows any children, and its own record is
        // thrown away.
        execlp("strace", "strace", "-f", "-o", "/dev/null", "-e", trace.c_str(), "-e", inject.c_str(),
               QB_SETTINGS_SAVE, "window", "2", (char *)nullptr);
        // Reached only when strace could not be started; the check at the end turns 121 into a
        // hint.
        _exit(121);
    }
    int status = 0;
    // Asks without blocking, so a save that hangs is noticed by the clock. Once waitpid has
    // answered, the child is gone and status holds how it ended.
    bool ended = qbtest::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000, 2);
    if (!ended) {
        kill(pid, SIGKILL);
        // The killed child still has to be collected, or it would stay as a zombie.
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the save did not end: " << inject;
        return false;
    }
    // strace ends itself by the same signal that ended the program it ran, so a KILL seen here
    // means the save was killed as asked.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " from " << inject << (WEXITSTATUS(status) == 121 ? " (no strace?)" : "");
    return true;
}

TEST_F(Settings, AKillWhileTheChoiceIsKeptLeavesTheOldFileOrTheNew)
{
    // The two texts differ in both settings, so a file caught half-way, with one changed and the
    // other not, equals neither.
    const std::string before = "# mine\n[display]\nmode = fullscreen\nscale = 3\n";
    const std::string after = "# mine\n[display]\nmode = window\nscale = 2\n";
    for (const char *call : {"write", "fsync", "close", "rename"}) {
        SCOPED_TRACE(call);
        // Each call in turn, until a save gets through.
        bool through = false;
        // The kill moves one call further each round. If a save made 3 such calls, n = 1, 2 and 3
        // would be killed, and at 4 the kill would find no call to fall on, so the save gets
        // through and the loop ends. A failure stops it early, and 40 bounds it.
        for (int n = 1; n <= 40 && !through && !HasFailure(); n++) {
            // Puts the old text back but leaves anything a killed save dropped in the directory,
            // as the count at the end is about its clearing.
            putFile(before);
            through = keptUnlessKilled(config_, call, n);
            std::string now = slurp(file_);
            EXPECT_TRUE(now == before || now == after) << "killed at " << call << " " << n << ":\n" << now;
            if (through) {
                EXPECT_EQ(now, after);
            }
        }
        // Fails when even the fortieth round was killed, in which case the later points of the
        // save were not tried.
        EXPECT_TRUE(through);
        // What the killed ones left beside it was cleared by the one that
        // got through.
        EXPECT_EQ(std::distance(fs::directory_iterator(config_ + "/quorbil"), fs::directory_iterator()), 1);
    }
}

// ---- the real binary, and through the installed launcher --------------

struct Ran {
    int status = -1;  // -1 when it did not end in time, or a signal ended it
    std::string out, err;
};

// Runs program with the arguments in dir, with no DISPLAY and the extra
// environment settings, its output caught; waits for its end by the clock.
Ran runProgram(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
               const std::vector<std::string> &env = {})
{
    // Files rather than pipes, so a program that writes a lot cannot block on a full pipe while
    // the parent only waits. Each run in the same directory overwrites them.
    std::string out = dir + "/.out", err = dir + "/.err";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The directory matters to the result, as the game gives its scores' place relative to
        // where it runs.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        unsetenv("DISPLAY");
        // putenv keeps the pointer it is given instead of copying the text, so each setting needs
        // memory that lasts until execv. The copies are not freed, as execv replaces the whole
        // process.
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> argv = {strdup(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(strdup(a.c_str()));
        argv.push_back(nullptr);
        // Takes a path and does not search PATH. The environment changed above goes along with it.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Ran ran;
    int st = 0;
    // QB_TIME_FACTOR stretches the limit for builds or machines that need longer.
    bool ended = qbtest::waitUntil([&] { return waitpid(child, &st, WNOHANG) == child; }, 10000 * QB_TIME_FACTOR, 5);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    } else if (WIFEXITED(st)) {
        ran.status = WEXITSTATUS(st);
    }
    // Read after the program has ended, so the output is complete; after a timeout this is
    // whatever it had written by then.
    ran.out = slurp(out);
    ran.err = slurp(err);
    return ran;
}

TEST(TheGame, AnswersHelpVersionAndMistakesWithoutADisplay)
{
    std::string dir = qbtest::scratchDir("answers");
    // Keeps the runs away from the settings of whoever runs the tests, and gives the help a known
    // path to show.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir + "/config"};

    // Without a display a game that started would say it cannot, status 1.
    Ran help = runProgram(QB_BINARY, {"--help"}, dir, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: quorbil [--fullscreen | --window] [--scale N]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("(here: " + dir + "/config/quorbil/quorbil.cfg)"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("(here: " + dir + "/quoscore.dat)"), std::string::npos) << help.out;
    // The two spellings must give the same text, which works because both run in the same
    // directory and environment.
    EXPECT_EQ(runProgram(QB_BINARY, {"-h"}, dir, env).out, help.out);

    Ran version = runProgram(QB_BINARY, {"--version"}, dir, env);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(firstLine(version.out), "Quorbil " QB_VERSION);

    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--window", "--scale", "0"}, {"stray"}}) {
        SCOPED_TRACE(args.back());
        Ran wrong = runProgram(QB_BINARY, args, dir, env);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        // Cuts off the first line, the one naming the mistake, and expects the rest to be the help
        // word for word. The first line itself is checked below for one of the three.
        EXPECT_EQ(wrong.err.substr(wrong.err.find('\n') + 1), help.out);
    }
    EXPECT_EQ(firstLine(runProgram(QB_BINARY, {"--bogus"}, dir, env).err), "quorbil: unknown option '--bogus'");
    // Nothing was made, neither settings nor scores.
    EXPECT_FALSE(fs::exists(dir + "/config"));
    EXPECT_FALSE(fs::exists(dir + "/quoscore.dat"));

    // And a start that goes on does reach the display, and finds none.
    Ran start = runProgram(QB_BINARY, {"--window"}, dir, env);
    // This shows that the quiet runs above ended before the display was tried, as one that goes on
    // ends with 1 and speaks of the display.
    EXPECT_EQ(start.status, 1);
    EXPECT_NE(start.out.find("display"), std::string::npos) << start.out;
}

TEST(TheLauncher, HandsEveryArgumentOnUnchanged)
{
    std::string prefix = qbtest::scratchDir("prefix");
    // Installs the built game into a scratch prefix through the shell. The single quotes keep a
    // path with spaces in one piece.
    ASSERT_EQ(std::system(("cmake --install '" QB_BUILD_DIR "' --component Unspecified --prefix '" + prefix +
                           "' >/dev/null")
                              .c_str()),
              0);
    std::string home = qbtest::scratchDir("home");
    // A plain file, so no directory can be made beneath it, not even by root, whom missing
    // permissions would not stop.
    writeText(home + "/not-a-directory", "");
    // The player's own directory, and the installed data when that cannot be made.
    for (const std::string &data : {home + "/data", home + "/not-a-directory"}) {
        SCOPED_TRACE("XDG_DATA_HOME=" + data);
        std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + data,
                                        "XDG_CONFIG_HOME=" + home + "/config"};
        Ran version = runProgram(prefix + "/bin/quorbil", {"--version"}, home, env);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(firstLine(version.out), "Quorbil " QB_VERSION);

        // The game names the first argument it cannot take, as it got it.
        struct Case {
            // Arguments that a shell script would alter if it passed them on unquoted: 'two words'
            // would split, '*' would become the names in the directory, '$HOME' could be expanded
            // again, and the empty one would vanish, leaving a plain --fullscreen that starts the
            // game. After -- the first word is already a mistake, so 'y' is not named.
            std::vector<std::string> args;
            const char *line;
        } cases[] = {
            {{"--scale", "two words"}, "quorbil: --scale takes a whole number from 1 to 32, not 'two words'"},
            {{"--window", "--no such option"}, "quorbil: unknown option '--no such option'"},
            {{"--", "-e x", "y"}, "quorbil: unexpected argument '-e x'"},
            {{"--fullscreen", ""}, "quorbil: unexpected argument ''"},
            {{"*"}, "quorbil: unexpected argument '*'"},
            {{"$HOME"}, "quorbil: unexpected argument '$HOME'"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.line);
            Ran ran = runProgram(prefix + "/bin/quorbil", c.args, home, env);
            EXPECT_EQ(ran.status, 2);
            EXPECT_EQ(ran.out, "");
            // The launcher's own line about the scores comes first when it has one.
            std::string err = ran.err;
            // Drops that line only when the text really begins with it, so a wrong first line from
            // the game is still compared.
            if (err.rfind("quorbil: scores", 0) == 0)
                err = err.substr(err.find('\n') + 1);
            EXPECT_EQ(firstLine(err), c.line);
        }
        // The help run where the launcher runs the game: the scores' place is
        // the player's own directory, or the installed data.
        Ran help = runProgram(prefix + "/bin/quorbil", {"--help"}, home, env);
        EXPECT_EQ(help.status, 0);
        // The first round can make its directory and gets home/data/quorbil; the second cannot, so
        // the launcher falls back to share/quorbil under the prefix. The help prints the place as
        // seen from where the game was started, which shows the directory the launcher chose.
        std::string where = data == home + "/data" ? home + "/data/quorbil" : prefix + "/share/quorbil";
        EXPECT_NE(help.out.find("(here: " + where + "/quoscore.dat)"), std::string::npos) << help.out;
    }
}

}  // namespace
