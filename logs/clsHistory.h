#pragma once
// One calibration or bump-test history: a page of the instrument's history
// area after decoding, or an instrument's stored history after a reload.
#include "LogCollectionContract.h"
#include "LogRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// One calibration or bump test: its date and, per gas slot 0..5, the values.
struct HistoryEntry {
    double Dates = 0.0;
    float Before[6] = { -101, -101, -101, -101, -101, -101 };
    float After[6] = { -101, -101, -101, -101, -101, -101 };
    QString GasName[6];
    int16_t Judge[6] = { 0, 0, 0, 0, 0, 0 };
};

class SameRowCount;

class clsHistory : public LogRecord {
public:
    clsHistory();

    void ClearDatas() override;
    QVariant GasBaseInfo(int32_t item) const override;

    // Decoding of one history page of the memory image.
    bool SetHeader(const QByteArray& page, int16_t& pos);
    bool SetData(const QByteArray& page, int16_t& pos);

    // Stores the history under the instrument's one row of its kind; false
    // when the database refused (nothing of the store is then kept). An
    // entry is told by its date and by how many like it came before it in
    // its memory.
    bool HistoryUpdate();
    // Numbers each entry by the entries of the same memory before it that
    // would make the same row (the walk numbers the whole area); unnumbered,
    // a record numbers its entries among its own.
    void NumberTwins(SameRowCount& seen);
    // Reloads the stored history of SeqNo(), newest entry first.
    bool ReLoad();

    // Entry accessors take the gas first, then the entry. Entries grow as
    // they are written; reading one that was never written gives its reset
    // values, an index below 0 or a gas outside 0..5 gives them too.
    double Dates(int32_t n) const;
    void setDates(int32_t n, double date);
    float Before(int16_t g, int32_t n) const;
    void setBefore(int16_t g, int32_t n, float v);
    float After(int16_t g, int32_t n) const;
    void setAfter(int16_t g, int32_t n, float v);
    float Judge(int16_t g, int32_t n) const;
    void setJudge(int16_t g, int32_t n, float v);
    QString GasName(int16_t g, int32_t n) const;
    void setGasName(int16_t g, int32_t n, const QString& name);

    // Entries in use (what HistoryUpdate stores).
    int32_t Dcount() const { return m_dcount; }
    void setDcount(int32_t n) { m_dcount = n; }
    // Rows read by the last reload.
    int32_t DataCount() const { return m_dataCount; }
    void setDataCount(int32_t) { }

    // True when the page of this record could not be decoded to its end; such
    // a record is not stored.
    bool PageFault() const { return m_pageFault; }
    void setPageFault(bool f) { m_pageFault = f; }
    // The records of the page that SetData decoded but no row keeps: a gas
    // the header has no block for, or the sixth channel, which no column
    // keeps. Each with its offset in the page and the reason it is named.
    struct PassedOver {
        int offset = 0;
        int gas = 0;
        int reason = 0;
    };
    const std::vector<PassedOver>& RecordsPassedOver() const { return m_passedOver; }

    // The text-line form: the values of one gas of the calibration or bump
    // test dated date (a new entry for a new date; nothing once 300 are held).
    // False when gasNo is not 0 to 5 (a new date's entry is made all the same).
    bool AddHistory(int16_t gasNo, double date, float before, float after, const QString& gasName);
    // Appends text as one line, without a time, to the serial log.
    static void SetSerialLog(const QString& text);

private:
    HistoryEntry* entry(int32_t n);
    const HistoryEntry* entryAt(int32_t n) const;

    std::vector<HistoryEntry> m_entries;
    int32_t m_dcount = 0;
    int32_t m_dataCount = 0;
    bool m_pageFault = false;
    std::vector<PassedOver> m_passedOver;
    std::vector<int> m_twinsBefore; // per entry: like entries before it in its memory
};
