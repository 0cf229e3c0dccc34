// The game's source tree as a newcomer has it: a copy of the files git knows,
// and the commands the README gives.
#ifndef QB_TESTS_SOURCETREE_H
#define QB_TESTS_SOURCETREE_H

#include <string>

namespace qbtest {

// The commands of the README block marked <!-- name --> (the lines between
// its "```sh" and "```"), or "" when there is none.
std::string readmeBlock(const std::string &name);

// Copies the source tree (the files git knows, committed or not) into dir,
// which is made if need be, as a checkout under the umask given leaves it:
// under "077" every file and directory is its owner's alone. False, and a
// test failure, when it cannot.
bool copySourceTree(const std::string &dir, const std::string &umask = "022");

}  // namespace qbtest

#endif
