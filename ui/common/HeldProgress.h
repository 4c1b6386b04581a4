#pragma once
// While a long write runs (an export's text, a printout): the busy state it
// names, the hourglass, the window's input held (a click or key there starts
// nothing, and its controls stay as they are) and the progress window with
// Cancel. All of them come back however the write ends.
#include "frmUpload.h"

#include <QPointer>
#include <QString>

#include <memory>

class BusyStateScope;
class QWidget;

class HeldProgress {
public:
    // parent: a widget of the window whose input is held (may be null).
    HeldProgress(QWidget* parent, int busyState);
    ~HeldProgress();
    HeldProgress(const HeldProgress&) = delete;
    HeldProgress& operator=(const HeldProgress&) = delete;

    // Shows text (unless Cancel was pressed: the window then says so),
    // offers Cancel and handles the events meanwhile; false once Cancel was
    // pressed.
    bool Step(const QString& text);
    bool Cancelled() const;
    frmUpload* Window() const { return m_progress; }

private:
    class InputBlock;
    std::unique_ptr<BusyStateScope> m_busy;
    std::unique_ptr<InputBlock> m_block;
    QPointer<frmUpload> m_progress;
    QString m_shown;
};
