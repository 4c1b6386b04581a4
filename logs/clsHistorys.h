#pragma once
// The calibration and bump-test histories of a memory image: one record per
// page of the history area that begins EE EE, one entry per page.
#include "LogCollection.h"
#include "clsHistory.h"

class clsHistorys : public LogCollection<clsHistory> {
public:

    // Decodes one page into record: header, two unread bytes, records up to FF.
    // reason, when the page does not decode whole: an UnreadReason.
    static bool DecodePage(clsHistory& record, const QByteArray& page, int* reason = nullptr);
    // One history line (3-14 date and time, 15-19 before, 20-24 after, 25-34
    // gas name) for gas gasNo, into the record "01 L" (made when the
    // collection is empty). False for a line of 20 characters or fewer, or
    // when the collection holds records but none under "01 L".
    bool SetDatas(int16_t gasNo, const QString& line, bool testFlag);

protected:
    // Walks the pages of its area. A page that cannot be read to its end
    // marks its record in error, keeps the entries decoded before the fault,
    // is noted as unread, and the walk goes on. False for a missing or short
    // image or a page the transfer did not fetch.
    bool WalkImage(const DumpImage& image) override;
};
