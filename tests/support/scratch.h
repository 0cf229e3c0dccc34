// Scratch directories for tests: made fresh under the temporary directory,
// and removed with everything in them when the test that made them ends
// (or, made outside a test, when its suite ends).
#ifndef QB_TESTS_SCRATCH_H
#define QB_TESTS_SCRATCH_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qbtest {

using Bytes = std::vector<unsigned char>;

// A file's bytes, or nothing when it cannot be read; and a file written
// afresh with the bytes.
Bytes readFile(const std::string &path);
void writeFile(const Bytes &bytes, const std::string &path);

// A new empty directory named after what (e.g. "game"); its path.
std::string scratchDir(const std::string &what);

// Runs each test inside a scratch directory of its own (the game opens its
// files by their bare names) and goes back to where it was afterwards.
class InScratchDir : public ::testing::Test {
  protected:
    explicit InScratchDir(const char *what = "work") : what_(what) {}
    void SetUp() override;
    void TearDown() override;

    std::string dir_, home_;

  private:
    const char *what_;
};

}  // namespace qbtest

#endif
