#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace ktrb::cli {

// What one in-process run of ktrb583-cli gave.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs ktrb583-cli with these arguments in this process.
inline Result RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), "ktrb583-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace ktrb::cli
