#include "ReadingProgress.h"

#include "ResText.h"
#include "frmUpload.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace {
int g_moment = 400;
// The window handles its events at least this often (ms).
constexpr qint64 kPumpEvery = 20;
} // namespace

void ReadingProgress::setMoment(int ms) { g_moment = ms; }
int ReadingProgress::Moment() { return g_moment; }

ReadingProgress::ReadingProgress(QWidget* window, Hook& slot)
    : m_window(window ? window->window() : nullptr)
{
    if (slot)
        return; // an outer reading reports already
    m_slot = &slot;
    slot = [this](int64_t done, int64_t total) { Step(done, total); };
    m_clock.start();
}

ReadingProgress::~ReadingProgress()
{
    if (m_slot)
        *m_slot = nullptr;
    delete m_progress.data();
}

void ReadingProgress::Step(int64_t done, int64_t total)
{
    const qint64 now = m_clock.elapsed();
    if (now - m_pumped < kPumpEvery && !(g_moment <= 0 && !m_progress))
        return;
    m_pumped = now;
    if (!m_progress && now >= g_moment) {
        m_progress = new frmUpload(nullptr, m_window);
        m_progress->setAttribute(Qt::WA_DeleteOnClose, false);
        m_progress->setWindowTitle(LoadResText(22860));
        m_progress->show();
    }
    if (m_progress) {
        const int percent = total > 0 ? static_cast<int>(std::min<int64_t>(100, done * 100 / total)) : -1;
        m_progress->lblUpload->setText(
            percent < 0 ? LoadResText(22860) : LoadResText(22861, QString::number(percent)));
    }
    // A click or key meanwhile waits until the reading ends: nothing starts
    // inside it (and the panel's controls keep their state, which its steps read).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
