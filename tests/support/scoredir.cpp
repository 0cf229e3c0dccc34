/*
 * Puts the score module's globals into a fixed starting state for each test and builds images of
 * the score file in memory. A test fills records through blankRecord and setEntry, hands them to
 * fileOf for the bytes, and uses setPlayer for the results of a finished game. The qb globals are
 * shared by the whole test program, so SetUp has to run before a test changes them.
 */
#include "scoredir.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/i_options.h"
#include "scores/category.h"
#include "state/state.h"

namespace qbtest {

void ScoreDir::SetUp()
{
    InScratchDir::SetUp();
    // A fatal assertion in the base's SetUp returns only from that function, so the failure is
    // looked for here.
    if (HasFatalFailure())
        return;

    std::memset(qb::list, 0, sizeof qb::list);
    qb::code = 0;
    qb::handle = -1;
    qb::keepScores = 1;
    qb::highDate = today;
    qb::d.da_year = 2024;
    qb::d.da_mon = 6;
    qb::d.da_day = 15;
    qb::multi = 0;
    for (int h = 0; h < 5; h++)
        setPlayer(h, qb::blankName, 0, 0, 0, 0);
}

Bytes fileOf(const std::vector<qb::data> &records, int32_t word)
{
    // 15 records of 200 bytes and the word: 15 * 200 + 4 = 3004. Records not given stay zero;
    // those past the fifteenth are dropped.
    Bytes bytes(3004, 0);
    for (std::size_t k = 0; k < records.size() && k < 15; k++)
        std::memcpy(&bytes[200 * k], &records[k], 200);
    // The word in little-endian order, written out byte by byte.
    uint32_t w = static_cast<uint32_t>(word);
    for (int b = 0; b < 4; b++)
        bytes[3000 + b] = static_cast<unsigned char>(w >> (8 * b));
    return bytes;
}

qb::data blankRecord()
{
    qb::data r;
    std::memset(&r, 0, sizeof r);
    for (int t = 0; t < 5; t++)
        setEntry(r, t, qb::blankName, 0, 0);
    return r;
}

void setEntry(qb::data &r, int t, const char *name, int32_t score, int32_t date)
{
    const qb::category &c = qb::categories[t];
    // Pads a short name with zeros to 30 bytes; one of 30 characters or more gets no terminator
    // here.
    std::strncpy(r.*c.name, name, 30);
    r.*c.score = score;
    r.*c.date = date;
}

std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string temporaryName(int pid)
{
    if (pid == 0) {
        pid_t child = fork();
        if (child == 0)
            _exit(0);
        // Once waited for, the child is not even a zombie, so its number no longer names it.
        if (child < 0 || waitpid(child, nullptr, 0) != child)
            ADD_FAILURE() << "no process to have ended";
        pid = child;
    }
    return ".quorbil-write-" + std::to_string(pid) + "-0-1";
}

void setPlayer(int who, const char *name, int32_t total, int32_t single, int32_t multiGroup,
               int32_t bonus)
{
    qb::player = who;
    std::snprintf(qb::playName[who], sizeof qb::playName[who], "%s", name);
    qb::score[who] = total;
    qb::scoreSingle[who] = single;
    qb::scoreMulti[who] = multiGroup;
    qb::scoreBonus[who] = bonus;
}

}  // namespace qbtest
