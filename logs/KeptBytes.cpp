#include "KeptBytes.h"

#include "FileNames.h"
#include "Globals.h"
#include "SafeSave.h"
#include "modBinaryDump.h"

#include <QDir>

namespace {

const MemoryArea* AreaHolding(qint64 address)
{
    for (const MemoryArea& a : MemoryAreas())
        if (a.Holds(address))
            return &a;
    return nullptr;
}

} // namespace

QByteArray UnstoredBytesOf(const DumpImage& image, const UnreadRecord& r)
{
    const MemoryArea* area = AreaHolding(r.address);
    if (!area)
        return {};
    bool number = false;
    const qint64 detail = r.detail.toLongLong(&number);
    qint64 length = 0;
    if (r.reason == UnreadReason::UnreadPages && number)
        length = detail * area->unit;
    else if ((r.reason == UnreadReason::UnreadBytes || FullRingReason(r.reason)) && number)
        length = detail;
    else
        length = area->unit - (r.address - area->first) % area->unit;
    length = qBound<qint64>(0, length, area->Size());
    // a stretch of a ring goes on from the area's start
    QByteArray out;
    out.reserve(length);
    const QByteArray& bytes = image.Bytes();
    qint64 at = r.address;
    while (out.size() < length) {
        const qint64 piece = qMin(length - out.size(), area->last + 1 - at);
        if (at < 0 || at + piece > bytes.size())
            return {};
        out.append(bytes.constData() + at, piece);
        at = area->first;
    }
    return out;
}

QString KeptBytesFolder(const QString& serial)
{
    return DataFolder + QStringLiteral("/Kept/") + CleanFileName(serial.trimmed());
}

bool KeepUnstoredBytes(const QString& serial, const QDateTime& when, qint64 address, const QByteArray& bytes,
    const QString& logName, QString& path, QString& error)
{
    const QString folder = KeptBytesFolder(serial);
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    path = folder + QLatin1Char('/') + when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral("-0x")
        + QStringLiteral("%1").arg(address, 5, 16, QLatin1Char('0')).toUpper()
        + (logName.trimmed().isEmpty() ? QString() : QLatin1Char('-') + CleanFileName(logName.trimmed()))
        + QStringLiteral(".bin");
    return ReplaceFileAside(path, bytes, &error);
}

QString KeptCopyOfLog(const QString& serial, const QString& names)
{
    const QString folder = KeptBytesFolder(serial);
    const QString own = CleanFileName(names.trimmed());
    const QString tail = QLatin1Char('-') + own + QStringLiteral(".bin");
    QStringList found;
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (f.endsWith(tail) && !own.isEmpty())
            found << f;
    return found.isEmpty() ? QString() : folder + QLatin1Char('/') + found.last();
}
