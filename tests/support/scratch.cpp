/*
 * Makes temporary directories and leaves their removal to a gtest listener, so a test need not
 * clean up even when it fails. scratchDir adds each path to the listener's list, which is cut back
 * when a test or a suite ends. InScratchDir goes back to the old directory in TearDown, which
 * gtest runs before the listener hears of the test's end, so the directory being removed is no
 * longer the current one.
 */
#include "scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qbtest {

namespace fs = std::filesystem;

// Removes even what a test made unreadable or unwritable.
static void removeTree(const std::string &dir)
{
    std::error_code ignored;
    // The top directory needs its rights before the walk can open it. Inside the walk, each
    // directory gets them before increment() goes down into it. Links are passed over, since
    // permissions() would follow them to their targets.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(dir, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

namespace {

// The directories made so far, and how many of them belong to the suite
// (made outside any test) at the start of the running test.
class Cleaner : public ::testing::EmptyTestEventListener {
  public:
    std::vector<std::string> dirs;
    std::size_t suiteDirs = 0;

    // With one directory made by the suite, suiteDirs is 1; if the test makes two more, its end
    // cuts the list from 3 back to 1, and the suite's end removes the last.
    void OnTestStart(const ::testing::TestInfo &) override { suiteDirs = dirs.size(); }
    void OnTestEnd(const ::testing::TestInfo &) override { removeFrom(suiteDirs); }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override { removeFrom(0); }

  private:
    void removeFrom(std::size_t first)
    {
        while (dirs.size() > first) {
            removeTree(dirs.back());
            dirs.pop_back();
        }
        suiteDirs = dirs.size();
    }
};

Cleaner &cleaner()
{
    // Created by the first scratchDir call. If that happens inside a test, its OnTestStart was
    // missed, but suiteDirs is still 0, which is right because nothing was made earlier.
    static Cleaner *c = [] {
        auto *made = new Cleaner;
        ::testing::UnitTest::GetInstance()->listeners().Append(made);  // owned by gtest
        return made;
    }();
    return *c;
}

}  // namespace

std::string scratchDir(const std::string &what)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorbil-" + what + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable copy with its own
    // terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        ADD_FAILURE() << "cannot make a scratch directory " << pattern;
        // Not put on the list; the chdir in InScratchDir::SetUp is then expected to fail and stop
        // the test.
        return "/nonexistent";
    }
    cleaner().dirs.push_back(name.data());
    return name.data();
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const Bytes &bytes, const std::string &path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void InScratchDir::SetUp()
{
    home_ = fs::current_path().string();
    dir_ = scratchDir(what_);
    ASSERT_EQ(chdir(dir_.c_str()), 0) << dir_;
}

void InScratchDir::TearDown()
{
    // Runs even when SetUp failed; home_ is empty if it never got that far. Staying in a directory
    // about to be removed would upset every later test, so the program stops.
    if (!home_.empty() && chdir(home_.c_str()) != 0)
        std::abort();
}

}  // namespace qbtest
