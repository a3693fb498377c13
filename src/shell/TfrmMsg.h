#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "state/ProgramState.h"

namespace ktrb {

// The progress window of one write attempt: "Now writing..." and a Cancel
// button that asks the running write to stop. It has no close box and stays
// on top; it is not modal, so the write's event dispatch serves its button.
class TfrmMsg : public QWidget {
    Q_OBJECT

public:
    // owner: the main window, which the window sits over (left + 150, top + 150).
    TfrmMsg(QWidget& owner, ProgramState& state);
    ~TfrmMsg() override;

    void FormCreate();
    void btnWCancelClick();

    std::unique_ptr<QLabel> Label1;
    std::unique_ptr<QPushButton> btnWCancel;

    static constexpr int kClientWidth = 186;
    static constexpr int kClientHeight = 104;
    static constexpr int kOffsetX = 150;  // from the main window's left edge
    static constexpr int kOffsetY = 150;  // from the main window's top edge

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget& owner_;
    ProgramState& state_;
};

// The progress window of the running attempt, or nullptr.
extern TfrmMsg* frmMsg;

}  // namespace ktrb
