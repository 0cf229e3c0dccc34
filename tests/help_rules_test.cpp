// The rules the help text states, read from quohelp.txt and held against the
// game's own round settings, quota and scoring, so that the help never
// promises a rule the game does not keep.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "game/elimination.h"
#include "game/flow.h"
#include "headless.h"
#include "scratch.h"
#include "state/state.h"

namespace {

// The help as one line: its lines joined with single spaces, so that a
// statement reads the same wherever the text wraps it.
std::string helpText()
{
    qbtest::Bytes b = qbtest::readFile(qbtest::dataDir() + "/quohelp.txt");
    std::string text(b.begin(), b.end());
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The groups of every match of the pattern, as text.
std::vector<std::vector<std::string>> statements(const std::string &text, const std::string &pattern)
{
    std::vector<std::vector<std::string>> found;
    std::regex re(pattern);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m) {
        std::vector<std::string> groups;
        for (std::size_t g = 1; g < m->size(); g++)
            groups.push_back((*m)[g].str());
        found.push_back(groups);
    }
    return found;
}

// The one match of a statement the help makes once.
std::vector<std::string> statement(const std::string &text, const std::string &pattern)
{
    auto found = statements(text, pattern);
    EXPECT_EQ(found.size(), 1u) << "the help states this once: " << pattern;
    return found.empty() ? std::vector<std::string>{} : found[0];
}

int number(const std::string &s) { return std::stoi(s); }

// The settings the game plays a round with.
struct Round {
    int round, level, colours, minimum, quota;
};

Round played(int level, int round)
{
    qb::player = 1;
    qb::score[1] = 0;
    qb::roundSettings(4 * (level - 1) + round);
    qb::roundQuota();
    return {qb::round, qb::level, qb::colNum, qb::minLine, qb::squares};
}

TEST(HelpRules, LevelsAndRoundsAreTheGamesOwn)
{
    std::string help = helpText();

    auto levelWords = statement(help, "A level has (\\w+) rounds; the (\\w+) is a bonus round");
    ASSERT_EQ(levelWords.size(), 2u);
    EXPECT_EQ(levelWords[0], "four");
    EXPECT_EQ(levelWords[1], "fourth");
    auto colours = statement(help, "Round 1 plays with (\\d+) colours, round 2 with (\\d+), round 3 with (\\d+) "
                                   "and the bonus round with (\\d+) colours");
    ASSERT_EQ(colours.size(), 4u);
    auto listed = statements(help, "Level (\\d+): groups of (\\d+) or more, (\\d+) squares");
    ASSERT_GE(listed.size(), 2u);
    auto onward = statement(help, "and so on, (\\d+) squares more per group and (\\d+) more to clear in each level");
    ASSERT_EQ(onward.size(), 2u);
    std::vector<std::vector<std::string>> bonus = {
        statement(help, "The bonus round always asks for groups of (\\d+) and for (\\d+) squares"),
        statement(help, "bonus round.{0,120}clears groups of (\\d+) or more and asks for (\\d+) squares"),
    };

    // The levels the help lists one by one, in order, and those after them
    // by its rule, every round of each.
    std::map<int, std::pair<int, int>> levels;  // level: minimum, quota
    int last = 0;
    for (const auto &l : listed) {
        EXPECT_EQ(number(l[0]), last + 1) << "the help lists the levels in order";
        last = number(l[0]);
        levels[last] = {number(l[1]), number(l[2])};
    }
    for (int level = last + 1; level <= 40; level++)
        levels[level] = {levels[last].first + number(onward[0]) * (level - last),
                         levels[last].second + number(onward[1]) * (level - last)};
    for (const auto &[level, rule] : levels) {
        for (int round = 1; round <= 4; round++) {
            Round r = played(level, round);
            EXPECT_EQ(r.round, round) << "level " << level;
            EXPECT_EQ(r.level, level) << "round " << round;
            EXPECT_EQ(r.colours, number(colours[round - 1])) << "level " << level << " round " << round;
            if (round < 4) {
                EXPECT_EQ(r.minimum, rule.first) << "level " << level << " round " << round;
                EXPECT_EQ(r.quota, rule.second) << "level " << level << " round " << round;
            } else {
                for (const auto &b : bonus) {
                    ASSERT_EQ(b.size(), 2u);
                    EXPECT_EQ(r.minimum, number(b[0])) << "bonus round of level " << level;
                    EXPECT_EQ(r.quota, number(b[1])) << "bonus round of level " << level;
                }
            }
        }
    }
}

// --- scoring, through the game's own elimination ----------------------------

// Lays groups of one colour each into the bottom rows, three rows high and
// one column apart, the first at the left: a group's squares fill its
// columns from the bottom up, one column after the other.
void layGroups(const std::vector<int> &sizes)
{
    for (auto &column : qb::grid)
        for (int &cell : column)
            cell = 7;
    int x = 0, colour = 1;
    for (int n : sizes) {
        ASSERT_LE(x + (n + 2) / 3, 20) << "the groups fit in the field";
        for (int k = 0; k < n; k++)
            qb::grid[x + k / 3][19 - k % 3] = colour;
        x += (n + 2) / 3 + 1;
        colour = colour % 6 + 1;
    }
}

// The points the game gives one landing that clears these groups, at
// colours in play and a minimum group of minimum.
int pointsFor(const std::vector<int> &sizes, int colours, int minimum)
{
    qbtest::headless();
    qb::colNum = colours;
    qb::minLine = minimum;
    qb::squares = 1000;
    qb::player = 1;
    qb::score[1] = qb::oldScore = 0;
    qb::lastScore = 0;
    layGroups(sizes);
    qb::eliminate();
    return qb::score[1];
}

double multiplier(const std::string &s) { return std::stod(s); }

TEST(HelpRules, ScoresAreTheGamesOwn)
{
    std::string help = helpText();

    auto each = statement(help, "A cleared group of n squares scores n x n x (\\d+) points: (\\d+) squares give (\\d+), "
                                "(\\d+) give (\\d+), (\\d+) give (\\d+)");
    ASSERT_EQ(each.size(), 7u);
    int factor = number(each[0]);
    for (int k = 1; k < 7; k += 2) {
        int n = number(each[k]), points = number(each[k + 1]);
        EXPECT_EQ(points, n * n * factor) << n << " squares";
        EXPECT_EQ(pointsFor({n}, 3, 8), points) << n << " squares";
    }

    // A group of the minimum clears; one square fewer does not.
    auto level1 = statement(help, "Level 1: groups of (\\d+) or more");
    ASSERT_EQ(level1.size(), 1u);
    int minimum = number(level1[0]);
    EXPECT_GT(pointsFor({minimum}, 3, played(1, 1).minimum), 0);
    EXPECT_EQ(pointsFor({minimum - 1}, 3, played(1, 1).minimum), 0);

    auto big = statement(help, "one group of (\\d+) scores (\\d+), twice as much as two groups of (\\d+)");
    ASSERT_EQ(big.size(), 3u);
    EXPECT_EQ(pointsFor({number(big[0])}, 3, 8), number(big[1]));
    EXPECT_EQ(number(big[1]), 2 * pointsFor({number(big[2]), number(big[2])}, 3, 8));

    // A chain of four groups of different sizes, each scored with the
    // multiplier the help gives its place in the chain.
    const std::vector<int> chain = {8, 9, 10, 11};
    std::map<int, std::vector<double>> steps;
    for (const auto &m : statements(help, "(\\d) colours: x([\\d.]+), x([\\d.]+), x([\\d.]+), x([\\d.]+)"))
        steps[number(m[0])] = {multiplier(m[1]), multiplier(m[2]), multiplier(m[3]), multiplier(m[4])};
    auto three = statement(help, "With (\\d) colours every group scores x([\\d.]+)");
    ASSERT_EQ(three.size(), 2u);
    steps[number(three[0])] = std::vector<double>(4, multiplier(three[1]));
    ASSERT_EQ(steps.size(), 4u) << "the help gives the multipliers for 3 to 6 colours";
    for (const auto &[colours, m] : steps) {
        double stated = 0;
        for (std::size_t k = 0; k < chain.size(); k++)
            stated += chain[k] * chain[k] * factor * m[k];
        EXPECT_EQ(pointsFor(chain, colours, 8), static_cast<int>(stated)) << colours << " colours";
    }

    auto example = statement(help, "Example, (\\d) colours: (\\d+) squares, then (\\d+) in the chain score (\\d+) \\+ (\\d+) = "
                                   "(\\d+) points");
    ASSERT_EQ(example.size(), 6u);
    EXPECT_EQ(number(example[3]) + number(example[4]), number(example[5]));
    EXPECT_EQ(pointsFor({number(example[1])}, number(example[0]), 8), number(example[3]));
    EXPECT_EQ(pointsFor({number(example[1]), number(example[2])}, number(example[0]), 8), number(example[5]));
    EXPECT_EQ(qb::lastScore, number(example[5]));
}

}  // namespace
