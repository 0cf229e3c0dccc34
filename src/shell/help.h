// The help viewer.
#ifndef QB_SHELL_HELP_H
#define QB_SHELL_HELP_H

namespace qb {

void help(int b);               // 0: the topics; 2: the information page
void showHelp(int moveColor);   // the page in storybuf, line by line, on the screen

// One page of the help file: rows 0..15 of storybuf, one line (or one piece
// of a long line) a row, line end included.
extern char storybuf[17][60];

// Fills storybuf with section k of quohelp.txt, the file opened afresh. A
// missing file, or one that ends before the section, leaves the rows empty.
void readPage(int k);

}  // namespace qb

#endif
