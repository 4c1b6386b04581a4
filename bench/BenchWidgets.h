#pragma once
// What the benchmarks of user waits share: a click as the mouse gives it and
// the wait until a widget has painted what it shows.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

// Counts the paint events a widget has been sent.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int Count() const { return m_count; }

    // Handles events until the widget has painted again after `seen` paints;
    // false when it has not within ms.
    bool WaitPaintedAfter(int seen, int ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        // a paint is counted before it is handled: the event round that
        // counted it has finished it. One round at a time, so the wait ends
        // with the round that painted, not up to 5 ms of rounds after it.
        while (m_count <= seen) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return true;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    int m_count = 0;
};

// A left click (press and release) at pos of widget.
inline void ClickAt(QWidget* widget, const QPoint& pos)
{
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Seconds from a left click at pos of widget until `painted` has counted one
// paint more; -1 when none came.
inline double ClickToPainted(QWidget* widget, const QPoint& pos, const PaintCounter& painted)
{
    const int seen = painted.Count();
    QElapsedTimer clock;
    clock.start();
    ClickAt(widget, pos);
    if (!painted.WaitPaintedAfter(seen))
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

// Handles what is pending (layouts, paints) for about ms.
inline void Settle(int ms = 50)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
