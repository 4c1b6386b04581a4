#pragma once
// An instrument that records interval trends into its 64 KiB page ring, run
// through a history of events (switched on and off, samples and events, a
// battery that dies, a clock or a counter that starts again or is set by
// hand), and that knows what each log truly holds: the memory it leaves is
// what a download reads, the logs are what a download should store.
//
// The writer never lets a record, a header or a summary cross a page end
// (the rest of the page stays erased) and erases a page before it writes
// its first byte: either that page alone, or, entering a 4 KiB sector, the
// whole sector, which leaves the rest of it erased ahead of the writer.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace instrument {

constexpr qint64 kRingFirst = 0x40000;
constexpr int kRingBytes = 0x10000;
constexpr int kPageBytes = 0x100;
constexpr int kRingPages = kRingBytes / kPageBytes;
constexpr int kSectorPages = 16;
constexpr qint64 kImageBytes = 0x80000;

enum class Eraser { Pages, Sectors };

// One gas channel as the header describes it.
struct GasSetup {
    QByteArray name = "CH4";
    quint16 fullScale = 1000;
    quint8 flags = 0x11; // decimals in bits 0..3, unit code above
    int Point() const { return flags & 0x0F; }
};

struct Setup {
    Eraser eraser = Eraser::Pages;
    int startPage = 0;
    std::vector<GasSetup> gases { GasSetup() };
    bool rangeWords = false; // end tag 08 with the range words, else 09
    bool numberInSummary = false; // the summary's unread word: the log number, else 00 00
    QByteArray user = "USER";
    QByteArray station = "STATION";
    QByteArray serial = "ZD44-000123";
    qint64 clock = 0; // seconds from 2000-01-01 00:00:00
    quint16 firstNumber = 1;
};

// How one log is begun.
struct LogSetup {
    int interval = 60; // 1 to 900 s
    bool headerAtPageStart = true; // else right after the previous summary where it fits
    bool dataOnNextPage = false; // the first record at the next page's start
};

// Bytes the writer put into the ring (offset from the ring's start).
struct Piece {
    int offset = 0;
    int size = 0;
    qint64 serial = 0; // the writer's count of pieces
};

// One instant of a log's event list, as the decoder merges events.
struct EventEntry {
    qint64 second = 0; // from the log's start
    int code[5] = { -101, -101, -101, -101, -101 };
    QByteArray common;
};

// The truth of one log.
struct ModelLog {
    int index = 0; // in the order begun
    quint16 number = 0;
    int interval = 60;
    std::vector<GasSetup> gases;
    QByteArray startDate; // the header's six date bytes
    std::vector<Piece> pieces; // the header first, in the order written
    std::vector<std::vector<quint16>> words; // per gas, the samples written
    std::vector<EventEntry> events;
    bool closed = false; // its summary written
    bool ended = false; // its battery died: no summary
    bool clockMoved = false; // its clock was set during it
    QByteArray lastDate; // the summary's end date bytes
    std::vector<quint16> avgWords, maxWords, minWords; // its summary's values

    qint64 HeaderAddress() const { return pieces.empty() ? -1 : kRingFirst + pieces.front().offset; }
    qint64 Samples() const;
};

class InstrumentModel {
public:
    explicit InstrumentModel(const Setup& setup);

    // The clock; set and moved freely (set by hand, started again).
    qint64 ClockSeconds() const { return m_clock; }
    void SetClock(qint64 seconds)
    {
        m_clock = seconds;
        m_clockLost = false;
        if (m_current >= 0)
            m_logs[m_current].clockMoved = true;
    }
    // A clock that lost its time: it writes zero bytes for every date until set.
    void LoseClock() { m_clockLost = true; }
    bool ClockLost() const { return m_clockLost; }
    // Time passes (the instrument switched off, or between samples).
    void Pass(qint64 seconds) { m_clock += seconds; }
    QByteArray ClockBytes() const;

    quint16 NextNumber() const { return m_nextNumber; }
    void SetNextNumber(quint16 n) { m_nextNumber = n; }
    void SetStation(const QByteArray& station) { m_setup.station = station; }

    void Begin(const LogSetup& log);
    // Begins the data: the marker alone, before the first record (a first
    // record written later goes without one).
    void BeginData();
    // One sample of every gas, an interval after the last.
    void Sample(const std::vector<quint16>& words);
    // Writes the value runs it holds.
    void Flush();
    // An event of gas (15: every gas) offset seconds after the last sample;
    // status 60 is a station event with its 16 bytes of text.
    void Event(int gas, int status, int offset, const QByteArray& station = QByteArray());
    // Switched off: the runs held and the summary written.
    void Close();
    // Its battery dies: what it held is lost, no summary.
    void BatteryDies();
    bool Recording() const { return m_current >= 0; }
    int Gases() const { return int(m_setup.gases.size()); }
    const std::vector<GasSetup>& GasSetups() const { return m_setup.gases; }
    int Interval() const { return m_current >= 0 ? m_logs[m_current].interval : 0; }
    qint64 Ticks() const { return m_ticks; }

    int Page() const { return m_pos / kPageBytes; }
    int Offset() const { return m_pos % kPageBytes; }
    // Bytes left in the page the writer stands in (none where it filled it).
    int Room() const { return m_entered ? kPageBytes - m_pos % kPageBytes : 0; }
    qint64 Written() const { return m_written; }
    // Whether the writer went round the ring.
    bool WentRound() const { return m_written > kRingBytes; }

    QByteArray Image() const;
    const QByteArray& Ring() const { return m_ring; }
    // Where the next byte the writer writes may lie: the rest of its page
    // where a record fits there, and the next page's start.
    std::vector<qint64> NextWrites() const;
    const std::vector<ModelLog>& Logs() const { return m_logs; }
    bool HeaderInMemory(const ModelLog& log) const;
    bool WholeInMemory(const ModelLog& log) const;
    // Its last bytes are still in memory.
    bool EndInMemory(const ModelLog& log) const;

    // The byte size of a header and of a summary of this instrument.
    int HeaderBytes() const;
    int SummaryBytes() const { return 11 + 19 * Gases(); }

    // The ValueCode the decoder gives a status number.
    static int StatusCode(int status);

private:
    struct Run {
        quint16 word = 0;
        int count = 0;
    };
    struct Stat {
        qint64 sum = 0;
        qint64 n = 0;
        quint16 max = 0, min = 0;
        QByteArray maxDate, minDate;
    };
    int Put(const QByteArray& bytes, bool atPageStart = false);
    bool Holds(const ModelLog& log, const Piece& piece) const;
    void NextPage();
    void Enter();
    void WriteRecord(const QByteArray& record);
    void FlushGas(int gas);
    QByteArray HeaderOf(quint16 number, int interval) const;
    QByteArray SummaryOf(const ModelLog& log) const;

    Setup m_setup;
    QByteArray m_ring;
    std::vector<qint64> m_owner; // per byte, the piece that wrote it (-1: erased)
    qint64 m_pieces = 0;
    int m_pos = 0;
    bool m_entered = false;
    bool m_afterSummary = false;
    qint64 m_written = 0;
    qint64 m_clock = 0;
    bool m_clockLost = false;
    quint16 m_nextNumber = 1;
    std::vector<ModelLog> m_logs;
    int m_current = -1;
    LogSetup m_log;
    bool m_hasData = false;
    qint64 m_ticks = 0;
    std::vector<Run> m_runs;
    std::vector<Stat> m_stats;
};

// The six date bytes of a clock reading (year from 2000).
QByteArray ClockDateBytes(qint64 seconds);
// "yyyy-MM-dd HH:mm:ss" of six date bytes as the decoder reads them (bytes
// that make no date: 1900-01-01 00:00:00).
QString DateBytesText(const QByteArray& bytes);
// The OLE date of six date bytes (no date: 1900-01-01).
double DateBytesOle(const QByteArray& bytes);
// A value word as the decoder reads it.
float WordValue(quint16 word, int point);

} // namespace instrument
