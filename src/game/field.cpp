#include "game/field.h"

#include <cstdio>
#include <cstdlib>

#include "shell/present.h"
#include "shell/xbutton.h"
#include "state/state.h"

namespace qb {

void wipeScreen()
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++)
            grid[i][j] = 7;
    rectfill(back, 40, 40, 440, 440, color[7]);
}

void pickColors()
{
    int colorCheck[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int maxColor = 0;

    for (int i = 8; i <= 10; i++)
        for (int j = 0; j <= 2; j++) {
            int value;
            for (;;) {
                // One chance in four of a hole, else one of the round's colours.
                if (random() % 4 == 0)
                    value = 0;
                else
                    value = random() % colNum + 1;
                // A block holds three different values at the most.
                if (colorCheck[value] == 0 && maxColor > 2)
                    continue;
                break;
            }
            colorCheck[value] = 1;
            maxColor = 0;
            for (int v = 0; v < 8; v++)
                maxColor += colorCheck[v];
            grid[i][j] = value;
        }
}

void keyLeft()
{
    if (topLeftX < 1)
        return;
    for (int r = topLeftY; r <= topLeftY + 2; r++)
        if (grid[topLeftX - 1][r] != 7)
            return;
    for (int r = topLeftY; r <= topLeftY + 2; r++) {
        for (int c = topLeftX - 1; c <= topLeftX + 1; c++)
            grid[c][r] = grid[c + 1][r];
        grid[topLeftX + 2][r] = 7;
    }
    topLeftX--;
}

void keyRight()
{
    if (topLeftX > 16)
        return;
    for (int r = topLeftY; r <= topLeftY + 2; r++)
        if (grid[topLeftX + 3][r] != 7)
            return;
    for (int r = topLeftY; r <= topLeftY + 2; r++) {
        for (int c = topLeftX + 3; c >= topLeftX + 1; c--)
            grid[c][r] = grid[c - 1][r];
        grid[topLeftX][r] = 7;
    }
    topLeftX++;
}

void keyDown()
{
    bool free = topLeftY <= 16;
    for (int c = topLeftX; free && c <= topLeftX + 2; c++)
        if (grid[c][topLeftY + 3] != 7)
            free = false;
    if (!free) {
        topLeftY = 20;  // landed
        return;
    }
    for (int c = topLeftX; c <= topLeftX + 2; c++) {
        for (int r = topLeftY + 3; r >= topLeftY + 1; r--)
            grid[c][r] = grid[c][r - 1];
        grid[c][topLeftY] = 7;
    }
    topLeftY++;
}

void keyUp()
{
    int x = topLeftX, y = topLeftY;
    int topLeft = grid[x][y];
    // The ring turns anticlockwise: left along the top, down the left side,
    // right along the bottom, up the right side. The centre stays.
    grid[x][y] = grid[x + 1][y];
    grid[x + 1][y] = grid[x + 2][y];
    grid[x + 2][y] = grid[x + 2][y + 1];
    grid[x + 2][y + 1] = grid[x + 2][y + 2];
    grid[x + 2][y + 2] = grid[x + 1][y + 2];
    grid[x + 1][y + 2] = grid[x][y + 2];
    grid[x][y + 2] = grid[x][y + 1];
    grid[x][y + 1] = topLeft;
}

void cycle()
{
    for (int i = 0; i < 20; i++) {
        int *column = grid[i];
        // A hole on top of a column that is full below it never falls:
        // there is no empty cell under it to fall into.
        bool fullBelow = true;
        for (int j = 1; j < 20 && fullBelow; j++)
            fullBelow = column[j] != 7 && column[j] != 0;
        if (fullBelow)
            continue;
        // Otherwise the squares sink to the bottom in the order they stood
        // and empty cells and holes between them are gone.
        int bottom = 19;
        for (int j = 19; j >= 0; j--)
            if (column[j] != 7 && column[j] != 0)
                column[bottom--] = column[j];
        while (bottom >= 0)
            column[bottom--] = 7;
    }
}

void checkForLose()
{
    for (int i = 8; i <= 10; i++)
        for (int j = 0; j <= 2; j++)
            if (grid[i][j] != 7) {
                inGame[player] = round == 4 ? 2 : 0;
                return;
            }
}

void screenDraw()
{
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            int v = grid[i][j];
            int xs = 41 + 20 * i, ys = 41 + 20 * j;
            if (v == 0 || v == 7)
                rectfill(back, xs, ys, xs + 19, ys + 19, color[v]);
            else
                button(xs, ys, xs + 19, ys + 19, 0, color[v], 0);
        }

    char count[12];
    snprintf(count, sizeof count, "%d", squares);
    textout(back, gameFont(2), count, 438 - text_length(gameFont(2), count), 40, 215);
    if (round == 4)
        textout(back, gameFont(2), "BONUS", 45, 40, 35);

    showBack(0);
}

}  // namespace qb
