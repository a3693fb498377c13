// The main window's texts of fixed size fit their boxes whatever faces the
// system has. CTest runs these cases twice: with the machine's fonts, and
// with a font configuration (FONTCONFIG_FILE) that holds DejaVu alone, as
// on a fresh Debian system without Arial and its metric twins.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/MainPresenter.h"
#include "radio/WriteFirmware.h"
#include "shell/qt/LocaleDates.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/ShellTestSupport.h"
#include "shell/qt/TfrmMain.h"
#include "shell/qt/U_Message.h"
#include "support/ScratchDir.h"
#include "support/SmallFirmware.h"

namespace ktrb {
namespace {

double WidthOf(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

void ExpectFits(const QLabel& label, const char* name)
{
    EXPECT_LE(WidthOf(label.font(), label.text()), label.contentsRect().width())
        << name << ": \"" << label.text().toStdString() << "\" in " << QFontInfo(label.font()).family().toStdString()
        << " " << label.font().pixelSize() << " px";
}

class FontFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::App();
        ClearMessageBoxHooks();
        cwd_.emplace(dir_.Path());
    }
    void TearDown() override
    {
        window_.reset();
        ClearMessageBoxHooks();
    }

    // The window over two files dated 2026-12-17 at noon, their dates in `locale`.
    TfrmMain& Open(const QLocale& locale)
    {
        window_.reset();
        for (const char* name : {"QP318_V0001.SFL", "QP318_V0002.SFL"}) {
            dir_.Write(name, test::SmallFirmware({"Sample"}));
            test::SetLocalMTime(dir_.Path() / name, 2026, 12, 17, 12, 0, 0);
        }
        MainWindowOptions options;
        options.dateFormat = LocaleDateTextFormat(locale);
        options.probePort = [](std::int32_t) { return false; };
        window_ = std::make_unique<TfrmMain>(QStringList{}, std::move(options));
        return *window_;
    }

    test::ScratchDir dir_;
    std::optional<test::WorkingDirectory> cwd_;
    std::unique_ptr<TfrmMain> window_;
};

// With DejaVu alone, the window is drawn in DejaVu Sans (else the run would prove nothing).
TEST_F(FontFitTest, TheWindowUsesTheFacesOfTheRun)
{
    if (std::getenv("FONTCONFIG_FILE") == nullptr) GTEST_SKIP() << "the machine's own fonts";
    TfrmMain& w = Open(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const QLabel* label : {w.Label1, w.Label2, w.Label3})
        EXPECT_EQ(QFontInfo(label->font()).family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(w.grdFileList->item(0, 1)->font()).family().toStdString(), "DejaVu Sans");
}

TEST_F(FontFitTest, PortLabelAndVersionFitOnOneLine)
{
    TfrmMain& w = Open(QLocale::c());
    ExpectFits(*w.Label2, "Label2");
    for (const char* text : {"COM Port:COM0", "COM Port:COM33", "COM Port:COM160"}) {  // the port map ends at 160
        w.SetPortText(text);
        ExpectFits(*w.Label3, "Label3");
    }
}

TEST_F(FontFitTest, TheLogosTextsStayInTheirBoxes)
{
    for (const LogoText& text : LogoTexts())
        EXPECT_LE(WidthOf(text.font, text.text), text.box.width())
            << text.text.toStdString() << " in " << QFontInfo(text.font).family().toStdString();
}

// Every file name and date text whole in its column (no "…"), in the date
// formats of several locales.
TEST_F(FontFitTest, FileNamesAndDatesFitTheirColumns)
{
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::English, QLocale::Ireland), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(locale.name().toStdString());
        TfrmMain& w = Open(locale);
        QTableWidget& grid = *w.grdFileList;
        ASSERT_EQ(grid.rowCount(), 2);
        const int textMargin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int column = 0; column < 2; ++column) {
                const QTableWidgetItem& item = *grid.item(row, column);
                // The cell less its grid line and the text's margins on either side.
                const int room = grid.columnWidth(column) - 1 - 2 * textMargin;
                EXPECT_LE(WidthOf(item.font(), item.text()), room) << item.text().toStdString();
            }
    }
}

// The longest instructions fit the instruction area, word-wrapped.
TEST_F(FontFitTest, InstructionsFitTheInstructionArea)
{
    TfrmMain& w = Open(QLocale::c());
    const std::string sums = "CHECKSUM\r\n        07D2878B (PC)\r\n        07D2878B (CPU)";
    for (const std::string& text : {std::string(MainPresenter::kHintWrite), std::string(kTextFailed),
                                    sums + kTextCompleted, std::string(kTextCancelledUnchecked)}) {
        w.SetInstruction(text);
        const QRectF room(0, 0, w.Label1->contentsRect().width(), 1e6);
        const QRectF used = QFontMetricsF(w.Label1->font()).boundingRect(room, Qt::TextWordWrap, w.Label1->text());
        EXPECT_LE(used.height(), w.Label1->contentsRect().height()) << text;
    }
}

}  // namespace
}  // namespace ktrb
