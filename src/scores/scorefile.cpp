#include "scores/scorefile.h"

#include <unistd.h>

#include <cstring>

#include "platform/i_files.h"
#include "platform/i_options.h"
#include "platform/i_replace.h"
#include "state/state.h"

namespace qb {

data list[15];
int32_t code = 0;
int handle = -1;

const char scoreFileName[] = "quoscore.dat";

void nameOf(const char field[30], char out[30])
{
    std::size_t n = strnlen(field, 29);
    std::memcpy(out, field, n);
    out[n] = '\0';
}

void copyName(char field[30], const char *name)
{
    std::size_t n = strnlen(name, 29);
    std::memcpy(field, name, n);
    field[n] = '\0';
}

// The game's integrity word: the new top score, taken as an unsigned 32-bit
// number, times 2654435761, plus 40503, its high half folded into the low
// half by exclusive or. Everything wraps at 32 bits, so every copy of the
// game computes the same word for the same score.
int32_t scoreCode(int32_t topScore)
{
    uint32_t v = static_cast<uint32_t>(topScore) * 2654435761u + 40503u;
    v ^= v >> 16;
    int32_t word;
    std::memcpy(&word, &v, sizeof word);
    return word;
}

// The first 3,004 bytes of the file: the records and the word.
struct fileImage {
    data records[15];
    int32_t word;
};
static_assert(sizeof(fileImage) == 3004, "the records and the word, back to back");

static fileImage imageOfTables()
{
    fileImage image;
    std::memcpy(image.records, list, sizeof list);
    image.word = code;
    return image;
}

void clearScoreLeftovers()
{
    if (keepScores)
        removeStaleTemporaries(scoreFileName);
}

void loadNew()
{
    for (data &entry : list) {
        char *names[] = {entry.hName, entry.sName, entry.mName, entry.bName, entry.name30};
        for (char *name : names)
            std::strcpy(name, blankName);
        entry.hScore = entry.sScore = entry.mScore = entry.bScore = entry.score30 = 0;
        entry.hDate = entry.sDate = entry.mDate = entry.bDate = entry.date30 = 0;
    }
    // Open for writing only, making the file when there is none, and write
    // the records and the word from its start; the descriptor stays open,
    // after the word. A file made here appears whole or not at all.
    // With no scores kept, nothing is made, as when it cannot be.
    fileImage image = imageOfTables();
    handle = keepScores ? createWhole(scoreFileName, 0644, &image, sizeof image) : -1;
}

static void openOrStartAfresh()
{
    handle = keepScores ? open(scoreFileName, O_RDWR | O_BINARY) : -1;
    if (handle < 0)
        loadNew();
}

static void readRecords()
{
    for (data &entry : list)
        (void)!read(handle, &entry, sizeof entry);
}

void openScores()
{
    openOrStartAfresh();
    readRecords();
    (void)!read(handle, &code, sizeof code);
}

void closeScores()
{
    // Back to the start, the records and the word written, closed: as one
    // write-back, so that whatever stops the game the file holds the old
    // tables or the new.
    fileImage image = imageOfTables();
    writeWhole(handle, scoreFileName, &image, sizeof image);
    close(handle);
}

void readScores()
{
    openOrStartAfresh();
    readRecords();
    close(handle);
}

}  // namespace qb
