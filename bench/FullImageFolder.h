#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "SampleFirmware.h"

namespace ktrb::bench {

// A fresh folder under the temporary directory holding a plain sample file
// of a full 512 KiB image, QP318_V0001.mot. Empty paths when the folder
// cannot be made (said on stderr).
struct FullImageFolder {
    std::string dir;
    std::string file;
};

inline FullImageFolder MakeFullImageFolder(const std::string& prefix)
{
    std::string dir = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return {};
    }
    SampleOptions options;
    options.fullImage = true;
    const std::string file = dir + "/QP318_V0001.mot";
    std::ofstream(file, std::ios::binary) << MakePlainSample(options);
    return {dir, file};
}

}  // namespace ktrb::bench
