/*
 * Entry point: hands the standard streams to RunCli and returns its exit code.
 */
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return ktrb::cli::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
