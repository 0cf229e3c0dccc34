// The help viewer.
#ifndef QB_SHELL_HELP_H
#define QB_SHELL_HELP_H

namespace qb {

void help(int b);               // 0: the topics; 2: the information page
void showHelp(int moveColor);   // the page in storybuf, line by line, on the screen

}  // namespace qb

#endif
