/*
 * Brackets a long write with one object's lifetime: the constructor sets the busy state, the wait
 * cursor, an application-wide event filter and the progress window, and the destructor takes them
 * down. Between pieces of work the writer calls Step, which updates the text, runs pending events
 * so that Cancel can arrive, and tells the writer whether to go on.
 */
#include "HeldProgress.h"

#include "BusyState.h"
#include "frmUpload.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// Input to a window, dropped while the write runs: a click or a key there
// must not start anything, and the window keeps its controls as they are
// (greyed, they would say that they cannot be used after the write either).
class HeldProgress::InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~InputBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the whole application's events, so widgets of other windows, the
        // progress window's Cancel among them, must pass.
        if (!m_window || !widget || widget->window() != m_window)
            return false;
        // A close event starts out accepted, so swallowing it is not enough: only ignoring it
        // makes Qt refuse the close.
        e->ignore();
        return true;
    }

private:
    QPointer<QWidget> m_window;
};

HeldProgress::HeldProgress(QWidget* parent, int busyState)
{
    QWidget* window = parent ? parent->window() : nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = std::make_unique<BusyStateScope>(busyState);
    if (window)
        m_block = std::make_unique<InputBlock>(window);
    m_progress = new frmUpload(nullptr, window);
    // Closing must not delete the window, since Cancelled still reads its state afterwards.
    m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_progress->show();
}

HeldProgress::~HeldProgress()
{
    delete m_progress.data();
    m_busy.reset();
    m_block.reset();
    QApplication::restoreOverrideCursor();
}

bool HeldProgress::Step(const QString& text)
{
    if (m_progress) {
        if (!m_progress->cmdUpload->isVisible())
            m_progress->OfferCancel();
        // After Cancel the label is left alone, and an unchanged text is not set again.
        if (text != m_shown && !m_progress->Canceled()) {
            m_shown = text;
            m_progress->lblUpload->setText(text);
        }
    }
    QCoreApplication::processEvents();
    return !Cancelled();
}

bool HeldProgress::Cancelled() const { return m_progress && m_progress->Canceled(); }
