#include "xwindows.h"

#include <cstdio>
#include <sstream>

#include "waits.h"

namespace qbtest {

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::vector<unsigned long> gameWindows(const std::string &display)
{
    std::vector<unsigned long> ids;
    std::istringstream in(run("DISPLAY=" + display + " xdotool search --classname '^quorbil$' 2>/dev/null"));
    for (unsigned long id; in >> id;)
        ids.push_back(id);
    return ids;
}

unsigned long gameWindow(const std::string &display, int timeoutMs)
{
    unsigned long found = 0;
    waitUntil([&] {
        std::vector<unsigned long> ids = gameWindows(display);
        found = ids.size() == 1 ? ids[0] : 0;
        return found != 0;
    }, timeoutMs, 50);
    return found;
}

std::string xprop(const std::string &display, unsigned long id, const std::string &args)
{
    return run("DISPLAY=" + display + " xprop -id " + std::to_string(id) + " " + args + " 2>/dev/null");
}

std::vector<unsigned long> managedWindows(const std::string &display)
{
    std::vector<unsigned long> ids;
    std::string list = run("DISPLAY=" + display + " xprop -root _NET_CLIENT_LIST 2>/dev/null");
    for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2))
        ids.push_back(std::stoul(list.substr(at), nullptr, 16));
    return ids;
}

bool contains(const std::vector<unsigned long> &ids, unsigned long id)
{
    for (unsigned long i : ids)
        if (i == id)
            return true;
    return false;
}

Area areaOf(const std::string &display, unsigned long id)
{
    Area a;
    std::istringstream in(run("DISPLAY=" + display + " xwininfo -id " + std::to_string(id) + " 2>/dev/null"));
    Area got;
    int seen = 0;
    for (std::string line; std::getline(in, line);) {
        auto value = [&](const char *name, int &to) {
            size_t at = line.find(name);
            if (at != std::string::npos) {
                to = std::stoi(line.substr(at + std::string(name).size()));
                seen++;
            }
        };
        value("Absolute upper-left X:", got.x);
        value("Absolute upper-left Y:", got.y);
        value("Width:", got.w);
        value("Height:", got.h);
    }
    return seen == 4 ? got : a;
}

std::vector<unsigned long> childrenOf(const std::string &display, unsigned long id)
{
    std::vector<unsigned long> ids;
    std::istringstream in(
        run("DISPLAY=" + display + " xwininfo -children -id " + std::to_string(id) + " 2>/dev/null"));
    bool listing = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("child") != std::string::npos && line.find(':') != std::string::npos) {
            listing = true;
            continue;
        }
        size_t at = line.find("0x");
        if (listing && at != std::string::npos)
            ids.push_back(std::stoul(line.substr(at), nullptr, 16));
    }
    return ids;
}

}  // namespace qbtest
