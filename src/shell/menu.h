// The main menu and player selection.
#ifndef QB_SHELL_MENU_H
#define QB_SHELL_MENU_H

namespace qb {

void menu();        // never returns: EXIT ends the program
void playerPick();  // sets multi and inGame

}  // namespace qb

#endif
