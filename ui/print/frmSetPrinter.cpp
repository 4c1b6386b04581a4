/*
 * Lets the user pick a printer in a modal dialog and leaves the answer as a list index in a
 * static, which outlives the dialog. The constructor fills the list and preselects the current
 * printer; OK stores the selected row, while every way of cancelling stores -1. Callers run
 * ShowModal first and read SelNo afterwards.
 */
#include "frmSetPrinter.h"

#include "Dialogs.h"
#include "Printers.h"
#include "ResText.h"
#include "SettingsFontUi.h"
#include "Twips.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int32_t frmSetPrinter::s_selNo = 0;

frmSetPrinter::frmSetPrinter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetPrinter"));
    setWindowTitle(LoadResText(22900));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);

    lblTitle = new QLabel(LoadResText(22901), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    cmbList = new QComboBox(this);
    cmbList->setObjectName(QStringLiteral("cmbList"));
    cmdOk = new QPushButton(LoadResText(7010), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCan = new QPushButton(LoadResText(7011), this);
    cmdCan->setObjectName(QStringLiteral("cmdCan"));

    for (QWidget* w : {static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(cmbList),
                       static_cast<QWidget*>(cmdOk), static_cast<QWidget*>(cmdCan)})
        w->setFont(SettingsFontAsQFont(w->font()));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCan);
    auto* box = new QVBoxLayout(this);
    box->addWidget(lblTitle);
    box->addWidget(cmbList);
    box->addLayout(buttons);
    cmbList->setMinimumWidth(TwipsToPixelsX(4000));

    const QString current = CurrentPrinterName();
    // Rows are added in PrinterList order, unsorted, so a row number can serve as an index into
    // that list.
    for (const PrinterEntry& p : PrinterList())
        cmbList->addItem(p.DeviceName);
    // With no current printer nothing is selected, and OK then stores -1, the same as a cancel.
    cmbList->setCurrentIndex(current.isEmpty() ? -1 : LastPrinterNamed(current));

    connect(cmdOk, &QPushButton::clicked, this, &frmSetPrinter::cmdOk_Click);
    connect(cmdCan, &QPushButton::clicked, this, &frmSetPrinter::cmdCan_Click);
}

void frmSetPrinter::ShowModal(QWidget* parent)
{
    frmSetPrinter dlg(parent);
    // The choice is dropped only if neither the returned code nor the dialog's own result is
    // Accepted.
    if (AppDialogs().ExecModal(&dlg) != QDialog::Accepted && dlg.result() != QDialog::Accepted)
        s_selNo = -1;
}

void frmSetPrinter::cmdOk_Click()
{
    s_selNo = cmbList->currentIndex();
    accept();
}

void frmSetPrinter::cmdCan_Click()
{
    reject();
}

void frmSetPrinter::reject()
{
    // Cancel comes through here too, since cmdCan_Click calls reject().
    s_selNo = -1;
    QDialog::reject();
}
