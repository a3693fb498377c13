#include "serial/linux/Consoles.h"

#include <fstream>
#include <sstream>

#include "serial/linux/SystemRoots.h"

namespace ktrb {

namespace {

constexpr const char* kActiveConsoles = "/class/tty/console/active";  // below sysfs: "tty0 ttyS0"
constexpr const char* kProcConsoles = "/consoles";                    // below procfs: one console a line, its tty first

// Adds every blank-separated word of the file.
void AddWords(const std::string& path, std::set<std::string>& names)
{
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        names.insert(word);
    }
}

// Adds the first word of every line of the file.
void AddFirstWords(const std::string& path, std::set<std::string>& names)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            names.insert(name);
        }
    }
}

}  // namespace

std::set<std::string> ConsoleTtyNames()
{
    // Both sources, not just the first that exists: sysfs names only the
    // enabled consoles, /proc every registered one; a port either calls a
    // console is not ours to take.
    std::set<std::string> names;
    AddWords(SysfsRoot() + kActiveConsoles, names);
    AddFirstWords(ProcRoot() + kProcConsoles, names);
    return names;
}

}  // namespace ktrb
