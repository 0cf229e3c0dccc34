#include "game/elimination.h"

#include "game/field.h"
#include "state/state.h"

namespace qb {

int searchGroup(int startX, int startY, int check[20][20], int groupA[groupSlots], int groupB[groupSlots])
{
    // Up, right, down, left.
    static const int xplus[4] = {0, 1, 0, -1};
    static const int yplus[4] = {-1, 0, 1, 0};
    int pathA[groupSlots], pathB[groupSlots];

    int searchColor = grid[startX][startY];
    check[startX][startY] = 1;
    int stack = 1;
    groupA[1] = startX;
    groupB[1] = startY;
    int chain = 1;
    pathA[0] = pathA[1] = startX;
    pathB[0] = pathB[1] = startY;
    int x = startX, y = startY;

    while (chain > 0) {
        bool stepped = false;
        for (int dir = 0; dir < 4 && !stepped; dir++) {
            int nx = x + xplus[dir], ny = y + yplus[dir];
            if (nx < 0 || nx > 19 || ny < 0 || ny > 19)
                continue;
            if (grid[nx][ny] != searchColor || check[nx][ny] == 1)
                continue;
            check[nx][ny] = 1;
            stack++;
            groupA[stack] = nx;
            groupB[stack] = ny;
            chain++;
            pathA[chain] = nx;
            pathB[chain] = ny;
            x = nx;
            y = ny;
            stepped = true;
        }
        if (!stepped) {
            // A dead end: back up one square and look around again.
            chain--;
            x = pathA[chain];
            y = pathB[chain];
        }
    }
    return stack;
}

SAMPLE *clearSample(int cassound)
{
    if (cassound < 1 || cassound > 15)
        return nullptr;
    SAMPLE *const sounds[5] = {clear1, clear2, clear3, clear4, clear5};
    return sounds[(cassound - 1) % 5];
}

void eliminate()
{
    // The chain in progress; back at 1.0, 0 and 0 whenever a turn's
    // elimination is over.
    static float cascade = 1.0f;
    static int casCount = 0;
    static int cassound = 0;
    static const int flash[2] = {215, 72};

    int check[20][20] = {};
    int groupA[groupSlots], groupB[groupSlots];

    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            if (check[i][j] == 1 || grid[i][j] == 7)
                continue;
            int stack = searchGroup(i, j, check, groupA, groupB);
            if (stack < minLine)
                continue;

            squares -= stack;
            if (squares < 0)
                squares = 0;
            score[player] += int(float(stack * stack * 8) * cascade);
            screenDraw();

            cassound++;
            if (SAMPLE *sound = clearSample(cassound))
                play_sample(sound, 255, 125, 1200, 0);
            cascade += (colNum - 3) / 2.0f;
            casCount++;

            // Each cell of the group fills from its edge toward its centre,
            // first bright, then in the empty colour.
            for (int pass = 0; pass < 2; pass++)
                for (int k = 0; k < 10; k++) {
                    for (int s = 1; s <= stack; s++) {
                        int x = groupA[s], y = groupB[s];
                        rect(screen, 20 * x + 40 + k, 20 * y + 40 + k, 20 * x + 60 - k, 20 * y + 60 - k, flash[pass]);
                        grid[x][y] = 7;
                    }
                    rest(40);
                }

            cycle();
            screenDraw();

            // The rest of the chain: groups the settling made, or others
            // that were there all along.
            eliminate();

            // Only the pass that cleared the chain's last group still sees
            // casCount, and with it the length of the whole chain.
            if (score[player] > oldScore) {
                lastScore = score[player] - oldScore;
                if (casCount == 1 && lastScore > scoreSingle[player]) {
                    scoreSingle[player] = lastScore;
                    if (lastScore > singleScore) {
                        singleScore = lastScore;
                        singlePlayer = player;
                    }
                } else if (casCount >= 2 && lastScore > scoreMulti[player]) {
                    scoreMulti[player] = lastScore;
                    if (lastScore > multiScore) {
                        multiScore = lastScore;
                        multiPlayer = player;
                    }
                }
            }
            casCount = 0;
            cascade = 1.0f;
            cassound = 0;
        }
}

}  // namespace qb
