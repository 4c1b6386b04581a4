#include "EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

void PumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void PumpWhile(const std::function<bool()>& cond, const std::function<void()>& onPump)
{
    while (cond()) {
        if (onPump)
            onPump();
        if (!cond())
            break;
        PumpEvents();
    }
}
