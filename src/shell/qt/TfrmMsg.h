#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/Views.h"

namespace ktrb {

class MainPresenter;

// The progress window of one write attempt: "Now writing..." and a Cancel
// button that asks the running write to stop. It has no close box and stays
// on top; it is not modal, so the write's event dispatch serves its button.
class TfrmMsg : public QWidget, public ProgressView {
    Q_OBJECT

public:
    // owner: the main window; presenter: the main window's, which the Cancel goes to.
    TfrmMsg(QWidget& owner, MainPresenter& presenter);
    ~TfrmMsg() override;

    void SetCaption(const std::string& text) override;
    void MoveTo(ScreenPoint at) override;
    void Show() override;
    void Hide() override;

    // Controls, owned by the window.
    QLabel* Label1 = nullptr;
    QPushButton* btnWCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MainPresenter& presenter_;
};

// The progress window of the running attempt, or nullptr.
extern TfrmMsg* frmMsg;

}  // namespace ktrb
