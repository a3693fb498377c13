// The desktop program's responsiveness during a write: the main window (Qt's
// offscreen platform) writes a full 512 KiB image (4096 blocks) to the
// simulated radio in this process, and a zero-interval timer notes every
// dispatch of events. Reports the largest gap between two dispatches over
// the whole write, and over the programming of the blocks alone (the window's
// progress bar shown). The write's fixed pauses (10 ms before each sync
// byte, 50 ms at each bit-rate switch, 500 ms before each wait for 0x40's
// answer) dispatch nothing by design and show up in the first figure.
//
// ktrb583-bench-gui-write [--line-rate]   (line-rate: the radio takes the
// bytes' time at 38400 bit/s, about 2.5 minutes)
// Not a test: nothing here passes or fails on speed.
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SampleFirmware.h"
#include "image/SflText.h"
#include "radio/WriteUi.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/U_Message.h"
#include "sim/posix/SimulatedRadio.h"

namespace {

struct Gaps {
    qint64 worstNs = 0;          // over the whole write
    qint64 worstTransferNs = 0;  // while the blocks are programmed
    long dispatches = 0;
    long transferDispatches = 0;
    long over15Ms = 0;  // gaps longer than 15 ms
    std::vector<qint64> transferGaps;
};

constexpr qint64 kAimNs = 15'000'000;  // the aim: no gap longer than 15 ms

}  // namespace

int main(int argc, char** argv)
{
    bool lineRate = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--line-rate") {
            lineRate = true;
        } else {
            std::fprintf(stderr, "usage: %s [--line-rate]\n", argv[0]);
            return 2;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::string dir = (std::filesystem::temp_directory_path() / "ktrb-bench-gui-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::create_directory(dir + "/dev");
    ::setenv("KTRB583_DEV_ROOT", (dir + "/dev").c_str(), 1);
    std::ofstream(dir + "/KTRB583.ini") << "33";  // COM33: ttyUSB0 under the device root
    ktrb::SampleOptions sample;
    sample.fullImage = true;
    std::ofstream(dir + "/QP318_V0001.SFL", std::ios::binary)
        << ktrb::EncipherFileText(ktrb::MakePlainSample(sample), "QP318_V0001.SFL");
    std::filesystem::current_path(dir);

    QApplication app(argc, argv);
    ktrb::sim::SimOptions options;
    options.lineRate = lineRate;
    ktrb::sim::SimulatedRadio radio(options);
    std::string error;
    if (!radio.Start(dir + "/dev/ttyUSB0", error)) {
        std::fprintf(stderr, "simulated radio: %s\n", error.c_str());
        return 1;
    }

    ktrb::MainWindowOptions windowOptions;
    windowOptions.dateFormat = ktrb::DefaultDateTextFormat();
    windowOptions.probePort = [](std::int32_t) { return false; };
    ktrb::TfrmMain window(QStringList{}, std::move(windowOptions));
    window.show();
    QCoreApplication::processEvents();

    // The "Ok ?" box at the end is answered at once; the watch stops there.
    ktrb::ClearMessageBoxHooks();
    ktrb::SetNextAnswer(ktrb::kResultOk);

    Gaps gaps;
    QElapsedTimer clock;
    qint64 last = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const bool transfer = window.ProgressBar->isVisible() && window.ProgressBar->value() > 0;
        if (last >= 0) {
            gaps.worstNs = std::max(gaps.worstNs, now - last);
            if (transfer) {
                gaps.worstTransferNs = std::max(gaps.worstTransferNs, now - last);
                gaps.transferGaps.push_back(now - last);
                ++gaps.transferDispatches;
            }
            if (now - last > kAimNs) ++gaps.over15Ms;
        }
        ++gaps.dispatches;
        last = now;
    });
    clock.start();
    watch.start();
    window.btnWRITE->click();  // returns when the write has ended
    watch.stop();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    radio.RequestStop();
    radio.WaitDone(std::chrono::seconds(5));
    const ktrb::sim::SimReport report = radio.Report();
    const bool written = report.blocks == 4096 && report.endBlockSeen;
    std::printf("ktrb583 (offscreen) writing a full 512 KiB image to the simulated radio%s: %s in %.1f s\n",
                lineRate ? " with line-rate emulation" : "", written ? "written" : "NOT WRITTEN", seconds);
    std::printf("  largest gap between two event dispatches: %.1f ms over the whole write (%ld dispatches), "
                "%.1f ms while the blocks were programmed (%ld dispatches)\n",
                static_cast<double>(gaps.worstNs) / 1e6, gaps.dispatches,
                static_cast<double>(gaps.worstTransferNs) / 1e6, gaps.transferDispatches);
    std::sort(gaps.transferGaps.begin(), gaps.transferGaps.end());
    if (!gaps.transferGaps.empty()) {
        const auto at = [&gaps](double share) {
            const auto index = static_cast<std::size_t>(share * static_cast<double>(gaps.transferGaps.size() - 1));
            return static_cast<double>(gaps.transferGaps[index]) / 1e6;
        };
        std::printf("  gaps while programming: median %.2f ms, 99th percentile %.2f ms, 99.9th %.2f ms; "
                    "%ld gap(s) over 15 ms in the whole write\n",
                    at(0.5), at(0.99), at(0.999), gaps.over15Ms);
    }
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);
    return written ? 0 : 1;
}
