#pragma once
// The calibration and bump-test histories of a memory image: one record per
// page of the history area that begins EE EE, one entry per page.
#include "LogCollection.h"
#include "clsHistory.h"

class clsHistorys : public LogCollection<clsHistory> {
public:
    // Walks the 256 pages from 0x70000. A page that cannot be read to its end
    // marks its record in error (it is not stored) and the walk goes on; the
    // result is then False. False at once for a missing or short image.
    bool ReadBinaryLog(const QString& path) override;

    // Decodes one page into record: header, two unread bytes, records up to FF.
    static bool DecodePage(clsHistory& record, const QByteArray& page);
    // One history line (3-14 date and time, 15-19 before, 20-24 after, 25-34
    // gas name) for gas gasNo, into the record "01 L" (made when the
    // collection is empty). False for a line of 20 characters or fewer, or
    // when the collection holds records but none under "01 L".
    bool SetDatas(int16_t gasNo, const QString& line, bool testFlag);
};
