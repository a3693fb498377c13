#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/ProgramState.h"

namespace ktrb {

// Fills a list with the machine's port entries ("COM3", "COM33   <cable>").
using PortLister = std::function<void(std::vector<std::string>& list)>;

// The port configuration dialog: the machine's COM ports in a pick-only
// list, the current port preselected. The caller puts the current port in
// SelectedPortNo and, after OK, reads the chosen one from it.
class TfrmConfig : public QDialog {
    Q_OBJECT

public:
    // owner: the main window, over which the dialog is centred. listPorts:
    // ListComPorts when left empty.
    TfrmConfig(QWidget& owner, const ProgramState& state, PortLister listPorts = {});
    ~TfrmConfig() override;

    void FormCreate();
    void btnOkClick();
    void btnCancelClick();

    std::int32_t SelectedPortNo = 0;

    std::unique_ptr<QFrame> Panel1;
    std::unique_ptr<QLabel> Panel2;  // a panel used as the list's label
    std::unique_ptr<QComboBox> cmbCom;
    std::unique_ptr<QPushButton> btnOk;
    std::unique_ptr<QPushButton> btnCancel;

    static constexpr int kClientWidth = 311;
    static constexpr int kClientHeight = 139;
    static constexpr const char* kTextSettingError = "COM port Setting Error";

protected:
    // Sees every key before the focused control does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormKeyDown(QKeyEvent& key);
    void centreOverOwner();

    QWidget& owner_;
    const ProgramState& state_;
    PortLister listPorts_;
};

}  // namespace ktrb
