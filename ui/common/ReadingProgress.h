#pragma once
// While a view reads a long log (its passes over a trend data file): the
// window keeps handling its events (paints, timers) every few milliseconds,
// and once the reading has taken more than a moment a progress window says
// how far it has come. Clicks and keys wait until the reading ends. Nothing
// shows for a log read within the moment.
#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;
#include "frmUpload.h"

class ReadingProgress {
public:
    using Hook = std::function<void(int64_t done, int64_t total)>;
    // window: the one kept painted; slot: the progress hook of the log read,
    // set for as long as this lives (left alone when an outer reading has set it).
    ReadingProgress(QWidget* window, Hook& slot);
    ~ReadingProgress();
    ReadingProgress(const ReadingProgress&) = delete;
    ReadingProgress& operator=(const ReadingProgress&) = delete;

    // How far the reading has come (total 0: not known).
    void Step(int64_t done, int64_t total);
    // The progress window, once shown.
    frmUpload* Window() const { return m_progress; }

    // The moment after which progress shows (ms); tests set it.
    static void setMoment(int ms);
    static int Moment();

private:
    Hook* m_slot = nullptr;
    QPointer<QWidget> m_window;
    QPointer<frmUpload> m_progress;
    QElapsedTimer m_clock;
    qint64 m_pumped = 0;
};
