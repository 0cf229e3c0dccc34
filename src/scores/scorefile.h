// The high-score file "quoscore.dat": fifteen 200-byte records, each
// carrying one place of all five tables, then the 4-byte integrity word.
#ifndef QB_SCORES_SCOREFILE_H
#define QB_SCORES_SCOREFILE_H

#include <cstddef>
#include <cstdint>

namespace qb {

// One record of the file, byte for byte as it lies on disk (little-endian,
// two padding bytes after each 30-byte name). It is read and written as one
// block, so its layout in memory is pinned below.
struct data {
    char hName[30];   // all-time
    int32_t hScore;
    int32_t hDate;
    char sName[30];   // single group
    int32_t sScore;
    int32_t sDate;
    char mName[30];   // multiple group
    int32_t mScore;
    int32_t mDate;
    char bName[30];   // bonus round
    int32_t bScore;
    int32_t bDate;
    char name30[30];  // this month
    int32_t score30;
    int32_t date30;
};

static_assert(sizeof(data) == 200, "a score record is 200 bytes");
static_assert(offsetof(data, hName) == 0 && offsetof(data, hScore) == 32 &&
                  offsetof(data, hDate) == 36,
              "all-time members");
static_assert(offsetof(data, sName) == 40 && offsetof(data, sScore) == 72 &&
                  offsetof(data, sDate) == 76,
              "single-group members");
static_assert(offsetof(data, mName) == 80 && offsetof(data, mScore) == 112 &&
                  offsetof(data, mDate) == 116,
              "multiple-group members");
static_assert(offsetof(data, bName) == 120 && offsetof(data, bScore) == 152 &&
                  offsetof(data, bDate) == 156,
              "bonus-round members");
static_assert(offsetof(data, name30) == 160 && offsetof(data, score30) == 192 &&
                  offsetof(data, date30) == 196,
              "month members");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "records are read and written as they lie in memory: little-endian only");

extern data list[15];  // list[0] is first place of every table
extern int32_t code;   // the integrity word stored after the records
extern int handle;     // descriptor of the open score file, -1 after a failed open

extern const char scoreFileName[];  // "quoscore.dat"

// Fresh tables into list, written to a new (or existing, untruncated) file
// that is left open for writing in handle. The writes of this and of
// closeScores() cannot be torn: the file holds the old tables or the new.
void loadNew();

// The update sequence around a qualification check: open (or start afresh)
// and read the records and the word; then write everything back and close.
void openScores();
void closeScores();

// The viewing sequence: open (or start afresh), read the records, close.
void readScores();

// Removes what a write-back that a kill cut short left beside the file.
void clearScoreLeftovers();

// The integrity word of a new all-time top score.
int32_t scoreCode(int32_t topScore);

// A name field of the file as text: its first 29 characters at most, always
// terminated. Fields from the file need not hold a terminator.
void nameOf(const char field[30], char out[30]);

// Copies a name into a field as a string: at most 29 characters and the
// terminator; the bytes after the terminator keep what they held.
void copyName(char field[30], const char *name);

}  // namespace qb

#endif
