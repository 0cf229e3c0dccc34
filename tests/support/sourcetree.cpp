#include "sourcetree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qbtest {

std::string readmeBlock(const std::string &name)
{
    std::ifstream in(QB_SOURCE_DIR "/README.md");
    std::string line, block;
    bool marked = false, inside = false;
    while (std::getline(in, line)) {
        if (line == "<!-- " + name + " -->")
            marked = true;
        else if (marked && !inside && line == "```sh")
            inside = true;
        else if (inside && line == "```")
            return block;
        else if (inside)
            block += line + "\n";
    }
    return "";
}

bool copySourceTree(const std::string &dir, const std::string &umask)
{
    std::string quoted = "'" + dir + "'";
    std::string cmd = "umask " + umask + " && mkdir -p " + quoted + " && cd '" QB_SOURCE_DIR "' && "
                      "git ls-files -z --cached --others --exclude-standard | "
                      "tar --null --ignore-failed-read -T - -cf - 2>/dev/null | "
                      "tar -C " + quoted + " --no-same-permissions -xf - && test -f " + quoted + "/CMakeLists.txt";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(status, 0) << "the source tree was not copied to " << dir;
    return status == 0;
}

}  // namespace qbtest
