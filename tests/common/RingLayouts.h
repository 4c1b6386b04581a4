#pragma once
// A page-freeing interval trend writer, as the instrument works: it erases a
// page right before it writes the page's first byte and goes round the
// interval area (0x4FF00, then 0x40000) over its oldest pages. It lays logs
// out in every way the log format allows, each with its own clock, and keeps
// what it wrote of each log: where its header landed, the log written alone
// at the same place, and what a store must hold of it (its samples, events,
// summary), so that a test compares what a download stored with what each
// log truly holds.
//
// For a test that wants one layout, RingRecipe holds every knob; MakeRecipe
// draws a recipe of a family from a seed, and RingScenario writes it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace RingLayouts {

constexpr qint64 kAreaFirst = 0x40000;
constexpr qint64 kAreaSize = 0x10000;
constexpr int kPageSize = 0x100;
constexpr int kPages = int(kAreaSize / kPageSize);
constexpr qint64 kImageSize = 0x80000;

// The page after page, round the area.
constexpr qint64 NextPage(qint64 page)
{
    return page + kPageSize >= kAreaFirst + kAreaSize ? kAreaFirst : page + kPageSize;
}
constexpr qint64 PageOf(qint64 address)
{
    return address - address % kPageSize;
}

// Six date bytes as the instrument writes them: year (its last two decimal
// digits count), month, day, hour, minute, second.
using DateBytes = std::array<quint8, 6>;

// The instrument's clock: seconds since 2000-01-01 00:00:00 and how the
// clock chip hands it to the writer.
enum class ClockBytes {
    Real, // the time it holds
    Zero, // a clock that never ran: 00 00 00 00 00 00
    BadMonth, // a date that reads as none (month 32)
};
DateBytes DateOf(qint64 clock, ClockBytes how);
// What the decoder makes of the six bytes: seconds since 2000-01-01, or
// nullopt for no date (it then takes 1900-01-01 00:00:00).
std::optional<qint64> ClockOf(const DateBytes& d);
// The OLE date a decoder gives for the bytes.
double OleOf(const DateBytes& d);
QString DateText(const DateBytes& d);

// Clock of every log (the clock column).
enum class Clock {
    Right,
    Jump3Min, // moved by 3 minutes during one log (either way)
    JumpHour,
    JumpDay,
    JumpYear,
    SetBackDay, // set back a day before a log's start
    SetBackToPrevious, // set back to the previous log's start
    SetBackBeforeOlder, // set back before the logs it wrote over
    Zero, // no clock: date bytes zero
    ResetEachStart, // 2000-01-01 00:00:00 at every start
    BadMonth, // a date that reads as none
};
// A gas block of the header.
struct HeaderGas {
    quint8 tag = 0x02; // 02-07 interval, 42-47 bar-hole, 22-27 either: slot = tag & 0x0F - 2
    QByteArray name; // up to 10 bytes
    quint16 full = 1000, step = 1;
    quint8 flags = 0x11; // low nibble decimals, high nibble unit
    quint16 warning = 100, alarm = 200, stel = 0xFFFF, twa = 0xFFFF, ratio = 0xDDDD;
    int Slot() const { return (tag & 0x0F) - 2; }
    int Point() const { return flags & 0x0F; }
};

// One block of the summary: tag 20-25 or 60-65 selects its gas, any other
// byte keeps the gas of the block before.
struct SummaryBlock {
    quint8 tag = 0x20;
    quint16 avr = 0, max = 0, min = 0;
    DateBytes maxDate {}, minDate {};
};

// One record of a data segment.
struct Record {
    enum Kind { Run, Event, Station } kind = Run;
    int gas = 0; // 0-4; 15 for every gas (events)
    quint8 gasBits = 0; // bits 4-6 of the gas byte, which readers ignore
    quint16 word = 0; // a run's value, an event's offset
    quint8 count = 1; // a run's count, an event's status
    QByteArray text; // a station event's 16 bytes
    bool newSegment = false; // a data segment begins with it (EE EE in front)
    QByteArray Bytes() const;
    int Size() const { return kind == Station ? 20 : 4; }
};

// What the writer knows of a log before it writes it.
struct LogPlan {
    quint16 logNo = 1;
    quint8 kind = 0x00; // 00 interval, 40 bar-hole (any of the two for either)
    QByteArray user, station, serial;
    quint8 byte37 = 0;
    quint16 interval = 60;
    QList<HeaderGas> gases;
    quint8 endTag = 0x09; // 08, 28, 48: range words follow
    std::array<quint16, 6> range {};
    quint8 rangeByte13 = 0;
    quint8 lunch = 0; // a byte of the header; the tests tell logs apart by it
    bool barHole = false;
    bool steady = false; // readings that stay: runs of 100 to 255 samples
    // Where its first data segment begins: on the header's page when it fits
    // there, or on the page after it.
    bool dataOnNextPage = false;
    // Its clock: where it starts and what happens during it.
    qint64 startClock = 0;
    ClockBytes clockBytes = ClockBytes::Real;
    qint64 jumpAtSample = -1; // the clock moves by jump after this sample (of any gas)
    qint64 jump = 0;
    // Summary shape.
    bool oddSummaryTags = false; // 60-65 for an interval log, 20-25 for a bar-hole log, and one block of
                                 // a tag that keeps its gas
    quint8 summaryEnd = 0x26;
    quint16 summaryWord2 = 0; // bytes 2-3 of the summary (not read)
    QByteArray HeaderBytes() const;
};

// A log the writer wrote (or is writing).
struct WrittenLog {
    int index = 0; // in the writer's order, from 0
    LogPlan plan;
    qint64 header = -1; // where its header landed
    QList<Record> records;
    bool closed = false;
    QByteArray summary; // the bytes written, when closed
    qint64 summaryAt = -1;
    qint64 end = -1; // the address after its last written byte
    quint64 headerPageErase = 0; // the erase count of its header's page when the header was written
    bool segmentOpen = false;
    int samples = 0; // samples of all gases written so far
    Clock clock = Clock::Right; // what its clock did
    qint64 startReal = 0; // when it began, in the instrument's life (seconds)
    // The writer's own state for its next records.
    struct Drawing {
        int turn = 0;
        std::array<int, 5> base {};
        bool fake = false; // a run of count EE was written: the next value begins EE
        std::vector<int> gasSlots; // the slots its runs go to, in turn
    } drawing;

    // What a store holds of it, read from what was written.
    struct Expected {
        int records = 0; // trend file records (the most samples of a gas)
        int events = 0; // event entries
        int dcount = 0; // records + events
        QByteArray file; // the trend data file
        // A bar-hole log without a summary value: a store may leave it out.
        bool withoutValues = false;
        std::optional<DateBytes> last; // the summary's end, when closed
        std::array<std::optional<float>, 5> max {}; // per slot, from the summary
    };
    // Kept until the log changes (by the count of its records and whether
    // it is closed).
    const Expected& Expect() const;
    // The summary for what was written so far, under the log's clock.
    QByteArray SummaryBytes() const;
    // The instrument's clock at the n-th sample (counted over every gas).
    qint64 ClockAt(qint64 sample) const;

private:
    Expected expect() const;
    mutable std::optional<Expected> m_expected;
    mutable std::pair<qsizetype, bool> m_expectedFor { -1, false };
};

// The page-freeing writer over an image.
class PageWriter {
public:
    PageWriter(QByteArray* image, qint64 at, std::vector<quint64>* eraseCount);
    // The same writer over another image (a copy of this one's).
    PageWriter Over(QByteArray* image, std::vector<quint64>* eraseCount) const;
    qint64 At() const { return m_at; }
    // Puts the bytes at the writer's place, on the next page where they do not
    // fit in the rest of this one (its rest stays erased); returns where.
    qint64 Put(const QByteArray& bytes);
    // Leaves the rest of the page erased: the next bytes go to the next page.
    void SkipToNextPage();
    // The address of the last byte written (-1: none).
    qint64 LastByte() const { return m_last; }

private:
    QByteArray* m_image;
    qint64 m_at;
    qint64 m_page = -1; // the page written last (erased when entered)
    qint64 m_last = -1;
    std::vector<quint64>* m_erase;
    quint64 m_erases = 0;
};

void WriteHeader(PageWriter& w, WrittenLog& log);
void WriteRecord(PageWriter& w, WrittenLog& log, const Record& r);
void WriteSummary(PageWriter& w, WrittenLog& log);
// The log written alone at its header's place into an erased image, by the
// same writer.
QByteArray AloneImage(const WrittenLog& log);

// The layout families.
enum class HeaderPlace { AfterSummary, PageStart, Mixed };
enum class DataPlace { HeaderPage, NextPage, Mixed };
enum class Numbers { Counting, Repeating, Wrapping };

struct RingRecipe {
    QString family;
    quint32 seed = 1;
    int startPage = 0; // the page the writer began at, in an erased area
    int pagesWritten = 300; // how far it went (more than 256: round)
    HeaderPlace headers = HeaderPlace::Mixed;
    DataPlace data = DataPlace::Mixed;
    int minLogPages = 1, maxLogPages = 30;
    int newestPages = 3; // how many pages the newest log took (at least one)
    bool newestClosed = true;
    int newestRoom = -1; // bytes left in the newest's last page (-1: as it comes)
    bool mixedClocks = false; // every log draws its own clock event
    int olderUnclosed = 0;
    int dataNextPageLog = -1; // this log (counted back from the newest) alone has its data on the next page
                              // // older logs ended without summary (power lost), in per mille
    bool stations = true, segments = true, barHole = false;
    // Bytes the format allows that a writer seldom uses: header gas tags 22-27
    // and a sixth slot, gas blocks in any order, a kind byte not of the log's kind;
    // summary tags of the other kind, a block whose tag keeps its gas, end
    // tag 66; gas bytes with bits 4-6 set, runs of count 0, event offsets
    // above 900.
    bool oddHeader = false, oddSummary = false, oddRecords = false;
    // Header end tags other than 08/09, 28/29, 48/49 (any byte that is no
    // gas tag ends the blocks): in no family, the header reader refuses them.
    bool oddEndTags = false;
    bool longRuns = false; // the newest log and some others steady
    bool markerishValues = false; // value words EExx, counts EE
    QList<int> intervals { 1, 2, 5, 10, 30, 60, 300, 600, 900 };
    Clock clock = Clock::Right; // the clock column's event
    int clockLog = -1; // which log it strikes, counted back from the newest (0 newest); -1 every log
    Numbers numbers = Numbers::Counting;
    QString Describe() const;
};

// A ring written by the recipe: the image at the download and every log.
class RingScenario {
public:
    explicit RingScenario(const RingRecipe& recipe);

    const RingRecipe& Recipe() const { return m_recipe; }
    const QByteArray& Image() const { return m_image; }
    const std::vector<WrittenLog>& Logs() const { return m_logs; }
    const WrittenLog& Newest() const { return m_logs.back(); }
    // The log's header still stands (its page was not erased since).
    bool Survives(const WrittenLog& log) const;
    // The ring went round: no page is erased.
    bool Full() const;
    // Where the writer puts its next byte, and the last it wrote.
    qint64 NextByte() const { return m_writer.At(); }
    qint64 LastByte() const { return m_writer.LastByte(); }
    // Bytes left in the page of the newest's last byte.
    int RoomLeft() const;

    // The writer goes on: more records of the newest (a recording log),
    // closes it, or begins a new log after it (closing the newest first).
    void AddRecords(int count);
    void CloseNewest();
    void StartLog(int records, bool close);
    // The blocks (512 bytes) the writer's next step changes: its next record,
    // or the next log's header.
    QList<int> NextStepBlocks() const;

    // Logs that differ only in what the test needs told apart.
    QString DescribeLog(const WrittenLog& log) const;

private:
    LogPlan planLog(int index);
    Record nextRecord(WrittenLog& log, bool plain = false);
    void writeLog(int pages, bool close, int room);
    void aimRoom(WrittenLog& log, int room);
    void closeLog(WrittenLog& log);
    qint64 clockNow() const { return m_realTime + m_clockOffset; }
    bool coin(int perMille);
    int pick(int lo, int hi);

    RingRecipe m_recipe;
    std::mt19937 m_rng;
    QByteArray m_image;
    std::vector<quint64> m_erase;
    PageWriter m_writer;
    std::vector<WrittenLog> m_logs;
    qint64 m_realTime = 0; // seconds the instrument lived since the first log
    qint64 m_clockOffset = 0; // clock minus real time
    int m_plannedLogs = 0;
    quint16 m_firstNo = 1;
};

// A recipe of the family, drawn from seed.
RingRecipe MakeRecipe(const QString& family, quint32 seed);
// The families MakeRecipe knows.
QStringList Families();

} // namespace RingLayouts
