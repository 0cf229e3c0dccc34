// Tests of the high-score file: a private working directory for
// "quoscore.dat" and helpers that build and read the file's bytes.
#ifndef QB_TESTS_SCOREDIR_H
#define QB_TESTS_SCOREDIR_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scores/scorefile.h"
#include "scratch.h"

namespace qbtest {

// Runs each test in a scratch directory of its own (the game opens the
// score file by its bare name). It also puts the score module and the
// players back as a fresh run of the program has them, with today fixed at
// 15 June 2024.
class ScoreDir : public InScratchDir {
  protected:
    ScoreDir() : InScratchDir("scores") {}
    void SetUp() override;
};

const int32_t today = 20240615;

// The score file's bytes in the working directory (readFile and writeFile
// of scratch.h for any other file).
inline Bytes readFile() { return readFile("quoscore.dat"); }
inline void writeFile(const Bytes &bytes) { writeFile(bytes, "quoscore.dat"); }

// The 3004 bytes of a file holding these records and word.
Bytes fileOf(const std::vector<qb::data> &records, int32_t word);

// A record with every table's entry blank ("----------", 0, 0), the bytes
// after each name and the padding zero, as a fresh run writes them.
qb::data blankRecord();

// Sets the entry of table t (0 all-time .. 4 month) in a record.
void setEntry(qb::data &r, int t, const char *name, int32_t score, int32_t date);

// The names in a directory, sorted, "." and ".." left out.
std::vector<std::string> namesIn(const std::string &dir);

// The name a write-back gives the new file it makes beside the score file,
// for a game whose process is pid; with no pid given, that of a game that
// has ended (a process started and waited for), as a kill leaves it.
std::string temporaryName(int pid = 0);

// The player's results of a game that just ended, the name already typed.
void setPlayer(int who, const char *name, int32_t total, int32_t single, int32_t multiGroup,
               int32_t bonus);

}  // namespace qbtest

#endif
