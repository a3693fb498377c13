// Reading and summing a full 512 KiB firmware file, as every selection in the
// file list does, in both forms.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "SampleFirmware.h"
#include "image/ImageFile.h"
#include "image/SflText.h"

namespace {

// The two forms of a firmware file that fills the whole image, written once.
class FullImageFiles {
public:
    // Makes a fresh temporary folder and writes one full-image sample into it twice: as plain
    // text, and enciphered. Throws if the folder cannot be made.
    FullImageFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktrb-bench-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so afterwards pattern holds the real folder's
        // path.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        ktrb::SampleOptions options;
        options.fullImage = true;
        const std::string plain = ktrb::MakePlainSample(options);
        plain_ = Write("QP318_V0001.mot", plain);
        enciphered_ = Write("QP318_V0001.SFL", ktrb::EncipherFileText(plain, "QP318_V0001.mot"));
    }
    // Removes the folder and both files; the error_code overload keeps a failed removal from
    // throwing out of the destructor.
    ~FullImageFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Plain() const { return plain_; }
    const std::string& Enciphered() const { return enciphered_; }

private:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

    std::filesystem::path dir_;
    std::string plain_, enciphered_;
};

// A function-local static, so the files are written once, on the first benchmark's first call and
// outside its timed loop, and removed at program exit.
const FullImageFiles& Files()
{
    static const FullImageFiles files;
    return files;
}

void ReadAndSum(benchmark::State& state, const std::string& path)
{
    // Each iteration starts from a fresh ProgramState so no run reuses an earlier one's state;
    // DoNotOptimize keeps the sum from being discarded.
    for (auto _ : state) {
        ktrb::ProgramState program;
        const ktrb::ImageFile file = ktrb::ReadImageFile(path, program);
        benchmark::DoNotOptimize(ktrb::SumImage(*file.image));
    }
    // Throughput is counted against each file's own size on disk, so the enciphered form is
    // measured by its own byte count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadAndSumPlain(benchmark::State& state) { ReadAndSum(state, Files().Plain()); }
void BM_ReadAndSumEnciphered(benchmark::State& state) { ReadAndSum(state, Files().Enciphered()); }
BENCHMARK(BM_ReadAndSumPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSumEnciphered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
