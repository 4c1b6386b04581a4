#pragma once
// The printer chooser: a drop-down list of the installed printers, OK and
// Cancel. SelNo keeps the last choice for the run (0 before the first one).
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

class frmSetPrinter : public QDialog {
    Q_OBJECT
public:
    explicit frmSetPrinter(QWidget* parent = nullptr);

    // Shows the chooser modally through the dialogs interface.
    static void ShowModal(QWidget* parent = nullptr);
    // Index of the chosen printer in the printer list, -1 for none.
    static int32_t SelNo() { return s_selNo; }
    static void ResetSelNo() { s_selNo = 0; }

    void cmdOk_Click();
    void cmdCan_Click();

    QLabel* lblTitle = nullptr;
    QComboBox* cmbList = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCan = nullptr;

protected:
    // Esc and the close box both cancel: closing must never print on an
    // earlier choice.
    void reject() override;

private:
    static int32_t s_selNo;
};
