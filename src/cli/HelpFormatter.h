#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace ktrb {

// --help lines in the programs' own words: after an option only the name of
// its value as the option gives it (option_text: FILE, PORT, N, [FAULTS]),
// never the argument library's type words, ranges or "REQUIRED"; a
// positional shows its name alone. Set on the top App before subcommands
// are added, so that they take it over.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override
    {
        return option->get_option_text().empty() ? std::string() : " " + option->get_option_text();
    }
};

}  // namespace ktrb
