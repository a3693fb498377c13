// The settings file with any content: ReadSettings succeeds and takes the
// number of the first line (up to CR or LF), or 1 when that is no number or
// longer than the read limit; a write of the number read reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "serial/Settings.h"
#include "serial/StrToInt.h"

namespace {

// One scratch directory per process, removed at exit.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktrb-fuzz-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& name, std::string_view content)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    KTRB_FUZZ_CHECK(file != nullptr);
    KTRB_FUZZ_CHECK(std::fwrite(content.data(), 1, content.size(), file) == content.size());
    KTRB_FUZZ_CHECK(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchDir dir;
    const std::string_view content(reinterpret_cast<const char*>(data), size);

    ktrb::ProgramState state;
    state.SettingsFileName = (dir.Path() / ktrb::SettingsFileNameFor("KTRB583")).string();
    WriteFile(state.SettingsFileName, content);

    state.ComPortNo = -7;  // any value the file cannot leave behind unnoticed
    KTRB_FUZZ_CHECK(ktrb::ReadSettings(state));
    const std::string_view firstLine = content.substr(0, content.find_first_of("\r\n"));
    const std::int32_t expected =
        firstLine.size() > ktrb::kSettingsReadLimit ? 1 : ktrb::StrToInt(firstLine).value_or(1);
    KTRB_FUZZ_CHECK(state.ComPortNo == expected);

    const std::int32_t read = state.ComPortNo;
    ktrb::WriteSettings(state);
    state.ComPortNo = -7;
    KTRB_FUZZ_CHECK(ktrb::ReadSettings(state));
    KTRB_FUZZ_CHECK(state.ComPortNo == read);
    return 0;
}
