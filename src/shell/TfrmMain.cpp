#include "shell/TfrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>

#include <stdexcept>

#include "radio/BootLink.h"
#include "radio/WriteFirmware.h"
#include "radio/WriteUi.h"
#include "serial/PortChoice.h"
#include "serial/TCRsDrv.h"
#include "shell/Fonts.h"
#include "shell/LocaleDates.h"
#include "shell/Pictures.h"
#include "shell/TfrmConfig.h"
#include "shell/U_About.h"
#include "shell/U_Message.h"
#include "shell/WindowWriteUi.h"

namespace ktrb {

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kClientWidth = 617;        // the window's fixed client area
constexpr int kClientHeight = 397;
constexpr int kGridRowHeight = 18;       // file list rows and title row
constexpr int kGridColumnWidths[] = {133, 132, 52};
constexpr int kTimerComDesignMs = 1000;  // TimerCom's interval before FormCreate sets its own
constexpr int kTimerComMs = 500;         // TimerCom's interval after FormCreate

// A picture that keeps its colours while the window is disabled: the lamp
// must show red during a write (Qt would grey a disabled label's picture).
class PictureLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap());
    }
};

// The file list: whole rows, so Home and End go to the first and the last
// row (a plain table would move to the first or last column of the row).
class FileListGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableWidget::moveCursor(action, modifiers);
    }
};

QString FromBytes(const std::string& text)
{
    return QString::fromLocal8Bit(text);
}

bool IsModeSwitch(const QString& argument)
{
    return argument == "-M" || argument == "-m" || argument == "/M" || argument == "/m";
}

}  // namespace

TfrmMain::TfrmMain(QStringList arguments, MainWindowOptions options)
    : options_(std::move(options)), arguments_(std::move(arguments))
{
    frmMain = this;
    buildControls();

    // TimerCom runs from the window's creation; FormCreate shortens its interval.
    TimerCom->setInterval(kTimerComDesignMs);
    connect(TimerCom.get(), &QTimer::timeout, this, [this] { guarded([this] { TimerComTimer(); }); });
    TimerCom->start();

    // An error that escapes FormCreate is shown, and the window opens as far as it got.
    guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

// The window as designed, before FormCreate: the state it keeps when FormCreate fails.
void TfrmMain::buildControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(ArialFont(12));
    setWindowTitle("KTRB583 for QV-614");

    Panel1 = std::make_unique<QFrame>(this);
    Panel1->setGeometry(0, 0, 617, 400);
    Panel1->setMouseTracking(true);

    grdFileList = std::make_unique<FileListGrid>(0, 3, Panel1.get());
    grdFileList->setGeometry(12, 12, 341, 161);
    grdFileList->setHorizontalHeaderLabels({"", "", ""});
    grdFileList->verticalHeader()->hide();
    grdFileList->verticalHeader()->setMinimumSectionSize(kGridRowHeight);
    grdFileList->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    grdFileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = grdFileList->horizontalHeader();
    header->setFixedHeight(kGridRowHeight + 1);
    header->setMinimumSectionSize(8);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < 3; ++column)
        grdFileList->setColumnWidth(column, kGridColumnWidths[column]);
    grdFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFileList->setTabKeyNavigation(false);
    grdFileList->setWordWrap(false);
    grdFileList->setShowGrid(true);
    grdFileList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(grdFileList.get(), &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { fileListRowEvent(row != previousRow, false); });
    connect(grdFileList.get(), &QTableWidget::cellClicked, this,
            [this](int row, int) { fileListRowEvent(false, row == rowAtPress_); });
    connect(grdFileList.get(), &QTableWidget::itemSelectionChanged, this, [this] { fileListRowEvent(false, false); });

    Memo1 = std::make_unique<QPlainTextEdit>(Panel1.get());
    Memo1->setGeometry(12, 190, 341, 176);
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    QFont courier = PixelFont({"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono"}, QFont::TypeWriter, 11);
    courier.setFixedPitch(true);
    Memo1->setFont(courier);
    // Display only, yet readable: a darker grey than Qt's disabled text.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    Memo1->setPalette(memoPalette);

    const auto makeButton = [this](const char* caption, int x, int y) {
        auto button = std::make_unique<QPushButton>(caption, Panel1.get());
        button->setGeometry(x, y, 98, 25);
        button->setAutoDefault(false);
        return button;
    };
    btnReload = makeButton("&Reload", 368, 12);
    btnBrowse = makeButton("&Browse", 368, 60);
    btnConfig = makeButton("&Configure", 504, 12);
    btnWRITE = makeButton("&WRITE", 368, 147);
    btnClose = makeButton("Cl&ose", 502, 147);
    btnWRITE->setEnabled(false);
    connect(btnReload.get(), &QPushButton::clicked, this, [this] { guarded([this] { btnReloadClick(); }); });
    connect(btnBrowse.get(), &QPushButton::clicked, this, [this] { guarded([this] { btnBrowseClick(); }); });
    connect(btnConfig.get(), &QPushButton::clicked, this, [this] { guarded([this] { btnConfigClick(); }); });
    connect(btnWRITE.get(), &QPushButton::clicked, this, [this] { guarded([this] { btnWRITEClick(); }); });
    connect(btnClose.get(), &QPushButton::clicked, this, [this] { guarded([this] { btnCloseClick(); }); });

    Label3 = std::make_unique<QLabel>("COM Port:COM1", Panel1.get());
    Label3->setGeometry(498, 42, 110, 15);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setFont(ArialFont(12, true));

    Label2 = std::make_unique<QLabel>("KTRB583 x.xx", Panel1.get());
    Label2->setGeometry(468, 95, 130, 15);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    systemFont.setPixelSize(12);
    systemFont.setBold(true);
    Label2->setFont(systemFont);

    Image1 = std::make_unique<PictureLabel>(Panel1.get());
    Image1->setGeometry(463, 112, kLogoWidth, kLogoHeight);
    Image1->setPixmap(LogoPicture());

    Panel7 = std::make_unique<QFrame>(Panel1.get());
    Panel7->setGeometry(368, 190, 235, 177);
    Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel7->setLineWidth(1);
    Panel7->setMidLineWidth(1);

    Label1 = std::make_unique<QLabel>(Panel7.get());
    Label1->setGeometry(Panel7->contentsRect().adjusted(2, 2, -2, -2));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(TahomaFont(11));

    ProgressBar = std::make_unique<QProgressBar>(Panel7.get());
    ProgressBar->setGeometry(10, 74, 207, 25);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->hide();

    // While a write holds the window disabled, its texts stay as they are
    // (the sums must be read then); only the controls grey out.
    for (QLabel* text : {Label1.get(), Label2.get(), Label3.get()}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
        text->setPalette(palette);
    }

    StatusBar1 = std::make_unique<QFrame>(Panel1.get());
    StatusBar1->setGeometry(1, 370, 615, 28);
    StatusPanel0 = std::make_unique<QLabel>(StatusBar1.get());
    StatusPanel0->setGeometry(2, 2, 580, 24);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel0->setIndent(3);
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusPanel1 = std::make_unique<QFrame>(StatusBar1.get());
    StatusPanel1->setGeometry(584, 2, 30, 24);
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const auto makeLamp = [this](const QColor& colour, bool shown) {
        auto lamp = std::make_unique<PictureLabel>(StatusBar1.get());
        lamp->setGeometry(592, 7, kLampSize, kLampSize);
        lamp->setPixmap(LampPicture(colour));
        lamp->setVisible(shown);
        return lamp;
    };
    imgGreen = makeLamp(kLampGreen, true);
    imgRed = makeLamp(kLampRed, false);
    imgYellow = makeLamp(kLampYellow, false);

    setTabOrder(grdFileList.get(), btnWRITE.get());
    setTabOrder(btnWRITE.get(), btnClose.get());
    setTabOrder(btnClose.get(), btnReload.get());
    setTabOrder(btnReload.get(), btnBrowse.get());
    setTabOrder(btnBrowse.get(), btnConfig.get());
    grdFileList->setFocus();

    // Hints follow the pointer. A disabled control passes its moves on to
    // the background, as it does on Windows; labels and panels keep theirs.
    for (QWidget* watched : std::initializer_list<QWidget*>{
             Panel1.get(), grdFileList.get(), grdFileList->viewport(), header, header->viewport(), btnConfig.get(),
             btnWRITE.get(), btnClose.get(), Memo1.get(), Memo1->viewport()}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    centreOnScreen();
}

void TfrmMain::FormCreate()
{
    // The first argument alone chooses the file mode, compared whole and case-sensitively.
    state_.MotMode = !arguments_.isEmpty() && IsModeSwitch(arguments_.first());

    const VersionSource& source = options_.versionSource ? *options_.versionSource : ProcessVersionSource();
    std::string productName = GetVersionString(kVersionProductName, source, "");
    std::string version = GetVersionString(kVersionProductVersion, source, "");
    // Each found text ends in a NUL; an empty one stays empty.
    if (!productName.empty())
        productName.pop_back();
    if (!version.empty())
        version.pop_back();
    state_.ProductName = productName;
    Label2->setText(FromBytes(productName + " Ver." + version));
    setWindowTitle(FromBytes(productName + " for QV-614 Series"));
    state_.SettingsFileName = SettingsFileNameFor(productName);

    grid_.rows[0] = FileRow{"SFL File", "Date", ""};
    grdFileList->setHorizontalHeaderLabels({"SFL File", "Date", ""});
    btnWRITE->setEnabled(false);

    state_.CurrentDir = QDir::toNativeSeparators(QDir::currentPath()).toLocal8Bit().toStdString();
    setStatusDirectory(state_.CurrentDir);

    btnReloadClick();
    startUpPortSelection();
    host_.SetTimerComInterval(kTimerComMs);
    SetLamp(LampReady);
    // Qt has no hidden application window: the main window alone has a taskbar button.
}

// Start-up port selection: the settings file's port, or on the first run
// the first of COM1 to COM10 that opens; then the port label.
void TfrmMain::startUpPortSelection()
{
    std::unique_ptr<BootLink> link;
    PortProbe probe = options_.probePort;
    if (!probe) {
        link = std::make_unique<BootLink>(state_, host_, SystemPortFactory());
        probe = [&link](std::int32_t portNumber) { return link->ProbePort(portNumber); };
    }
    Label3->setText(FromBytes(SelectStartupPort(state_, probe)));
}

void TfrmMain::btnReloadClick()
{
    state_.SelectedFile.clear();
    grid_.rows.resize(1);  // the title row alone
    const DateTextFormat format = options_.dateFormat ? *options_.dateFormat : LocaleDateTextFormat();
    const bool found = ListFirmwareFiles(state_.CurrentDir, FirmwarePattern(state_.MotMode), format, grid_);
    btnWRITE->setEnabled(found);
    SortFileList(grid_);
    showGrid();
    grdFileListClick();
}

// The grid shows grid_: the title row as its header, the first file row current.
void TfrmMain::showGrid()
{
    const QSignalBlocker blocker(grdFileList.get());
    grdFileList->clearContents();
    grdFileList->setRowCount(grid_.fileCount());
    for (int row = 1; row <= grid_.fileCount(); ++row) {
        const FileRow& file = grid_.rows[static_cast<std::size_t>(row)];
        int column = 0;
        for (const std::string* text : {&file.name, &file.date, &file.unused}) {
            auto item = std::make_unique<QTableWidgetItem>(FromBytes(*text));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            grdFileList->setItem(row - 1, column++, item.release());  // the grid owns its items
        }
    }
    if (grid_.fileCount() > 0)
        grdFileList->setCurrentCell(0, 0);
}

// The file list's one rule, whatever moved it (mouse anywhere, any button,
// Ctrl, keys): while files are listed exactly one row is highlighted and it
// is the current row; a new current row, or a click on the row that already
// was current, selects its file.
void TfrmMain::fileListRowEvent(bool currentRowChanged, bool currentRowClickedAgain)
{
    QTableWidget& grid = *grdFileList;
    if (grid.rowCount() > 0) {
        if (grid.currentRow() < 0)
            grid.setCurrentCell(0, 0);  // comes back here as a change of the current row
        const QModelIndexList highlighted = grid.selectionModel()->selectedRows();
        if (highlighted.size() != 1 || highlighted[0].row() != grid.currentRow())
            grid.selectionModel()->select(grid.model()->index(grid.currentRow(), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (currentRowChanged || currentRowClickedAgain)
        guarded([this] { grdFileListClick(); });
}

void TfrmMain::grdFileListClick()
{
    // With no file listed the title row is the current row.
    const int current = grdFileList->currentRow();
    const int row = (grid_.fileCount() > 0 && current >= 0) ? current + 1 : 0;
    Memo1->clear();
    const FileSelection selection = SelectFirmwareFile(state_, grid_.rows[static_cast<std::size_t>(row)].name);
    for (const std::string& line : selection.memoLines)
        Memo1->appendPlainText(FromBytes(line));
    if (selection.disableWrite)
        btnWRITE->setEnabled(false);
    if (!selection.error.empty())
        throw std::runtime_error(selection.error);
}

void TfrmMain::btnBrowseClick()
{
    const QString start = FromBytes(state_.CurrentDir);
    const QString chosen = options_.chooseDirectory
                               ? options_.chooseDirectory(this, start)
                               : QFileDialog::getExistingDirectory(this, "Select Directory", start,
                                                                   QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty() || !QDir::setCurrent(chosen))
        return;  // cancelled, or the folder cannot be made current: nothing changes
    state_.CurrentDir = QDir::toNativeSeparators(chosen).toLocal8Bit().toStdString();
    setStatusDirectory(state_.CurrentDir);
    btnReloadClick();
}

// The write from the window: WriteFirmware with this window as its face.
// It returns when the write has ended; meanwhile its waits dispatch events.
void TfrmMain::btnWRITEClick()
{
    BootLink link(state_, host_, SystemPortFactory());  // its idle poll as KTRB583_POLL says (waiting for input by default)
    link.SetTrace(options_.lineTrace);
    WindowWriteUi ui(*this);
    try {
        WriteFirmware(link, ui);
    } catch (...) {
        // Whatever escapes still leaves the window usable and the port free.
        link.CloseBootLink();
        ui.DestroyProgressWindow();
        ui.HideProgressBar();
        SetLamp(LampReady);
        SetMainWindowEnabled(true);
        throw;
    }
}

// The port configuration dialog; a new port is stored and shown in Label3.
void TfrmMain::btnConfigClick()
{
    TfrmConfig dialog(*this, state_);
    dialog.SelectedPortNo = state_.ComPortNo;
    if (dialog.exec() == QDialog::Accepted && ApplyChosenPort(state_, dialog.SelectedPortNo))
        Label3->setText(FromBytes(PortLabelText(state_.ComPortNo)));
}

void TfrmMain::btnCloseClick()
{
    frmMain->close();
}

void TfrmMain::TimerComTimer()
{
    ktrb::TimerComTimer(state_, host_);
}

void TfrmMain::SetInstruction(const std::string& text)
{
    instruction_ = text;
    QString shown = FromBytes(text);
    shown.replace("\r\n", "\n");
    Label1->setText(shown);
}

void TfrmMain::grdFileListMouseMove() { SetInstruction(kHintFileList); }
void TfrmMain::btnConfigMouseMove() { SetInstruction(kHintConfig); }
void TfrmMain::btnWRITEMouseMove() { SetInstruction(kHintWrite); }
void TfrmMain::btnCloseMouseMove() { SetInstruction(kHintClose); }
void TfrmMain::Panel1MouseMove() { SetInstruction(""); }

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Before the grid sees the press: a click on the row that is current already selects it again.
    if (watched == grdFileList->viewport() && event->type() == QEvent::MouseButtonPress)
        rowAtPress_ = grdFileList->currentRow();
    if (event->type() != QEvent::MouseMove || !MainWindowEnabled())
        return QWidget::eventFilter(watched, event);

    auto* widget = static_cast<QWidget*>(watched);
    if (watched != Panel1.get() && !widget->isEnabled()) {
        // A disabled control has no hint: the move goes to the background
        // (Qt's disabled buttons would swallow it).
        Panel1MouseMove();
        return true;
    }
    if (watched == Panel1.get()) {
        // The background, or a disabled control that passed the move on.
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QWidget* control = Panel1->childAt(pos);
        while (control != nullptr && control->parentWidget() != Panel1.get())
            control = control->parentWidget();
        if (control == nullptr || !control->isEnabled())
            Panel1MouseMove();
    } else if (watched == btnConfig.get()) {
        btnConfigMouseMove();
    } else if (watched == btnWRITE.get()) {
        btnWRITEMouseMove();
    } else if (watched == btnClose.get()) {
        btnCloseMouseMove();
    } else if (grdFileList->isAncestorOf(widget) || watched == grdFileList.get()) {
        grdFileListMouseMove();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::SetMainWindowEnabled(bool enabled)
{
    Panel1->setEnabled(enabled);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (MainWindowEnabled())
        QWidget::closeEvent(event);
    else
        event->ignore();  // a write is running
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        bringModalForward();
    return QWidget::event(event);
}

// While a dialog or the progress window holds the main window disabled,
// activating the main window brings that window forward instead.
void TfrmMain::bringModalForward()
{
    QWidget* target = QApplication::activeModalWidget();
    if (target == nullptr && !MainWindowEnabled()) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != this && window->isVisible() && window->isEnabled()) {
                target = window;
                break;
            }
    }
    if (target != nullptr && target != this) {
        target->raise();
        target->activateWindow();
    }
}

void TfrmMain::setStatusDirectory(const std::string& dir)
{
    StatusPanel0->setText(FromBytes(dir));
}

void TfrmMain::centreOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TfrmMain::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    }
}

}  // namespace ktrb
