// Any bytes as "quoscore.dat" and as the keys the players type: two players
// of a game have their results entered one after the other (the file read,
// the name prompt answered from the keys, the tables written back), each
// update is checked against what the file held, and then the high-score
// screen shows the tables the file holds now.
//
// The input: byte 0 is the number of key bytes; byte 1 picks the tables
// clicked on the screen (below 25) and whether there is a score file at all
// (the top two bits: 1 none; 2 what is no file, which can be neither read
// nor created: a directory, or a FIFO when bit 5 is set too; 3 a symbolic
// link to a file elsewhere that holds the bytes, or to nothing when there
// are none); then come the keys, and the rest is the file.
#include <allegro.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "keyboard.h"
#include "scores/category.h"
#include "scores/qualify.h"
#include "scores/scorefile.h"
#include "scores/tables.h"
#include "state/state.h"

namespace {

const size_t tablesSize = 3000, fileSize = 3004, recordSize = sizeof(qb::data);
const size_t blockSize = 40;  // a table's name, padding, score and date in a record
const size_t nameSize = 30, scoreAt = 32, dateAt = 36;

int32_t wordAt(const uint8_t *bytes, size_t size, size_t at)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++)
        v |= static_cast<uint32_t>(at + k < size ? bytes[at + k] : 0) << (8 * k);
    int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
}

// What an update starts from: the tables and the word in memory with as
// much of the file read over them as it holds. With no file, the fresh
// tables: every name the blank one, written as a string over what the
// field held, every score and date 0, and the word as it was.
std::vector<uint8_t> asRead(const std::vector<uint8_t> &file, bool exists)
{
    std::vector<uint8_t> image(fileSize);
    std::memcpy(image.data(), qb::list, tablesSize);
    std::memcpy(image.data() + tablesSize, &qb::code, 4);
    if (!exists) {
        for (size_t at = 0; at < tablesSize; at += blockSize) {
            std::memcpy(&image[at], qb::blankName, std::strlen(qb::blankName) + 1);
            std::memset(&image[at + scoreAt], 0, 8);
        }
    } else if (!file.empty()) {
        std::memcpy(image.data(), file.data(), std::min(file.size(), fileSize));
    }
    return image;
}

// The name of a field as the game reads it: at most 29 characters.
size_t nameLength(const uint8_t *field) { return strnlen(reinterpret_cast<const char *>(field), 29); }

bool sameName(const uint8_t *field, const uint8_t *other)
{
    size_t n = nameLength(field);
    return n == nameLength(other) && std::memcmp(field, other, n) == 0;
}

// A name field written as a string keeps the bytes after its terminator,
// and the padding after it, from the field it was written over.
bool keepsTail(const uint8_t *written, const uint8_t *old)
{
    size_t n = nameLength(written);
    return written[n] == 0 &&
           std::memcmp(written + n + 1, old + n + 1, scoreAt - n - 1) == 0;
}

// One player's update, from the file before to the file after: each table
// is what it was, or has one new entry (the player's) with the entries
// below it moved down one place; every byte no insertion touches, in the
// records and past them, is as it was; the word changes only with a new
// first place of all time.
void checkUpdate(const std::vector<uint8_t> &before, const std::vector<uint8_t> &image,
                 const std::vector<uint8_t> &after, int p)
{
    if (after.size() != std::max(before.size(), fileSize))
        qbfuzz::fault("the update changed the file's length");
    if (before.size() > fileSize &&
        !std::equal(before.begin() + fileSize, before.end(), after.begin() + fileSize))
        qbfuzz::fault("the update changed bytes after the word");

    const uint8_t *r = image.data(), *o = after.data();
    for (int t = 0; t < 5; t++) {
        auto block = [t](const uint8_t *bytes, int k) { return bytes + recordSize * k + blockSize * t; };
        int i = 0;
        while (i < 15 && std::memcmp(block(r, i), block(o, i), blockSize) == 0)
            i++;
        if (i == 15)
            continue;

        int32_t value = qb::playerValue(t, p);
        const uint8_t *mine = block(o, i);
        // A player who typed the blank name was asked again at the next
        // place, so earlier tables may carry that one.
        if (!(sameName(mine, reinterpret_cast<const uint8_t *>(qb::playName[p])) ||
              sameName(mine, reinterpret_cast<const uint8_t *>(qb::blankName))) ||
            wordAt(mine, blockSize, scoreAt) != value || wordAt(mine, blockSize, dateAt) != qb::highDate)
            qbfuzz::fault("a table changed without the player's entry in it");
        if (!keepsTail(mine, block(r, i)))
            qbfuzz::fault("the new entry changed bytes after its name");
        for (int b = i + 1; b < 15; b++) {
            const uint8_t *moved = block(o, b), *from = block(r, b - 1);
            if (!sameName(moved, from) || std::memcmp(moved + nameSize + 2, from + nameSize + 2, 8) != 0)
                qbfuzz::fault("an entry below the new one did not move down one place");
            if (!keepsTail(moved, block(r, b)))
                qbfuzz::fault("a moved entry changed bytes after its name");
        }
    }

    // A new first place of all time: the player's total reaches the old top
    // score. (An entry equal to the old one leaves the first block as it
    // was, so the blocks alone cannot tell.)
    bool newTop = wordAt(r, fileSize, scoreAt) <= qb::score[p];

    int32_t wordRead = wordAt(r, fileSize, tablesSize), word = wordAt(o, fileSize, tablesSize);
    if (word != (newTop ? qb::scoreCode(qb::score[p]) : wordRead))
        qbfuzz::fault("the word after the tables is wrong");
}

// The name the prompt gave, or the blank one when the player was not asked:
// 1 to 29 printable characters no wider than the field.
void checkName(int p)
{
    const char *name = qb::playName[p];
    size_t n = strnlen(name, 30);
    if (n == 0 || n > 29)
        qbfuzz::fault("the name prompt gave an empty or overlong name");
    for (size_t k = 0; k < n; k++)
        if (name[k] < 32 || name[k] > 126)
            qbfuzz::fault("the name prompt let a control character through");
    if (text_length(qb::gameFont(0), name) > 200)
        qbfuzz::fault("the name prompt let the name grow wider than its field");
}

// Where a link in the score file's place points.
const char elsewhere[] = "elsewhere.dat";

// What is no file in the score file's place is neither written through nor
// replaced: the directory or the FIFO is still there.
void checkUntouched(bool fifo)
{
    struct stat st;
    if (lstat(qb::scoreFileName, &st) != 0 || (fifo ? !S_ISFIFO(st.st_mode) : !S_ISDIR(st.st_mode)))
        qbfuzz::fault("what stood in the score file's place was replaced");
}

// A link in the score file's place is followed, never replaced: it is
// still the link, and the file it leads to is a regular file (once an
// update has made it).
void checkLinkKept()
{
    struct stat st;
    if (lstat(qb::scoreFileName, &st) != 0 || !S_ISLNK(st.st_mode))
        qbfuzz::fault("the link in the score file's place was replaced");
    if (lstat(elsewhere, &st) != 0 || !S_ISREG(st.st_mode))
        qbfuzz::fault("the file a link leads to is not a regular file");
}

// A finished write-back leaves nothing beside the file: only the score
// file and the file a link leads to are in the directory.
void checkNothingBeside()
{
    DIR *d = opendir(".");
    if (!d)
        qbfuzz::fault("cannot read the scratch directory");
    while (struct dirent *e = readdir(d)) {
        const char *n = e->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0 &&
            std::strcmp(n, qb::scoreFileName) != 0 && std::strcmp(n, elsewhere) != 0)
            qbfuzz::fault("a write-back left a file beside the score file");
    }
    closedir(d);
}

// The buttons of the high-score screen: the five tables, then OK.
const qbfuzz::Point tableButton[6] = {{70, 455}, {180, 455}, {295, 455}, {405, 455}, {515, 455}, {595, 455}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t keyCount = size > 0 ? data[0] : 0;
    int tables = size > 1 ? data[1] : 0;
    size_t fileAt = std::min(size, 2 + keyCount);
    std::vector<uint8_t> file(data + fileAt, data + size);
    const int none = 1, noFile = 2, link = 3;
    int kind = tables >> 6;
    bool fifo = kind == noFile && (tables & 0x20) != 0;
    unlink(qb::scoreFileName);
    rmdir(qb::scoreFileName);
    unlink(elsewhere);
    if (fifo) {
        if (mkfifo(qb::scoreFileName, 0644) != 0)
            qbfuzz::fault("cannot put a FIFO in the score file's place");
    } else if (kind == noFile) {
        if (mkdir(qb::scoreFileName, 0755) != 0)
            qbfuzz::fault("cannot put a directory in the score file's place");
    } else if (kind == link) {
        if (!file.empty())
            qbfuzz::writeInput(elsewhere, file.data(), file.size());
        if (symlink(elsewhere, qb::scoreFileName) != 0)
            qbfuzz::fault("cannot put a link in the score file's place");
    } else if (kind != none) {
        qbfuzz::writeInput(qb::scoreFileName, file.data(), file.size());
    } else {
        file.clear();
    }

    // The keys typed, then, for each prompt that could still be waiting,
    // a letter and Enter: however the keys left it, that ends it.
    std::vector<int> keys(data + std::min<size_t>(size, 2), data + fileAt);
    for (int k = 0; k < 10; k++) {
        keys.push_back('a');
        keys.push_back('\r');
    }
    qbtest::scriptKeys(keys);

    std::memset(qb::list, 0, sizeof qb::list);
    qb::code = 0;
    qb::highDate = 20240615;
    qb::d.da_year = 2024;
    qb::d.da_mon = 6;
    qb::d.da_day = 15;

    // Two players of one game, with the values of the file's first two
    // records, so that they can equal entries of the file.
    qb::multi = 2;
    const uint8_t *f = file.data();
    for (int h = 1; h <= 2; h++) {
        size_t rec = recordSize * (h - 1);
        std::strcpy(qb::playName[h], qb::blankName);
        qb::score[h] = wordAt(f, file.size(), rec + 32);
        qb::scoreSingle[h] = wordAt(f, file.size(), rec + 72);
        qb::scoreMulti[h] = wordAt(f, file.size(), rec + 112);
        qb::scoreBonus[h] = wordAt(f, file.size(), rec + 152);
        if (qb::score[h] == 0)  // a finished player's total is never 0
            qb::score[h] = h;
    }

    for (qb::player = 1; qb::player <= 2; qb::player++) {
        // Through a link, the file it leads to, or nothing when it dangles.
        // (A FIFO is not read here: that would wait for a writer.)
        bool exists = access(qb::scoreFileName, F_OK) == 0;
        std::vector<uint8_t> before;
        if (kind != noFile)
            before = qbfuzz::readFile(qb::scoreFileName);
        std::vector<uint8_t> image = asRead(before, exists);
        qb::checkHigh();
        if (kind == noFile) {
            // Nothing can be stored: the update works on the tables in
            // memory, and what stands in the file's place stays as it was.
            checkUntouched(fifo);
        } else {
            checkUpdate(before, image, qbfuzz::readFile(qb::scoreFileName), qb::player);
            if (kind == link)
                checkLinkKept();
        }
        checkNothingBeside();
        checkName(qb::player);
    }

    // Two tables on the screen, one after the other, then OK.
    qbfuzz::scriptClicks({tableButton[tables % 5], tableButton[(tables / 5) % 5], tableButton[5]});
    qb::high();
    if (qbfuzz::clicksLeft() != 0)
        qbfuzz::fault("the high-score screen ended before its OK");
    if (kind == noFile)
        checkUntouched(fifo);
    else if (kind == link)
        checkLinkKept();
    checkNothingBeside();
    return 0;
}
