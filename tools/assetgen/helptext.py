"""The help file quohelp.txt.

Sections are separated by lines that begin with '*'.  The viewer shows
section 2 for INFO and sections 3 to 12 for the topic buttons General,
Levels, Scores, Bonus, Strategy, Controls, Players, Highs, Web and Misc.,
at most 16 lines of at most 58 characters each.

Line colours: a line that begins with a capital, a digit, a space or
punctuation (or an empty line) moves on to the next colour of the page;
a line that begins with a lower-case letter keeps the colour of the line
above.  So every paragraph starts with a capital and its further lines
start mid-sentence with a lower-case word, and each paragraph gets a
colour of its own.  Every section starts with a capital title line.
"""

SECTIONS = [
    # 0 and 1: not shown by the viewer
    ["Quorbil v3.0 help text.  Lines starting with '*' divide",
     "the sections; the viewer shows sections 2 to 12."],
    ["(not shown)"],
    # 2: INFO
    ["QUORBIL  v3.0",
     "A falling-block colour puzzle for 1 to 4 players",
     "made by the Quorbil team.",
     "",
     "Steer falling blocks of coloured squares, spin them",
     "and drop them into the field.  Squares of one colour",
     "that touch along their edges form a group, and a big",
     "enough group is cleared for points.",
     "",
     "Up to four players take turns at one computer, one",
     "round each, until the last player is out.",
     "",
     "HELP in the main menu explains the rules, the controls",
     "and the high-score tables.",
     "",
     "Click OK to return to the main menu."],
    # 3: General
    ["GENERAL",
     "Blocks of 3 x 3 squares fall into the 20 x 20 field;",
     "each block holds at most three colours, and some of its",
     "places may be holes (a hole counts as one colour).",
     "Move the block left and right, spin its outer ring of",
     "eight squares, and drop it faster.",
     "When the block lands, every column settles: squares",
     "fall into the empty cells and the holes close up.",
     "Squares of one colour joined along their edges make",
     "a group (corners do not join).  A group that has at",
     "least the round's minimum number of squares flashes",
     "and is cleared, and the squares above fall down.",
     "Each round asks you to clear a number of squares.",
     "You are out when, after a block has landed and its",
     "groups are gone, squares are left in the top centre:",
     "the 3 x 3 area where new blocks appear."],
    # 4: Levels
    ["LEVELS",
     "A level has four rounds; the fourth is a bonus round.",
     "Round 1 plays with 3 colours, round 2 with 4, round 3",
     "with 5 and the bonus round with 6 colours.",
     "",
     "Level 1: groups of 8 or more, 100 squares to clear",
     "Level 2: groups of 10 or more, 110 squares",
     "Level 3: groups of 12 or more, 120 squares",
     "Level 4: groups of 14 or more, 130 squares",
     "and so on, 2 squares more per group and 10 more to",
     "clear in each level.  The bonus round always asks for",
     "groups of 8 and for 100 squares.",
     "",
     "Blocks fall one row every half second in the first",
     "round and a little faster in every round after it."],
    # 5: Scores
    ["SCORES",
     "A cleared group of n squares scores n x n x 8 points:",
     "8 squares give 512, 10 give 800, 12 give 1152.",
     "Big groups pay far more than several small ones.",
     "",
     "A chain is every group cleared after one block lands:",
     "when squares fall and form new groups, they clear too.",
     "With 4 or more colours in play, each further group of",
     "a chain scores with a higher multiplier:",
     "  4 colours: x1, x1.5, x2, x2.5 ...",
     "  5 colours: x1, x2, x3, x4 ...",
     "  6 colours: x1, x2.5, x4, x5.5 ...",
     "With 3 colours every group scores x1.",
     "",
     "Example, 4 colours: 8 squares, then 10 in the chain",
     "score 512 + 1200 = 1712 points for that block."],
    # 6: Bonus
    ["BONUS ROUND",
     "Every fourth round is a bonus round, marked BONUS at",
     "the top left of the field.  It uses all 6 colours,",
     "clears groups of 8 or more and asks for 100 squares.",
     "",
     "In a bonus round you cannot lose: when the top centre",
     "fills up, only the bonus round ends, and you play on",
     "in the next level.",
     "",
     "The points you make in one bonus round are your",
     "bonus score.  The best of the game shows on the score",
     "panel as High Bonus, and it can earn a",
     "place in the Highest Bonus Round Scores table.",
     "",
     "Six colours make big chains likely: a good time to",
     "take risks for high multipliers."],
    # 7: Strategy
    ["STRATEGY",
     "Keep the top centre clear: squares left there after a",
     "landing end your game.",
     "Build each colour in its own area, so that new blocks",
     "add to groups that are already large.",
     "Let groups grow past the minimum: one group of 16",
     "scores 2048, twice as much as two groups of 8.",
     "Set up chains: a group that clears lets the squares",
     "above it fall onto other colours, which may clear next",
     "with a higher multiplier.",
     "Holes vanish when a block lands, so the squares above",
     "a hole drop into it.",
     "A block that rests on squares can still slide left or",
     "right until its next step down: slide it into a gap.",
     "Spin the block to bring the right colour to its edge",
     "before you drop it."],
    # 8: Controls
    ["CONTROLS",
     "Left and Right arrows: move the block",
     "Up arrow: spin the outer ring of the block",
     "Down arrow: move the block down one row",
     "Enter: pause the game, Enter again to go on",
     "Esc: leave the game at once",
     "",
     "Joystick or gamepad: the stick and the D-pad steer",
     "alike.  Left and right move, up or button 1 spins,",
     "down drops it a row, button 2 pauses.",
     "Mouse: the left button spins, the right one pauses.",
     "",
     "Holding a key repeats its move.  At the round message",
     "press Enter, joystick button 2 or the right mouse",
     "button to start.  A game left with Esc is not recorded.",
     "Menus and buttons are used with the mouse."],
    # 9: Players
    ["PLAYERS",
     "After PLAY, click a box from 1 to 4 to choose the",
     "number of players.",
     "",
     "Players take turns by rounds: each player still in",
     "the game plays the same round on an empty field,",
     "then all move on to the next round together.",
     "A player who is out sits out the rest of the game;",
     "the game ends when no player is left.",
     "",
     "Player colours: 1 red, 2 teal, 3 blue, 4 magenta.",
     "The score panel lists the players by score, with the",
     "current player's score framed in white.  Below them",
     "stand the last score and the game's best single",
     "group, chain and bonus round; a best shows in the",
     "colour of the player who made it."],
    # 10: Highs
    ["HIGH SCORES",
     "Five tables of fifteen places, under HIGH in the menu:",
     "High: the best game totals of all time",
     "Singles: the most points for a single group",
     "Multi.: the most points for a chain of groups",
     "Bonus: the best bonus rounds",
     "Month: the best game totals of this month",
     "",
     "When your game ends with points, your results go into",
     "every table where they earn a place.  The first time,",
     "you are asked for your name: type it, correct it",
     "with Backspace and press Enter.",
     "An equal score goes above the older entry.  Entries",
     "of the last game made today show in the player's",
     "colour.  The tables are kept in the file quoscore.dat."],
    # 11: Web
    ["SHARING SCORES",
     "Quorbil has no online part: it keeps everything on",
     "this computer and sends nothing anywhere.",
     "",
     "All five tables live in one small file, quoscore.dat,",
     "in the game's folder.  Copy it to take your tables to",
     "another computer (it replaces the tables there), or",
     "keep a copy as a backup.",
     "",
     "Delete quoscore.dat to start with empty tables; the",
     "game makes a new one the next time it needs it.",
     "",
     "To compare with friends, play a 2, 3 or 4 player game",
     "on one computer: each of you gets a place in the",
     "tables, shown in your own colour."],
    # 12: Misc.
    ["MISCELLANEOUS",
     "The title screen shows whether sound and a joystick",
     "were found.  Press Enter or click to go on at once.",
     "",
     "The Sound switch in the main menu turns the music and",
     "all sound effects off and on again.",
     "",
     "Each round opens with a message: the level, the round,",
     "the colours in play and the minimum group size.  The",
     "number at the top right of the field counts the",
     "squares still to clear in the round.",
     "",
     "The game needs a mouse.  It reads its pictures, fonts,",
     "sounds and this help from its own folder.",
     "",
     "EXIT in the main menu ends the game."],
]


def help_text():
    out = []
    for k, lines in enumerate(SECTIONS):
        if k:
            out.append("*" * 20 + " %d" % k)
        for line in lines:
            assert len(line) <= 58, "help line too long: %r" % line
            assert not line.startswith("*")
            out.append(line)
        assert len(lines) <= 16, "help section %d has %d lines" % (k, len(lines))
        if k >= 2:
            assert lines[0][:1] <= "Z", "section %d must open with a colour step" % k
    out.append("*" * 20 + " end")
    text = "\n".join(out) + "\n"
    assert all(32 <= ord(c) < 127 or c == "\n" for c in text)
    return text


def make_help(path):
    with open(path, "w", newline="\n") as f:
        f.write(help_text())
