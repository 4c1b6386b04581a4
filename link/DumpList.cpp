// The memory dump list: the instrument's memory listed as text, 16 bytes a
// line and 16 lines a block, into a file for people (DumpEF.dat).
#include "uclZdif.h"

#include "ResText.h"
#include "SafeSave.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace {

const char* const kCompanyLine = "ZD-4400 Manager";

void WriteLine(QFileDevice* f, const QString& text)
{
    f->write((text + QStringLiteral("\r\n")).toUtf8());
}

} // namespace

bool uclZdif::GetRomDump2(const QString& path)
{
    const QDateTime start = QDateTime::currentDateTime();
    AddLog(LoadResText(5569, start));

    // Written aside and renamed at the end: a list that cannot be written
    // whole (a full disk) leaves the old one as it was.
    QSaveFile file(path);
    const bool open = file.open(QIODevice::WriteOnly);
    if (open) {
        DumpListFile = &file;
        WriteLine(&file, QStringLiteral(";\tZD-4400 Data Logger Program"));
        WriteLine(&file, ";\tFlush ROM Dump (EF) List " + ResTextArg(start));
        WriteLine(&file, QStringLiteral(";\t") + QLatin1String(kCompanyLine));
        WriteLine(&file, QString());
    }
    DumpLineCount = 0;
    for (int i = 0; i < 16; ++i) {
        DumpAddresses[i] = 0;
        DumpLines[i].clear();
    }
    setCancel(false);
    RunExchange(QStringLiteral("EF,R,"), LinkDumpListRunning);

    if (DumpLineCount != 0) {
        // The last, partial block: erased lines at the addresses that follow.
        for (int i = DumpLineCount; i < 16; ++i) {
            DumpLines[i] = QString(32, QLatin1Char('F'));
            DumpAddresses[i] = i > 0 ? DumpAddresses[i - 1] + 16 : 0;
        }
        PrintDumpBlock();
    }
    bool written = open;
    if (open) {
        WriteLine(&file, QString());
        WriteLine(&file, ";\tTotal Download Time = " + ElapsedSince(start));
        QString error;
        written = CommitSaveFile(file, &error);
        if (!written)
            AddLog(LoadResText(5716, QDir::toNativeSeparators(path), error));
    } else {
        AddLog(LoadResText(5716, QDir::toNativeSeparators(path), file.errorString()));
    }
    DumpListFile = nullptr;

    if (Status() == LinkCompleted && written)
        return true;
    setStatus(LinkReady);
    return false;
}
