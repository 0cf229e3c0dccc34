// Any bytes as "quohelp.txt", read by the help viewer itself: the topic
// screen with two topics clicked one after the other (the second page
// replaces the first), or the information page, each ended with OK.
//
// The input: byte 0 picks the pages (from 242 on, with no help file at
// all), the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "shell/help.h"

namespace {

// The viewer's buttons: the ten topics, General to Misc., then OK.
const qbfuzz::Point topicButton[10] = {{75, 434}, {185, 434}, {295, 434}, {400, 434}, {510, 434},
                                       {80, 462}, {195, 462}, {305, 462}, {410, 462}, {515, 462}};
const qbfuzz::Point okButton = {595, 448};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qbfuzz::startInScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int pick = size > 0 ? data[0] : 0;
    size_t fileAt = size > 0 ? 1 : 0;
    if (pick >= 242)
        unlink("quohelp.txt");
    else
        qbfuzz::writeInput("quohelp.txt", data + fileAt, size - fileAt);

    // 0 to 9 a topic, 10 the information page; the second pick, a topic
    // or none, follows the first on the topic screen.
    int first = pick % 11, second = (pick / 11) % 11;
    if (first == 10) {
        qbfuzz::scriptClicks({okButton});
        qb::help(2);
    } else {
        std::vector<qbfuzz::Point> clicks = {topicButton[first]};
        if (second < 10)
            clicks.push_back(topicButton[second]);
        clicks.push_back(okButton);
        qbfuzz::scriptClicks(clicks);
        qb::help(0);
    }
    if (qbfuzz::clicksLeft() != 0)
        qbfuzz::fault("the help viewer ended before its OK");
    return 0;
}
