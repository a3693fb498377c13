#include "shell/qt/TfrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <memory>

#include "app/Layout.h"
#include "shell/qt/Fonts.h"
#include "shell/qt/LocaleDates.h"
#include "shell/qt/Pictures.h"
#include "shell/qt/TfrmConfig.h"
#include "shell/qt/TfrmMsg.h"
#include "shell/qt/U_Message.h"

namespace ktrb {

TfrmMain* frmMain = nullptr;

namespace {

using L = MainWindowLayout;

QRect Rect(const Place& place) { return {place.x, place.y, place.width, place.height}; }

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
        if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
        return QTableWidget::moveCursor(action, modifiers);
    }
};

QString FromBytes(const std::string& text) { return QString::fromLocal8Bit(text); }

std::string ToBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

std::vector<std::string> ToBytes(const QStringList& texts)
{
    std::vector<std::string> bytes;
    for (const QString& text : texts) bytes.push_back(ToBytes(text));
    return bytes;
}

MainPresenterOptions PresenterOptions(const MainWindowOptions& options)
{
    MainPresenterOptions presenter;
    presenter.versionSource = options.versionSource;
    presenter.dateFormat = options.dateFormat ? *options.dateFormat : LocaleDateTextFormat();
    presenter.probePort = options.probePort;
    presenter.listPorts = options.listPorts;
    presenter.lineTrace = options.lineTrace;
    return presenter;
}

// Separate blocks of the bar colour on a white trough, as a non-smooth
// Windows progress bar draws them.
// A label's text in its design font, made smaller where the face is wider
// than the layout's and the text would not fit.
void SetFittingText(QLabel& label, const QFont& design, const QString& text)
{
    label.setFont(FontFitting(design, text, label.contentsRect().width()));
    label.setText(text);
}

QString SegmentedBarStyle()
{
    return QString("QProgressBar { border: 1px solid #a0a0a0; background: #ffffff; padding: 1px; }"
                   "QProgressBar::chunk { background-color: rgb(%1, %2, %3); width: 8px; margin-right: 2px; }")
        .arg(kProgressBarColour.red)
        .arg(kProgressBarColour.green)
        .arg(kProgressBarColour.blue);
}

}  // namespace

TfrmMain::TfrmMain(QStringList arguments, MainWindowOptions options)
    : options_(std::move(options)),
      boxes_([this] { return isVisible() ? this : nullptr; }),
      presenter_(state_, host_, *this, *this, boxes_, ToBytes(arguments), PresenterOptions(options_))
{
    frmMain = this;
    BuildControls();
    connect(TimerCom, &QTimer::timeout, this, [this] { Run(&MainPresenter::TimerComTimer); });
    presenter_.WindowCreated();
    // An error that escapes FormCreate is shown, and the window opens as far as it got.
    Run(&MainPresenter::FormCreate);
}

TfrmMain::~TfrmMain()
{
    // The controls go after this window's members, when QWidget deletes its
    // children: nothing they signal on their way out may reach the presenter.
    for (QObject* control : findChildren<QObject*>()) control->disconnect(this);
    if (frmMain == this) frmMain = nullptr;
}

// The window as designed, before FormCreate: the state it keeps when FormCreate fails.
void TfrmMain::BuildControls()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(L::kClientWidth, L::kClientHeight);
    setFont(ArialFont(L::kFontPixels));
    setWindowTitle("KTRB583 for QV-614");

    Panel1 = new QFrame(this);
    Panel1->setGeometry(Rect(L::kPanel1));
    Panel1->setMouseTracking(true);

    grdFileList = new FileListGrid(0, 3, Panel1);
    grdFileList->setGeometry(Rect(L::kFileList));
    grdFileList->setHorizontalHeaderLabels({"", "", ""});
    grdFileList->verticalHeader()->hide();
    grdFileList->verticalHeader()->setMinimumSectionSize(L::kFileListRowHeight);
    grdFileList->verticalHeader()->setDefaultSectionSize(L::kFileListRowHeight);
    grdFileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = grdFileList->horizontalHeader();
    header->setFixedHeight(L::kFileListRowHeight + 1);
    header->setMinimumSectionSize(8);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < 3; ++column) grdFileList->setColumnWidth(column, L::kFileListColumnWidths[column]);
    grdFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFileList->setTabKeyNavigation(false);
    grdFileList->setWordWrap(false);
    grdFileList->setShowGrid(true);
    grdFileList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(grdFileList, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { FileListRowEvent(row != previousRow, false); });
    connect(grdFileList, &QTableWidget::cellClicked, this,
            [this](int row, int) { FileListRowEvent(false, row == rowAtPress_); });
    connect(grdFileList, &QTableWidget::itemSelectionChanged, this, [this] { FileListRowEvent(false, false); });

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setGeometry(Rect(L::kMemo));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    QFont courier = PixelFont({"Courier New", "Liberation Mono", "Cousine", "DejaVu Sans Mono"}, QFont::TypeWriter,
                              L::kMemoFontPixels);
    courier.setFixedPitch(true);
    Memo1->setFont(courier);
    // Display only, yet readable: a darker grey than Qt's disabled text.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x50, 0x50, 0x50));
    Memo1->setPalette(memoPalette);

    // Each button's click goes to the presenter's handler of the same name.
    const auto makeButton = [this](const char* caption, const Place& place, void (MainPresenter::*handler)()) {
        auto* button = new QPushButton(caption, Panel1);
        button->setGeometry(Rect(place));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, handler] { Run(handler); });
        return button;
    };
    btnReload = makeButton("&Reload", L::kReload, &MainPresenter::btnReloadClick);
    btnBrowse = makeButton("&Browse", L::kBrowse, &MainPresenter::btnBrowseClick);
    btnConfig = makeButton("&Configure", L::kConfig, &MainPresenter::btnConfigClick);
    btnWRITE = makeButton("&WRITE", L::kWrite, &MainPresenter::btnWRITEClick);
    btnClose = makeButton("Cl&ose", L::kClose, &MainPresenter::btnCloseClick);
    btnWRITE->setEnabled(false);

    Label3 = new QLabel(Panel1);
    Label3->setGeometry(Rect(L::kLabel3));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label3Font_ = ArialFont(L::kLabelFontPixels, true);
    SetFittingText(*Label3, label3Font_, "COM Port:COM1");

    Label2 = new QLabel(Panel1);
    Label2->setGeometry(Rect(L::kLabel2));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label2Font_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    label2Font_.setPixelSize(L::kLabelFontPixels);
    label2Font_.setBold(true);
    SetFittingText(*Label2, label2Font_, "KTRB583 x.xx");

    Image1 = new PictureLabel(Panel1);
    Image1->setGeometry(Rect(L::kImage1));
    Image1->setPixmap(LogoPicture());

    Panel7 = new QFrame(Panel1);
    Panel7->setGeometry(Rect(L::kPanel7));
    Panel7->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel7->setLineWidth(1);
    Panel7->setMidLineWidth(1);

    Label1 = new QLabel(Panel7);
    Label1->setGeometry(Panel7->contentsRect().adjusted(2, 2, -2, -2));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    label1Font_ = TahomaFont(L::kInstructionFontPixels);
    Label1->setFont(label1Font_);

    ProgressBar = new QProgressBar(Panel7);
    ProgressBar->setGeometry(Rect(L::kProgressBar));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->hide();

    // While a write holds the window disabled, its texts stay as they are
    // (the sums must be read then); only the controls grey out.
    for (QLabel* text : {Label1, Label2, Label3}) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         palette.color(QPalette::Active, QPalette::WindowText));
        text->setPalette(palette);
    }

    StatusBar1 = new QFrame(Panel1);
    StatusBar1->setGeometry(Rect(L::kStatusBar));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setGeometry(2, 2, L::kStatusPanel0Width, L::kStatusBar.height - 4);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel0->setIndent(3);
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusPanel1 = new QFrame(StatusBar1);
    StatusPanel1->setGeometry(L::kStatusPanel0Width + 4, 2, L::kStatusBar.width - L::kStatusPanel0Width - 5,
                              L::kStatusBar.height - 4);
    StatusPanel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const auto makeLamp = [this](const QColor& colour, bool shown) {
        auto* lamp = new PictureLabel(StatusBar1);
        lamp->setGeometry(Rect(L::kLamp));
        lamp->setPixmap(LampPicture(colour));
        lamp->setVisible(shown);
        return lamp;
    };
    imgGreen = makeLamp(kLampGreen, true);
    imgRed = makeLamp(kLampRed, false);
    imgYellow = makeLamp(kLampYellow, false);

    setTabOrder(grdFileList, btnWRITE);
    setTabOrder(btnWRITE, btnClose);
    setTabOrder(btnClose, btnReload);
    setTabOrder(btnReload, btnBrowse);
    setTabOrder(btnBrowse, btnConfig);
    grdFileList->setFocus();

    // Hints follow the pointer. A disabled control passes its moves on to
    // the background, as it does on Windows; labels and panels keep theirs.
    for (QWidget* watched :
         std::initializer_list<QWidget*>{Panel1, grdFileList, grdFileList->viewport(), header, header->viewport(),
                                         btnConfig, btnWRITE, btnClose, Memo1, Memo1->viewport()}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    CentreOnScreen();
}

void TfrmMain::Run(void (MainPresenter::*handler)())
{
    presenter_.Guarded([this, handler] { (presenter_.*handler)(); });
}

void TfrmMain::Hint(const QEvent& move, void (MainPresenter::*handler)())
{
    const QPoint at = static_cast<const QMouseEvent&>(move).globalPosition().toPoint();
    if (presenter_.PointerMoved({at.x(), at.y()})) Run(handler);
}

// Whatever moved the list's current row or highlight (mouse anywhere, any
// button, Ctrl, keys): the presenter keeps one row highlighted. A new
// current row, or a click on the row that already was current, is the
// list's click notification.
void TfrmMain::FileListRowEvent(bool currentRowChanged, bool currentRowClickedAgain)
{
    presenter_.KeepOneRowHighlighted();
    if (currentRowChanged || currentRowClickedAgain) Run(&MainPresenter::grdFileListClick);
}

void TfrmMain::SetCaption(const std::string& text) { setWindowTitle(FromBytes(text)); }

void TfrmMain::SetVersionText(const std::string& text) { SetFittingText(*Label2, label2Font_, FromBytes(text)); }

void TfrmMain::SetPortText(const std::string& text) { SetFittingText(*Label3, label3Font_, FromBytes(text)); }

void TfrmMain::SetStatusDirectory(const std::string& dir) { StatusPanel0->setText(FromBytes(dir)); }

void TfrmMain::SetInstruction(const std::string& text)
{
    instruction_ = text;
    QString shown = FromBytes(text);
    shown.replace("\r\n", "\n");
    Label1->setFont(FontFittingBox(label1Font_, shown, Label1->contentsRect().size()));
    Label1->setText(shown);
}

void TfrmMain::SetMemoLines(const std::vector<std::string>& lines)
{
    Memo1->clear();
    for (const std::string& line : lines) Memo1->appendPlainText(FromBytes(line));
}

void TfrmMain::SetWriteEnabled(bool enabled) { btnWRITE->setEnabled(enabled); }

void TfrmMain::SetFileListTitles(const FileRow& titles)
{
    grdFileList->setHorizontalHeaderLabels({FromBytes(titles.name), FromBytes(titles.date), FromBytes(titles.unused)});
}

// The title row is the grid's header; the first file row becomes current.
void TfrmMain::ShowFileList(const FileGrid& grid)
{
    const QSignalBlocker blocker(grdFileList);
    grdFileList->clearContents();
    grdFileList->setRowCount(grid.FileCount());
    // Every text whole in its column: the cell's margins and its grid line aside.
    const int margins =
        2 * (grdFileList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdFileList) + 1) + 1;
    QFont font = grdFileList->font();
    for (int row = 1; row <= grid.FileCount(); ++row) {
        const FileRow& file = grid.rows[static_cast<std::size_t>(row)];
        int column = 0;
        for (const std::string* text : {&file.name, &file.date, &file.unused})
            font = FontFitting(font, FromBytes(*text), grdFileList->columnWidth(column++) - margins);
    }
    for (int row = 1; row <= grid.FileCount(); ++row) {
        const FileRow& file = grid.rows[static_cast<std::size_t>(row)];
        int column = 0;
        for (const std::string* text : {&file.name, &file.date, &file.unused}) {
            auto item = std::make_unique<QTableWidgetItem>(FromBytes(*text));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setFont(font);
            grdFileList->setItem(row - 1, column++, item.release());  // the grid owns its items
        }
    }
    if (grid.FileCount() > 0) grdFileList->setCurrentCell(0, 0);
}

int TfrmMain::CurrentFileRow() const { return grdFileList->currentRow(); }

void TfrmMain::SetCurrentFileRow(int row) { grdFileList->setCurrentCell(row, 0); }

std::vector<int> TfrmMain::HighlightedFileRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : grdFileList->selectionModel()->selectedRows()) rows.push_back(index.row());
    return rows;
}

void TfrmMain::HighlightFileRow(int row)
{
    grdFileList->selectionModel()->select(grdFileList->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmMain::ShowLamps(bool red, bool green, bool yellow)
{
    imgRed->setVisible(red);
    imgGreen->setVisible(green);
    imgYellow->setVisible(yellow);
}

// When the window takes input again (a write has ended), the pointer rests
// where it is: a move reported there is no move. A program asked to end
// closes now.
void TfrmMain::SetMainWindowEnabled(bool enabled)
{
    Panel1->setEnabled(enabled);
    if (enabled) {
        const QPoint pointer = QCursor::pos();
        presenter_.PointerRestsAt({pointer.x(), pointer.y()});
        if (endRequested_) QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmMain::EndRequested()
{
    endRequested_ = true;
    boxes_.AnswerByEscape();
    if (!MainWindowEnabled()) presenter_.btnWCancelClick();  // a write runs: Cancel
    CloseOpenDialogs();
    // Once the handler that runs now (a write, a dialog) has returned; a
    // write that is still ending closes the window when it enables it.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Each box as its Escape key answers it, any other dialog (the
// configuration dialog, the folder chooser) as by its Cancel.
void TfrmMain::CloseOpenDialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box != nullptr && box->escapeButton() != nullptr)
            box->escapeButton()->click();
        else
            dialog->reject();
    }
}

// The outer top-left corner, as the boxes and the progress window are placed.
ScreenPoint TfrmMain::WindowOrigin() const
{
    const QPoint origin = frameGeometry().topLeft();
    return {origin.x(), origin.y()};
}

void TfrmMain::ShowProgressBar()
{
    ProgressBar->setStyleSheet(SegmentedBarStyle());
    ProgressBar->setMinimum(0);
    ProgressBar->setValue(0);
    ProgressBar->show();
}

// Qt shows a range of 0 to 0 as a busy indicator; a file of one block
// keeps an empty bar instead.
void TfrmMain::SetProgressMaximum(std::int32_t lastBlock) { ProgressBar->setMaximum(std::max(lastBlock, 1)); }

void TfrmMain::SetProgressPosition(std::int32_t block) { ProgressBar->setValue(block); }

void TfrmMain::HideProgressBar() { ProgressBar->hide(); }

std::unique_ptr<ProgressView> TfrmMain::CreateProgressWindow() { return std::make_unique<TfrmMsg>(*this, presenter_); }

void TfrmMain::RunConfigDialog(ConfigPresenter& presenter)
{
    TfrmConfig dialog(*this, presenter);
    dialog.exec();
}

void TfrmMain::Close() { close(); }

std::string TfrmMain::ChooseFolder(const std::string& title, const std::string& startDir)
{
    const QString start = FromBytes(startDir);
    const QString chosen = options_.chooseDirectory ? options_.chooseDirectory(this, start)
                                                    : QFileDialog::getExistingDirectory(this, FromBytes(title), start,
                                                                                        QFileDialog::ShowDirsOnly);
    return ToBytes(chosen);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Before the grid sees the press: a click on the row that is current already selects it again.
    if (watched == grdFileList->viewport() && event->type() == QEvent::MouseButtonPress)
        rowAtPress_ = grdFileList->currentRow();
    if (event->type() != QEvent::MouseMove || !MainWindowEnabled()) return QWidget::eventFilter(watched, event);

    auto* widget = static_cast<QWidget*>(watched);
    if (watched != Panel1 && !widget->isEnabled()) {
        // A disabled control has no hint: the move goes to the background
        // (Qt's disabled buttons would swallow it).
        Hint(*event, &MainPresenter::Panel1MouseMove);
        return true;
    }
    if (watched == Panel1) {
        // The background, or a disabled control that passed the move on.
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QWidget* control = Panel1->childAt(pos);
        while (control != nullptr && control->parentWidget() != Panel1) control = control->parentWidget();
        if (control == nullptr || !control->isEnabled()) Hint(*event, &MainPresenter::Panel1MouseMove);
    } else if (watched == btnConfig) {
        Hint(*event, &MainPresenter::btnConfigMouseMove);
    } else if (watched == btnWRITE) {
        Hint(*event, &MainPresenter::btnWRITEMouseMove);
    } else if (watched == btnClose) {
        Hint(*event, &MainPresenter::btnCloseMouseMove);
    } else if (grdFileList->isAncestorOf(widget) || watched == grdFileList) {
        Hint(*event, &MainPresenter::grdFileListMouseMove);
    }
    return QWidget::eventFilter(watched, event);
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
    if (event->type() == QEvent::WindowActivate) BringModalForward();
    return QWidget::event(event);
}

// While a dialog or the progress window holds the main window disabled,
// activating the main window brings that window forward instead.
void TfrmMain::BringModalForward()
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

void TfrmMain::CentreOnScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

}  // namespace ktrb
