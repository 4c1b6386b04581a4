#include "clsHistorys.h"

#include "BinaryLogHeader.h"
#include "LogHeadRow.h"
#include "SerialLog.h"
#include "modBinaryDump.h"

namespace {

bool isHistoryMarker(const QByteArray& page, int at)
{
    return at + 1 < page.size() && static_cast<quint8>(page[at]) == 0xEE
        && static_cast<quint8>(page[at + 1]) == 0xEE;
}

} // namespace

bool clsHistorys::DecodePage(clsHistory& record, const QByteArray& page, int* reason)
{
    if (reason)
        *reason = UnreadReason::PastPage;
    int16_t pos = 0;
    if (!LogHeaderReadable(page, 0, MemoryAreaKind::History) || !record.SetHeader(page, pos)) {
        if (reason)
            *reason = UnreadReason::Header;
        return false;
    }
    pos = static_cast<int16_t>(pos + 2);
    for (;;) {
        if (pos < 0 || pos + 1 >= page.size())
            return false; // the records run to the end of the page without FF
        if (isHistoryMarker(page, pos)) {
            pos = static_cast<int16_t>(pos + 2);
            if (pos >= page.size())
                return false;
        }
        if (static_cast<quint8>(page[pos]) == 0xFF) {
            // the end of the records only when nothing was written after it
            if (DumpBytesErased(page, pos, page.size() - pos))
                return true;
            if (reason)
                *reason = UnreadReason::ErasedRecord;
            return false;
        }
        if (!record.SetData(page, pos))
            return false;
    }
}

bool clsHistorys::WalkImage(const DumpImage& image)
{
    const bool walked = ForEachDumpPage(image, MemoryAreaOf(MemoryAreaKind::History), [&](qint64 a, const QByteArray& page) {
        if (!isHistoryMarker(page, 0)) {
            noteUnusedBlock(a, page);
            return true;
        }
        clsHistory* record = RecordOf(LogKey(a));
        if (!record)
            return false;
        int reason = 0;
        if (!DecodePage(*record, page, &reason)) {
            // The entries decoded before the fault are kept and stored; the
            // record is marked in error for the rest of the page, which is
            // named as unread.
            record->setError(true);
            record->setPageFault(true);
            const QString address = QStringLiteral("%1").arg(a, 5, 16, QLatin1Char('0')).toUpper();
            WriteTimedLogLine(
                QStringLiteral("<<< history page %1 cut: %2 entries kept >>>").arg(address).arg(record->Dcount()));
            noteUnread(a, reason);
        }
        for (const clsHistory::PassedOver& r : record->RecordsPassedOver())
            noteUnread(a + r.offset, r.reason, QString::number(r.gas + 1));
        return true;
    });
    SameRowCount seen;
    for (clsHistory* record : *this)
        record->NumberTwins(seen);
    return walked;
}
