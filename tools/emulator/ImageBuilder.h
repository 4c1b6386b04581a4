#pragma once
// Builds memory images from the byte layouts of the logs (for the decoder
// tests and the emulator's demonstration memory): an erased (0xFF) image of
// 512 KiB by default, bytes and big-endian words put at addresses, log
// headers, interval-trend records and trailers.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

// A date as the image holds it: six bytes year (two digits), month, day,
// hour, minute, second.
struct ImageDate {
    int year = 13, month = 10, day = 5, hour = 14, minute = 3, second = 9;
    QByteArray Bytes() const;
    // The date seconds later (a log's moments count from its start).
    ImageDate After(qint64 seconds) const;
};

// One 26-byte gas block of a log header.
struct ImageGasBlock {
    int tag = 0x02;          // 02-07 interval, 42-47 bar hole, 22-27 neutral
    QString name = QStringLiteral("CH4");
    int fullScale = 1000;    // words as stored (scaled by the decimals of flags)
    int step = 1;
    int flags = 0x10;        // bits 0-3 decimals, bits 4-7 unit code
    int warning = 100;
    int alarm = 200;
    int stel = 0xFFFF;
    int twa = 0xFFFF;
    int ratio = 10;
};

// A log header (the layout every log but the power events begins with).
struct ImageHeader {
    int logNo = 1;
    int kind = 0x00;         // 00 or 40 for a log header
    QString userID = QStringLiteral("USER");
    QString stationID = QStringLiteral("STATION");
    QString serialNo = QStringLiteral("SN123");
    int interval = 60;
    QList<ImageGasBlock> gases = {ImageGasBlock()};
    int endTag = 0x09;       // 08, 28, 48 carry the six range words
    int range[6] = {0, 0, 0, 0, 0, 0};
    ImageDate date;
    int lunchBreak = 0;

    QByteArray Bytes() const;
};

// One gas block of an interval-trend trailer.
struct ImageTrailerGas {
    int tag = 0x20;          // 20-25 or 60-65
    int average = 0;
    int maximum = 0;
    QByteArray maxDate = ImageDate().Bytes();  // six bytes; DD DD ... for none
    int minimum = 0;
    QByteArray minDate = ImageDate().Bytes();
};

class ImageBuilder {
public:
    static constexpr qint64 kImageSize = 0x80000;

    explicit ImageBuilder(qint64 size = kImageSize);

    void PutByte(qint64 address, int value);
    void PutBytes(qint64 address, const QByteArray& bytes);
    void PutWord(qint64 address, int word);  // big-endian
    // text in n bytes, padded with blanks (Latin-1)
    void PutText(qint64 address, const QString& text, int n);
    void Fill(qint64 address, qint64 count, int value);
    // Writes the header at address; returns the address after it.
    qint64 PutLogHeader(qint64 address, const ImageHeader& header);

    // Interval-trend pieces (4-byte records unless told).
    static QByteArray DataMarker();  // EE EE, records follow directly
    static QByteArray ValueRun(int gas, int count, int word);
    static QByteArray Event(int gas, int status, int offset);
    // A station event (status 60): the record and its 16 text bytes.
    static QByteArray StationEvent(int gas, int offset, const QString& station);
    // An alarm or trouble event block: header, two skipped bytes, the event
    // pairs, FF unless it runs on.
    static QByteArray EventBlock(const ImageHeader& header, const QList<QPair<int, int>>& events,
                                 bool terminate = true);
    // A power event block: counter, date, flag.
    static QByteArray PowerBlock(int counter, const ImageDate& date, int flag);
    static QByteArray Trailer(const QList<ImageTrailerGas>& gases, const QByteArray& last,
                              int endTag = 0x26);
    // The summary that closes an interval trend of one gas (tag 20), as the
    // instrument writes it after runs (count, word) of samples from the
    // header's start: the average, the highest and the lowest reading each
    // dated at its first sample (sample k at start + (k + 1) x interval),
    // and the end date, start + samples x interval.
    static QByteArray TrendSummary(const ImageHeader& header, const QList<QPair<int, int>>& runs);

    // Pieces of the other log areas, as the instrument lays them out.
    // A power event record (10 bytes): its number, the date, on or off.
    static QByteArray PowerEvent(int index, const ImageDate& date, bool on) { return PowerBlock(index, date, on ? 1 : 0); }
    // An alarm trend in its ring slot: the header and 720 samples of gas 1.
    void PutAlarmTrend(int slot, const ImageHeader& header);
    // The same with the sample words of gas 1 given (720 at most; the rest
    // of the slot's samples are not written).
    void PutAlarmTrend(int slot, const ImageHeader& header, const QList<int>& words);
    // A snapshot or leak-check sample after its header, numbered index.
    static QByteArray Sample(int index);
    // A history block: the header, two zero bytes, the record, the end mark FF.
    static QByteArray HistoryBlock(const ImageHeader& header, const QByteArray& record);
    // Where a record of n bytes goes: records never cross a page end.
    static qint64 Place(qint64 address, int n) { return address + n > ((address | 0xFF) + 1) ? (address | 0xFF) + 1 : address; }

    const QByteArray& Bytes() const { return m_bytes; }
    QByteArray& Bytes() { return m_bytes; }
    bool Save(const QString& path) const;

private:
    QByteArray m_bytes;
};
