#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/ConfigPresenter.h"

namespace ktrb {

// The port configuration dialog: the machine's COM ports in a pick-only
// list, with Ok and Cancel. Its presenter fills the list, preselects the
// current port and decides what the buttons and keys do.
class TfrmConfig : public QDialog, public ConfigView {
    Q_OBJECT

public:
    // owner: the main window, over which the dialog is centred. The dialog's
    // creation runs the presenter's FormCreate.
    TfrmConfig(QWidget& owner, ConfigPresenter& presenter);
    ~TfrmConfig() override;

    void SetPortEntries(const std::vector<std::string>& entries) override;
    void SelectPortEntry(int index) override;
    int SelectedPortEntry() const override;
    bool PortListEnabled() const override;
    void FocusPortList() override;
    void CloseDialog(bool ok) override;

    // Controls, owned by the dialog.
    QFrame* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;  // a panel used as the list's label
    QComboBox* cmbCom = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // Sees every key before the focused control does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreOverOwner();

    QWidget& owner_;
    ConfigPresenter& presenter_;
};

}  // namespace ktrb
