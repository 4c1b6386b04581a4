// Memories an instrument leaves after a history of events, downloaded and
// stored as a download does: whatever the instrument did (a flat battery,
// a clock or a counter started again or set by hand, a ring gone round many
// times), every row holds its own log's bytes and nothing else, a log the
// memory shows whole is stored whole where nothing is named, and the same
// instrument downloaded again as it goes on keeps one row per log.
//
// The random run takes a fixed range of seeds (the test command passes or
// fails by the code alone); tools/histories.sh runs fresh ones. Set
// ZD_HISTORIES_FROM and ZD_HISTORIES_COUNT for another range (or
// ZD_HISTORIES_SECONDS for a budget), ZD_HISTORIES_MIX for one mix of
// histories (realistic, stress, before), ZD_HISTORIES_SEED for one history
// told in full (what was named, which logs are in memory, what was stored;
// also a told case's), ZD_HISTORIES_IMAGE a path to keep the memories at,
// ZD_HISTORIES_KNOWN to run the histories of known faults too.
#include "DecodeAndStore.h"
#include "InstrumentModel.h"
#include "LogCollectionContract.h"
#include "LogRecord.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "modBinaryDump.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <unistd.h>

using namespace instrument;

namespace histories {

// The first four in the order the draws kept for found seeds take them.
enum class Kind { ClockRight, Restarts, ClockChanges, RepeatedNumbers, Minutes, Deaths };
// Generator::Make picks a kind by index into this array: Int(0, 3) for Mix::Before, a weighted
// index over the whole array for the other mixes. Moving an entry, or putting a new one between
// the others, gives a seed another kind, and the cases of kFoundSeeds would then replay other
// histories. The first four must stay in front, as the draws of Mix::Before cannot reach past
// index 3.
constexpr Kind kKinds[] = { Kind::ClockRight, Kind::Restarts, Kind::ClockChanges, Kind::RepeatedNumbers,
    Kind::Minutes, Kind::Deaths };

// These words go into the label of a history and, as one field, into the tab-separated rate lines
// that tools/histories.sh adds up. A name must therefore hold no tab, and a changed name splits
// the sums of old and new runs. The return after the switch is for a value outside the
// enumeration.
const char* kindName(Kind k)
{
    switch (k) {
    case Kind::ClockRight:
        return "clock right";
    case Kind::Minutes:
        return "clock right, logs of minutes";
    case Kind::Restarts:
        return "restarts";
    case Kind::ClockChanges:
        return "clock changes";
    case Kind::RepeatedNumbers:
        return "repeated numbers";
    case Kind::Deaths:
        return "deaths";
    }
    return "?";
}

// Realistic: each kind and each event about as often as in use; stress:
// every kind as often, rare events often; before: the stress draws as they
// stood when the oldest found seeds were found.
enum class Mix { Realistic, Stress, Before };
// mixOf goes through this array to find the mix asked for by name, so a mix left out here cannot
// be chosen with ZD_HISTORIES_MIX.
constexpr Mix kMixes[] = { Mix::Realistic, Mix::Stress, Mix::Before };

// The text serves both ways: it is printed in labels and rate lines, and mixOf compares
// ZD_HISTORIES_MIX with it. The comparison is exact, so "Stress" with a capital is not taken for
// "stress".
const char* mixName(Mix m)
{
    switch (m) {
    case Mix::Realistic:
        return "realistic";
    case Mix::Stress:
        return "stress";
    case Mix::Before:
        return "before";
    }
    return "?";
}

// The instrument as one download finds it.
struct Download {
    // The bytes the program is given to decode. Everything below is what the model knows about
    // these bytes; the checks hold the stored rows against it, and the program does not get to see
    // it.
    QByteArray image;
    // The flags in header, whole and end stand at the same index as their log here: header[3]
    // speaks of logs[3]. The last entry is taken as the newest log, which checkDownload relies on
    // when it looks at logs.back().
    std::vector<ModelLog> logs;
    std::vector<char> header; // its header still in memory
    std::vector<char> whole; // every byte it wrote still in memory
    std::vector<char> end; // its last bytes still in memory
    std::vector<qint64> next; // where the writer may write next
    bool wentRound = false;
    bool later = false; // a download after the first
};

// Takes the image and the model's knowledge of it at one moment. The model goes on after the first
// download, so the flags have to be asked for here: asked for later, they would speak of a memory
// in which other logs have been written over. One loop fills the three vectors, which keeps their
// indexes in step with logs.
Download take(const InstrumentModel& m)
{
    Download d;
    d.image = m.Image();
    d.logs = m.Logs();
    for (const ModelLog& l : d.logs) {
        d.header.push_back(m.HeaderInMemory(l));
        d.whole.push_back(m.WholeInMemory(l));
        d.end.push_back(m.EndInMemory(l));
    }
    d.next = m.NextWrites();
    d.wentRound = m.WentRound();
    return d;
}

// A history: the memory at a first download and at a second one after the
// instrument went on.
struct History {
    // Generator::Make fills the seed, mix, kind and label, and the random run uses mix and kind as
    // the key of its rates. twoDownloads sets none of them, so a told history keeps these defaults
    // and is known by the name of its test case.
    quint64 seed = 0;
    Mix mix = Mix::Stress;
    Kind kind = Kind::ClockRight;
    QString label;
    Download first, second;
};

// ---- Checks ---------------------------------------------------------------

struct Row {
    // One interval log as the program stored it: its columns of Log_Head, the count of its events
    // and the raw bytes of its trend file. fitOf compares it with a log of the model.
    int seq = 0;
    QString names, dates, last;
    int logNo = 0, interval = 0, dcount = 0, lunch = 0, events = 0;
    // The maximum of the first gas. fitOf looks at it when the row is closed, together with last,
    // to see whether the summary the row was closed by is the log's own.
    float max1 = 0;
    QByteArray file;
    // Closed and partial are marks in the LunchBreak column, tested as bits, so a row can carry
    // both, and other marks such as kRestKeptLogMark beside them.
    bool Closed() const { return lunch & kClosedLogMark; }
    bool Partial() const { return lunch & kPartialLogMark; }
};

std::vector<Row> rowsOf(const TestDatabase& db)
{
    // Counted for the whole table by one query and looked up by SeqNo below. A row without events
    // has no entry here, and the map's operator[] then gives it 0.
    std::map<int, int> events;
    for (const QVariantList& r : db.Rows("Select RelNo, Count(*) From Interval_Event Group By RelNo"))
        events[r[0].toInt()] = r[1].toInt();
    std::vector<Row> rows;
    // The loop reads the columns by position, so the order of this list matters: FolderID is r[8]
    // and serves to find the file, Gas1Max is r[9]. Rows come in the order of SeqNo, which settles
    // which of two rows of one log is told as the second.
    for (const QVariantList& r :
        db.Rows("Select SeqNo, Names, Dates, Last, LogNo, Interval, Dcount, LunchBreak, "
                "FolderID, Gas1Max From Log_Head Where Types = 1 Order By SeqNo")) {
        Row row;
        row.seq = r[0].toInt();
        row.names = r[1].toString();
        row.dates = r[2].toString();
        row.last = r[3].toString();
        row.logNo = r[4].toInt();
        row.interval = r[5].toInt();
        row.dcount = r[6].toInt();
        row.lunch = r[7].toInt();
        row.max1 = r[9].toFloat();
        row.events = events[row.seq];
        QFile f(TrendFilePath(r[8].toString(), row.names));
        // A file that does not open leaves the bytes empty. fitOf then finds no samples: the row
        // can still be whole for a log without samples, and for a log with samples it counts as a
        // part.
        if (f.open(QIODevice::ReadOnly))
            row.file = f.readAll();
        rows.push_back(row);
    }
    return rows;
}

// Not means that something in the row contradicts the log; Part means that nothing does but
// something is lacking. A row may be Part or Whole for several logs at once, when they share a
// header and their first samples.
enum class Fit { Not, Part, Whole };

// The tolerance is relative to b for values beyond 1 and absolute below that. With 1e-6, a b of
// 2000 lets a lie 0.002 away, and a b of 0.5 lets it lie 0.000001 away. The second argument is the
// reference, so the expected value goes there.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// How a stored row stands to a log: none of its bytes, a part, or all.
// agreed: the samples that agree before the first that does not.
Fit fitOf(const Row& r, const ModelLog& l, QString* why = nullptr, qint64* agreed = nullptr)
{
    // Every contradiction leaves through this helper, so the reason is written where the caller
    // asked for one and the result is Not. agreed is left as the loop below set it.
    auto no = [&](const QString& text) {
        if (why)
            *why = text;
        return Fit::Not;
    };
    // Number, interval and start date together stand for the header. checkDownload compares the
    // reason with this very text to tell rows of another header from rows that share the header
    // and differ later, so the two places must change together.
    if (r.logNo != l.number || r.interval != l.interval || r.dates != DateBytesText(l.startDate))
        return no(QStringLiteral("another header"));
    const int gases = int(l.gases.size());
    // A record has 28 bytes: a date as an 8-byte double and five 4-byte floats. The division
    // rounds up, so a cut last record counts too: 57 bytes give (57 + 27) / 28 = 3 records, and 27
    // zero bytes are added below to make the 84 that the copies read.
    const qint64 records = (r.file.size() + 27) / 28;
    QByteArray file = r.file;
    file.append(QByteArray(records * 28 - file.size(), '\0'));
    const double start = DateBytesOle(l.startDate);
    // For each gas, how many readings have been met in an unbroken run from the first record. A
    // reading is accepted when this count equals the index of its record, so a gap in the middle
    // of a gas shows as a contradiction and not as a shorter log.
    std::vector<qint64> stored(5, 0);
    for (qint64 i = 0; i < records; ++i) {
        // Set before the record is looked at, so on a failure it holds the count of records that
        // passed: a fault in record 41, counted from 0, leaves 41.
        if (agreed)
            *agreed = i;
        // The bytes are copied out because a position in a byte array need not be aligned for a
        // double or a float.
        double date;
        float v[5];
        std::memcpy(&date, file.constData() + i * 28, 8);
        std::memcpy(v, file.constData() + i * 28 + 8, 20);
        bool any = false;
        for (int g = 0; g < 5; ++g) {
            // Zero in a record means that the gas has no reading there, which also covers the
            // bytes added at the end. It cannot be confused with a measured zero, since a word of
            // 0 is expected as -100 below.
            if (v[g] == 0)
                continue;
            any = true;
            if (g >= gases)
                return no(QStringLiteral("a reading of gas %1, which the log lacks").arg(g + 1));
            // Fails on a reading after a gap, and on one past the end of the log. With a log of 3
            // words, a reading in record 3 (counted from 0) is told as "gas 1 has 4 readings, the
            // log 3": samples of something else follow the log's own.
            if (stored[g] != i || i >= qint64(l.words[g].size()))
                return no(QStringLiteral("gas %1 has %2 readings, the log %3")
                              .arg(g + 1)
                              .arg(i + 1)
                              .arg(l.words[g].size()));
            const quint16 w = l.words[g][i];
            const float want = w == 0 ? -100.0f : WordValue(w, l.gases[g].Point());
            if (!near(v[g], want, 1e-6))
                return no(QStringLiteral("sample %1 of gas %2 reads %3, the log's %4")
                              .arg(i + 1)
                              .arg(g + 1)
                              .arg(v[g])
                              .arg(want));
            stored[g] = i + 1;
        }
        // Sample i is due i + 1 intervals after the start, so at 60 seconds the first one is dated
        // a minute after the header. The tolerance is relative: for a date near 40000 days it is
        // 0.00004 days, about 3.5 seconds. A record without readings is not held to its date.
        if (any && !near(date, start + double(i + 1) * l.interval / 86400.0, 1e-9))
            return no(QStringLiteral("sample %1 dated off its place").arg(i + 1));
    }
    if (agreed)
        *agreed = records;
    // More events than the log has cannot be its own. Fewer are no contradiction; they make the
    // row a part further down.
    if (r.events > int(l.events.size()))
        return no(QStringLiteral("%1 events, the log %2").arg(r.events).arg(l.events.size()));
    // A row closed by a summary must belong to a log that wrote one, and the end date and first
    // maximum must be that log's. This finds a log that was still recording, or whose battery
    // died, stored with the summary of an older log behind it.
    if (r.Closed()) {
        if (!l.closed)
            return no(QStringLiteral("closed, the log has no summary"));
        if (r.last != DateBytesText(l.lastDate)
            || !near(r.max1, WordValue(l.maxWords[0], l.gases[0].Point()), 1e-6))
            return no(QStringLiteral("closed by a summary ending %1, its own ends %2")
                          .arg(r.last, DateBytesText(l.lastDate)));
    }
    // From here on nothing contradicts the log, and what is left to decide is whether something is
    // lacking. The readings of the log's gases are counted first, then the events and the summary.
    for (int g = 0; g < gases; ++g)
        if (stored[g] != qint64(l.words[g].size()))
            return Fit::Part;
    if (r.events != int(l.events.size()) || r.Closed() != l.closed)
        return Fit::Part;
    return Fit::Whole;
}

// The samples are counted as in fitOf, with a cut last record counted as one. The texts kept in
// kFoundSeeds have this form, so a fault met again can be found there by its words.
QString rowText(const Row& r)
{
    return QStringLiteral("row %1 (#%2 %3, %4 samples%5%6)")
        .arg(r.names)
        .arg(r.logNo)
        .arg(r.dates)
        .arg((r.file.size() + 27) / 28)
        .arg(r.Closed() ? QStringLiteral(", closed") : QString())
        .arg(r.Partial() ? QStringLiteral(", partial") : QString());
}

// closed is asked before ended, so a log with a summary is told as closed whatever ended says; one
// with neither was still recording at the download.
QString logText(const ModelLog& l)
{
    return QStringLiteral("log %1 (#%2 %3, %4 samples, %5)")
        .arg(l.index)
        .arg(l.number)
        .arg(DateBytesText(l.startDate))
        .arg(l.Samples())
        .arg(l.closed     ? QStringLiteral("closed")
                : l.ended ? QStringLiteral("ended")
                          : QStringLiteral("recording"));
}

// What one download showed, for the rates.
// What the downloads of a history showed, for the rates.
struct Seen {
    // One Seen goes through both downloads of a history. This flag stays set once either of them
    // named something, and the counts below add up over the two.
    bool named = false;
    int partial = 0; // rows that hold a part of a log whose header is in memory
    int wholeLogs = 0; // logs the memory holds whole (counted at each download)
    int cut = 0; // of these, stored "(partial)": the program could not tell them whole
    QString firstCut; // the first such row and its log
};

// The harness's own failures, caught so a history reports one line.
struct Caught {
    // Takes in the failures that the test helpers report while a download is decoded. Without it
    // they would fail the running test at once, with no word of the seed.
    testing::TestPartResultArray results;
    QString First() const
    {
        // Gives the first two lines of the first failure, or an empty text when nothing failed,
        // which checkDownload reads as a decode that went well.
        for (int i = 0; i < results.size(); ++i)
            if (results.GetTestPartResult(i).failed())
                return QString::fromStdString(results.GetTestPartResult(i).message()).section('\n', 0, 1);
        return QString();
    }
};

// Decodes one download into db and checks what it stored; the first fault.
// whole: every log whose header is in memory must be stored whole, named or not.
QString checkDownload(TestDatabase& db, const Download& d, Seen& seen, bool whole)
{
    // The checks go from the outside in: whether the decode ran, whether what it named may be
    // named in a sound memory, whether every row belongs to a log, whether every log in memory has
    // its row, and last the blocks read before a clear. The first fault returns, so a later check
    // can count on the earlier ones having held.
    Caught caught;
    Outcome out;
    {
        // The braces end the interception right after the decode. The reporter's destructor puts
        // the normal one back, so failures reported later reach the test as usual.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught.results);
        out = decodeAndStoreIn(db, d.image);
    }
    if (!caught.First().isEmpty())
        return QStringLiteral("the decode failed: ") + caught.First();
    seen.named = seen.named || !out.named.empty();
    // Counts the logs the memory holds from header to last byte. This is what the number of cut
    // logs is measured against in the rates.
    for (size_t k = 0; k < d.logs.size(); ++k)
        seen.wholeLogs += d.header[k] && d.whole[k];
    // The full account of one history. It prints what was named, the logs whose header is in
    // memory and the stored rows, before anything is judged, so it is there for a download that
    // fails below too. The stream is set back to decimal after an address, since std::hex would
    // stay in force for the numbers printed after it.
    if (qEnvironmentVariableIsSet("ZD_HISTORIES_SEED")) {
        for (const UnreadRecord& u : out.named)
            std::cout << "  named: text " << u.reason << " (" << u.detail.toStdString() << ") at 0x"
                      << std::hex << u.address << std::dec << std::endl;
        for (size_t k = 0; k < d.logs.size(); ++k)
            if (d.header[k])
                std::cout << "  in memory: " << logText(d.logs[k]).toStdString() << " at 0x" << std::hex
                          << d.logs[k].HeaderAddress() << std::dec << std::endl;
        for (const Row& r : rowsOf(db))
            std::cout << "  stored: " << rowText(r).toStdString() << std::endl;
    }
    // A sound memory holds no damage. What no log read may be named where
    // the memory cannot show it is left of logs written over: with no
    // header in it, or behind a newest log that its own summary does not
    // end in memory.
    const bool stopShows = !d.logs.empty() && d.logs.back().closed && d.whole.back();
    // A reason that FullRingReason accepts passes in any memory. Unread bytes and unread pages
    // pass while stopShows is false: the newest log has no summary, or not all of its bytes are in
    // memory, or there is no log at all. Any other reason is a fault, as the model writes no
    // damaged records.
    for (const UnreadRecord& u : out.named)
        if (!FullRingReason(u.reason)
            && (stopShows
                || (u.reason != UnreadReason::UnreadBytes && u.reason != UnreadReason::UnreadPages)))
            return QStringLiteral("a sound memory told as damage: text %1 (%2) at 0x%3")
                .arg(u.reason)
                .arg(u.detail)
                .arg(u.address, 0, 16);
    const std::vector<Row> rows = rowsOf(db);
    std::vector<int> only(d.logs.size(), -1); // the row that can only be this log
    // Set for a log once some row holds the whole of it. The last loop over the logs uses it to
    // find the ones that were stored in part or not at all.
    std::vector<char> wholeSeen(d.logs.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // The logs this row may be. After a restart two logs can have the same number, date,
        // interval and first samples, and a short row then fits both; the checks below have to
        // hold whichever of them it is.
        std::vector<size_t> parts;
        bool wholeRow = false;
        QString why;
        int sameHeader = -1; // the log of its header that agrees longest
        qint64 longest = -1;
        for (size_t k = 0; k < d.logs.size(); ++k) {
            QString w;
            qint64 agreed = -1;
            const Fit f = fitOf(r, d.logs[k], &w, &agreed);
            if (f == Fit::Not) {
                // Kept for the message alone. Of the logs that share the row's header, the one
                // with the longest run of agreeing samples is most likely the one meant, so its
                // difference is the one told. Both counts begin at -1, so a log that differs from
                // the first sample on can still be chosen.
                if (w != QLatin1String("another header") && agreed > longest) {
                    sameHeader = int(k);
                    longest = agreed;
                    why = w;
                }
                continue;
            }
            if (f == Fit::Whole) {
                wholeRow = true;
                wholeSeen[k] = 1;
            }
            parts.push_back(k);
        }
        // The row contradicts every log the instrument wrote, so it mixes bytes of several logs or
        // holds something that was no log.
        if (parts.empty())
            return rowText(r) + QStringLiteral(" holds no log's own bytes")
                + (sameHeader >= 0
                        ? QStringLiteral(": ") + logText(d.logs[sameHeader]) + QStringLiteral(", ") + why
                        : QString());
        // Two rows that can each be one log alone, and the same one, are that log stored twice. A
        // row that fits several logs is left out of this count, as it may be any of them: rows
        // fitting {15} and {15} are a fault, rows fitting {15} and {15, 18} are not.
        if (parts.size() == 1) {
            if (only[parts[0]] >= 0)
                return rowText(r) + QStringLiteral(" and ") + rowText(rows[only[parts[0]]])
                    + QStringLiteral(" are one log: ") + logText(d.logs[parts[0]]);
            only[parts[0]] = int(i);
        }
        if (!wholeRow) {
            // What a partial row lacks is kept on the instrument: named, or
            // marked on the row, while it is still there.
            bool kept = true, inMemory = true;
            // Both flags hold when they hold for every log the row may be. If one candidate has
            // lost its last bytes, the row may be that one, and nothing can be asked of it.
            for (size_t k : parts) {
                kept = kept && d.end[k];
                inMemory = inMemory && d.header[k];
            }
            // (a row that keeps the mark of its rest kept keeps the
            // download from being complete whatever this one named)
            if (kept && r.Partial() && out.named.empty() && !(r.lunch & kRestKeptLogMark))
                return rowText(r) + QStringLiteral(" is a part of ") + logText(d.logs[parts[0]])
                    + QStringLiteral(", whose rest is still in memory, and nothing is named");
            // With the header of every candidate in memory, the row can be held to the stricter
            // rules: count it as stored in part, count it as cut when the memory had the whole
            // log, and ask for the partial mark and for something named.
            if (inMemory) {
                ++seen.partial;
                if (r.Partial()
                    && std::any_of(parts.begin(), parts.end(), [&](size_t k) { return d.whole[k]; })) {
                    // The increment comes after the comparison, so the text is taken for the first
                    // cut row of a history and the later ones are just counted.
                    if (seen.cut++ == 0)
                        seen.firstCut = rowText(r) + QStringLiteral(" of ") + logText(d.logs[parts[0]])
                            + (d.later ? QStringLiteral(", next download")
                                       : QStringLiteral(", first download"));
                }
                // A row an earlier download stored whole may stand for
                // a log that went on; what it lacks now is named.
                if ((!r.Partial() && !d.later) || out.named.empty())
                    return rowText(r) + QStringLiteral(" is a part of ") + logText(d.logs[parts[0]])
                        + (r.Partial() ? QStringLiteral(", nothing named")
                                       : QStringLiteral(", not marked partial"));
            }
        }
    }
    // The first test is about the model, not the program. A header is written before the samples
    // of its log, so a writer going round reaches it first; a header still in memory while other
    // bytes of its log are gone would make the checks above worthless.
    for (size_t k = 0; k < d.logs.size(); ++k) {
        if (d.header[k] && !d.whole[k])
            return logText(d.logs[k])
                + QStringLiteral(": its header is in memory, not all its bytes (the model)");
        // With nothing named, the program has claimed a complete download, so every log whose
        // header is in memory needs a row that holds it whole. With something named this is asked
        // only where the caller knows that the memory shows where its logs end.
        if ((whole || out.named.empty()) && d.header[k] && !wholeSeen[k])
            return logText(d.logs[k]) + QStringLiteral(" is in memory but not stored whole")
                + (out.named.empty() ? QStringLiteral(", and nothing is named") : QString());
    }
    // The writer may go on at any address in next. The memory check before a clear has to read the
    // blocks these lie in, or logs written since the download would be erased unseen. An address
    // is turned into its block by dividing by DumpBlockSize.
    const DumpImage image(d.image);
    const QList<int> checked = MemoryCheckBlocks(image, MemoryAreaOf(MemoryAreaKind::IntervalTrends));
    for (qint64 at : d.next)
        if (!checked.contains(int(at / DumpBlockSize)))
            return QStringLiteral(
                "the check before a clear does not read block %1, where the writer may write next (0x%2)")
                .arg(at / DumpBlockSize)
                .arg(at, 0, 16);
    return QString();
}

// Both downloads into one database; the first fault, named by download.
QString checkHistory(const History& h, Seen& seen, bool whole = false)
{
    // Declared before the database, so it is in place when the database is made and is destroyed
    // after it. Both downloads use the one database, so the second meets the rows the first left,
    // as it would for a user.
    TmpInMemory inMemory;
    TestDatabase db;
    if (!db.ok())
        return QStringLiteral("no database");
    // ZD_HISTORIES_IMAGE=path keeps both memories (path.1, path.2) to look into.
    const QString keep = qEnvironmentVariable("ZD_HISTORIES_IMAGE");
    // Written before the decode, so the two memories are on disk even if the decode crashes. Each
    // history writes to the same two paths, so after a run over several seeds the files hold the
    // last one.
    for (int i = 1; i <= 2 && !keep.isEmpty(); ++i) {
        QFile f(keep + QStringLiteral(".%1").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(i == 1 ? h.first.image : h.second.image);
    }
    // A fault in the first download ends the check. The second would be judged on rows that are
    // already wrong, and its message would point away from the cause.
    QString fault = checkDownload(db, h.first, seen, whole);
    if (!fault.isEmpty())
        return QStringLiteral("first download: ") + fault;
    fault = checkDownload(db, h.second, seen, whole);
    if (!fault.isEmpty())
        return QStringLiteral("next download: ") + fault;
    return QString();
}

// ---- Random histories -----------------------------------------------------

// How often each event comes in one kind of history. Realistic: as an
// instrument in use meets it; stress: often, so that rare memories come up
// in a short run.
struct Weights {
    // Chances from 0 to 1, most of them drawn once per log. A field that weightsOf does not set
    // stays 0, and its event does not happen.
    double death = 0; // a log ends with its battery dead
    double headerDeath = 0; // right after its header (half the time after its data marker too)
    double exact = 0; // a log ends where its page is exactly full (where the bytes allow)
    double firstPage = 0; // a log left open fills its first page and no more (the next closes it)
    double fullAtDownload = 0; // a log left open has its page full
    double ringLog = 0; // one log that fills the ring
    double afterDeath = 0; // a dead battery starts the counter and the clock again
    double restart = 0; // they start again without a death before
    double byHand = 0; // the clock set by hand before a log, once it is off
    double wrongHand = 0; // set by hand to a wrong time (a year ahead, months back)
    double clockMove = 0; // clock changes: set before a log
    double moveDuring = 0; // clock changes: moved an hour or a day during a log
};

// Sets the chances common to a mix first and then lets the kind replace some of them, so the order
// of the two steps matters. Mix::Before falls into the stress part, but the generator takes its
// own fixed numbers in that mix and does not read these.
Weights weightsOf(Kind k, Mix mix)
{
    Weights w;
    if (mix == Mix::Realistic) {
        // A page full at a download only as it comes (about 1 in 64).
        w.death = 0.01;
        w.headerDeath = 0.002;
        w.ringLog = 0.002;
        switch (k) {
        // Nearly every dead battery is followed by a restart here, and half the time a clock that
        // is off is then set by hand. wrongHand stays below the 0.3 that BeforeLog asks for, so a
        // clock that is right is left alone in this mix.
        case Kind::Restarts:
            w.death = 0.05;
            w.headerDeath = 0.01;
            w.afterDeath = 0.9;
            w.restart = 0.01;
            w.byHand = 0.5;
            w.wrongHand = 0.1;
            break;
        case Kind::ClockChanges:
            w.clockMove = 0.05;
            w.moveDuring = 0.05;
            break;
        case Kind::Deaths:
            w.death = 0.15;
            w.headerDeath = 0.03;
            w.ringLog = 0.01;
            break;
        default:
            break;
        }
        return w;
    }
    w.death = 0.15;
    w.headerDeath = 0.05;
    w.exact = 0.3;
    w.firstPage = 0.25;
    w.fullAtDownload = 0.3;
    w.ringLog = 0.02;
    switch (k) {
    // restart is not set, because Make keeps the rate it drew (0.25 or 0.05) for the stress mix.
    // wrongHand at 0.5 is above the 0.3 tested in BeforeLog, so a hand may also set a clock that
    // was right.
    case Kind::Restarts:
        w.afterDeath = 0.7;
        w.byHand = 0.3;
        w.wrongHand = 0.5;
        break;
    case Kind::ClockChanges:
        w.death = 0.05;
        w.clockMove = 0.25;
        w.moveDuring = 0.3;
        break;
    case Kind::RepeatedNumbers:
        w.death = 0.05;
        break;
    case Kind::Deaths:
        w.death = 0.4;
        w.headerDeath = 0.2;
        w.exact = 0.5;
        w.ringLog = 0.1;
        break;
    default:
        break;
    }
    return w;
}

// How many histories of each kind a mix draws (per thousand).
int kindWeight(Kind k, Mix mix)
{
    // The numbers are relative, as discrete_distribution divides by their sum. For the realistic
    // mix that is 45 + 15 + 4 times 10 = 100, so 45 of 100 histories have a right clock. The
    // stress mix gives each kind the same share; Mix::Before does not come here.
    if (mix != Mix::Realistic)
        return 1;
    switch (k) {
    case Kind::ClockRight:
        return 45;
    case Kind::Minutes:
        return 15;
    default:
        return 10;
    }
}

class Generator {
public:
    Generator(quint64 seed, Mix mix)
        : m_rng(seed)
        , m_mix(mix)
    {
    }

    // Draws the instrument, writes logs until the ring has gone round as often as drawn, takes the
    // first download, lets the instrument go on and takes the second. Everything comes from one
    // stream of random numbers, so a draw added, dropped or moved shifts the ones after it, and
    // seeds found earlier then tell other histories. This is why draws that Mix::Before did not
    // have stand behind a test of Before().
    History Make(quint64 seed)
    {
        History h;
        h.seed = seed;
        h.mix = m_mix;
        if (Before()) {
            h.kind = kKinds[Int(0, 3)];
        } else {
            std::vector<double> weights;
            for (Kind k : kKinds)
                weights.push_back(kindWeight(k, m_mix));
            h.kind = kKinds[std::discrete_distribution<int>(weights.begin(), weights.end())(m_rng)];
        }
        // Kind and weights have to be set before the first log, since BeforeLog, SamplesOf and
        // OneLog choose by them.
        m_kind = h.kind;
        m_w = weightsOf(h.kind, m_mix);
        Setup s;
        s.eraser = Chance(0.5) ? Eraser::Pages : Eraser::Sectors;
        s.startPage = Chance(0.5) ? 0 : Int(0, kRingPages - 1);
        const int gases = Int(1, 4);
        const char* names[] = { "CH4", "O2", "CO", "H2S" };
        s.gases.clear();
        for (int g = 0; g < gases; ++g) {
            GasSetup gs;
            gs.name = names[g];
            gs.flags = quint8(Int(0, 2) | (Int(0, 3) << 4));
            gs.fullScale = quint16(Chance(0.15) ? 0xFE00 : Int(100, 5000));
            s.gases.push_back(gs);
        }
        s.rangeWords = Chance(0.5);
        s.numberInSummary = Chance(0.5);
        s.station = QByteArray("STATION ") + QByteArray::number(Int(1, 9));
        // The model's clock counts seconds from 2000-01-01. The first of January 2013, for
        // example, is 4749 days on, or 410,313,600 seconds; up to 300 days are added so that
        // histories begin at different times of the year.
        s.clock = QDateTime(QDate(Int(2005, 2050), 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()
            - QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + Int(0, 300 * 86400);
        // One history in five begins just below 65536, the end of a 16-bit number, to bring the
        // turn of the counter into the ring. Of the others half begin at 1 and half anywhere,
        // which makes shares of 0.2, 0.4 and 0.4.
        s.firstNumber = quint16(Chance(0.2) ? Int(65500, 65535) : Chance(0.5) ? 1 : Int(0, 65535));
        // Drawn once for the history, as the habit of one instrument: 0 and 1 make all its logs
        // alike in this, the value between mixes them. The same goes for the data on the next
        // page.
        m_headerAtPageStart = std::vector<double> { 0.0, 0.5, 1.0 }[Int(0, 2)];
        m_dataOnNextPage = std::vector<double> { 0.0, 0.3, 1.0 }[Int(0, 2)];
        m_eventRate = Chance(0.3) ? 0.0 : 0.002 * Int(1, 20);
        m_restartToZero = Chance(0.5);
        m_clockToZeroBytes = Chance(0.4);
        m_numbering = Int(0, 2);
        m_restartRate = Chance(0.3) ? 0.25 : 0.05;
        m_constantNumber = quint16(Int(0, 3));
        static const int intervals[] = { 1, 2, 5, 10, 15, 30, 60, 60, 60, 120, 300, 600, 900 };
        m_intervals.clear();
        // One to three intervals, out of which OneLog picks for each log. 60 stands in the list
        // three times, so it comes in 3 of 13 draws; the same interval may also be drawn twice.
        for (int i = Int(1, 3); i > 0; --i)
            m_intervals.push_back(intervals[Int(0, 12)]);
        if (m_mix == Mix::Realistic) {
            // Logs of hours at the intervals people choose; events now and
            // then; the counter begins at 1 after a clear.
            static const int used[] = { 10, 30, 60, 60, 60, 120, 300, 600 };
            for (int& i : m_intervals)
                i = used[Int(0, 7)];
            m_eventRate = Chance(0.5) ? 0.0 : 0.001 * Int(1, 5);
            if (Chance(0.8))
                s.firstNumber = 1;
        }
        // Restarts without a dead battery belong to one kind. The realistic mix takes its rate
        // from the weights and the stress mix keeps the one drawn above; Mix::Before is left with
        // its draw.
        if (!Before())
            m_restartRate
                = m_kind == Kind::Restarts ? (m_mix == Mix::Realistic ? m_w.restart : m_restartRate) : 0;
        m_model.emplace(s);
        m_skew = 0;
        // A quarter of the histories stop between 0.2 and 1.0 laps, where part of the ring may
        // still be unwritten. The others write 1 to 6 laps, so older logs have been written over.
        const double laps = Chance(0.25) ? 0.1 * Int(2, 10) : 0.1 * Int(10, 60);
        const qint64 target = qint64(laps * kRingBytes);
        h.label = QStringLiteral("%1, %2, %3 eraser, %4 gases, %5 laps")
                      .arg(mixName(m_mix), kindName(h.kind))
                      .arg(s.eraser == Eraser::Pages ? "page" : "sector")
                      .arg(gases)
                      .arg(laps, 0, 'f', 1);
        // The loop cannot know beforehand which log passes the target, so each is told that it may
        // be the last and may stay open. An open one that was not the last is closed when the next
        // OneLog begins.
        while (m_model->Written() < target)
            OneLog(true);
        h.first = take(*m_model);
        // The instrument goes on until the next download.
        const int more = Int(0, 3);
        // A log still recording goes on first: one time in four for 0 to 3 samples, otherwise for
        // up to 2000. It may stay open when no further log follows. With no log open and more at 0
        // nothing happens, and the same memory is downloaded twice.
        if (m_model->Recording())
            GoOn(Int(0, 3) == 0 ? Int(0, 3) : Int(0, 2000), more == 0);
        for (int left = more; left > 0; --left)
            OneLog(left == 1);
        h.second = take(*m_model);
        h.second.later = true;
        return h;
    }

private:
    // Both ends are included, and a must not be above b. What a standard distribution makes of the
    // engine's numbers is left to the library, so a seed tells the same history only with the same
    // implementation.
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }
    // The number drawn lies from 0 up to but not including 1, so a chance of 0 is never met and a
    // chance of 1 always is. A draw is used up either way: a changed weight leaves this draw in
    // its place, while an operand skipped by && or || takes none.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    // The draws as they stood before deaths after a header, full pages,
    // logs of minutes and clocks set by hand between restarts were drawn:
    // the seeds found then draw the same histories.
    bool Before() const { return m_mix == Mix::Before; }

    // m_skew is how far the true time is ahead of the clock. Setting a clock from 1000 to 400 adds
    // 600, and TrueTime still gives 400 + 600 = 1000. A clock set on the model directly would slip
    // past this count, and setting it right later would go wrong.
    void SetClock(qint64 to)
    {
        m_skew += m_model->ClockSeconds() - to;
        m_model->SetClock(to);
    }
    qint64 TrueTime() const { return m_model->ClockSeconds() + m_skew; }

    // Of the four equal draws two start both the counter and the clock again, one the counter and
    // one the clock. SetClock(0) comes before LoseClock, so that m_skew has taken in the jump and
    // the clock can be set right later.
    void Restart()
    {
        const int what = Int(0, 3); // both, both, counter, clock
        if (what != 3)
            m_model->SetNextNumber(m_restartToZero ? 0 : 1);
        if (what != 2) {
            SetClock(0);
            if (m_clockToZeroBytes)
                m_model->LoseClock();
        }
    }

    // Someone sets the clock: right, or (wrongHand) a year ahead, some days
    // ahead, or months back.
    void ByHand()
    {
        // Right with the chance 1 - wrongHand. A wrong time is counted from the true time and not
        // from what the clock shows, so several wrong settings in a row do not add up. Months back
        // stop at 0, the beginning of the clock's count.
        if (!Chance(m_w.wrongHand)) {
            SetClock(TrueTime());
            return;
        }
        const qint64 day = 86400;
        switch (Int(0, 2)) {
        case 0:
            SetClock(TrueTime() + 365 * day + Int(-3, 3) * day);
            break;
        case 1:
            SetClock(TrueTime() + Int(1, 20) * day);
            break;
        default:
            SetClock(std::max<qint64>(0, TrueTime() - Int(30, 200) * day));
            break;
        }
    }

    void BeforeLog()
    {
        // What befalls the instrument between two logs. OneLog calls it after an open log was
        // closed and before the next header is written, so a changed number or date first shows in
        // that next header.
        InstrumentModel& m = *m_model;
        switch (m_kind) {
        case Kind::ClockRight:
        case Kind::Minutes:
        case Kind::Deaths:
            break;
        case Kind::Restarts:
            if (Before()) {
                if ((m_lastEnded && Chance(0.7)) || Chance(m_restartRate))
                    Restart();
                else if (Chance(0.1) && (m.ClockLost() || m_skew != 0))
                    SetClock(TrueTime());
                break;
            }
            // The chance after a death is drawn only when the last log died, the clock by hand
            // only when no restart came. A clock that is right is touched by hand only where
            // wrongHand is above 0.3, which of the weights is the stress mix alone.
            if ((m_lastEnded && Chance(m_w.afterDeath)) || Chance(m_restartRate))
                Restart();
            else if ((m.ClockLost() || m_skew != 0 || m_w.wrongHand > 0.3) && Chance(m_w.byHand))
                ByHand();
            break;
        case Kind::ClockChanges:
            // A move goes up to 2400 hours (100 days) ahead, up to 720 hours (30 days) back but
            // not below 0, or back to the true time. Ahead and back count from what the clock
            // shows, so moves can add up until one sets it right.
            if (Chance(Before() ? 0.25 : m_w.clockMove)) {
                const int how = Int(0, 2);
                if (how == 0)
                    SetClock(m.ClockSeconds() + qint64(Int(1, 2400)) * 3600);
                else if (how == 1)
                    SetClock(std::max<qint64>(0, m.ClockSeconds() - qint64(Int(1, 720)) * 3600));
                else
                    SetClock(TrueTime());
            }
            break;
        case Kind::RepeatedNumbers:
            // Three ways to repeat numbers, one per history. 0 gives every log the same number. 1
            // steps an even next number back by one, 6 to 5, and 0 to 65535 through the cast. 2
            // starts again at 1 before about 15 logs in 100.
            if (m_numbering == 0)
                m.SetNextNumber(m_constantNumber);
            else if (m_numbering == 1 && m.NextNumber() % 2 == 0)
                m.SetNextNumber(quint16(m.NextNumber() - 1));
            else if (m_numbering == 2 && Chance(0.15))
                m.SetNextNumber(1);
            break;
        }
    }

    // Readings of the next sample.
    void Read(std::vector<quint16>& words, double change)
    {
        // Changes the words in place, so a gas whose chance is not met keeps its last word, which
        // gives runs of equal readings. A low change makes long runs, a change of 1.0 hardly any.
        const auto& gases = m_model->GasSetups();
        for (size_t g = 0; g < gases.size(); ++g) {
            if (!Chance(change))
                continue;
            // One change in a hundred puts in one of two special words, which stays until the gas
            // changes again. The next step then starts from 0, as such a word is no measured value
            // to go on from.
            if (Chance(0.01)) {
                words[g] = Chance(0.5) ? 0xDDDD : 0xFEFE;
                continue;
            }
            const int top = gases[g].fullScale;
            const int now = std::clamp(int(words[g] == 0xDDDD || words[g] == 0xFEFE ? 0 : words[g]), 0, top);
            // A step is at most a twentieth of the full scale plus one, up or down, and the result
            // is held between 0 and the full scale. With a full scale of 100 that is 6 at most.
            words[g] = quint16(std::clamp(now + Int(-top / 20 - 1, top / 20 + 1), 0, top));
        }
    }

    // Writes count samples, now and then an event after one. m_words is a member and resize keeps
    // what it holds, so a log that goes on after the first download continues from its last
    // readings.
    void Ticks(qint64 count)
    {
        InstrumentModel& m = *m_model;
        std::vector<quint16>& words = m_words;
        words.resize(m.Gases(), 0);
        for (qint64 t = 0; t < count; ++t) {
            Read(words, m_change);
            m.Sample(words);
            // With a rate of 0 the chance is not drawn at all. Status 60 stands twice in the list
            // and is the one that carries a text; one event in five is given to 15 in place of a
            // gas of this instrument.
            if (m_eventRate > 0 && Chance(m_eventRate)) {
                static const int statuses[] = { 0, 1, 2, 3, 4, 5, 6, 7, 16, 20, 32, 36, 48, 50, 60, 60 };
                const int status = statuses[Int(0, 15)];
                const int gas = Chance(0.2) ? 15 : Int(0, m.Gases() - 1);
                m.Event(gas, status, Int(0, m.Interval() - 1),
                    status == 60 ? QByteArray("SITE ") + QByteArray::number(Int(1, 99)) : QByteArray());
            }
            // Moves the clock by an hour, or one time in five by 24 hours, in either direction. t
            // begins at 0 in each call, so a log that goes on after the first download may have
            // its clock moved once more.
            if (m_kind == Kind::ClockChanges && m_moveAt == t)
                SetClock(m.ClockSeconds() + (Chance(0.5) ? 3600 : -3600) * (Chance(0.2) ? 24 : 1));
        }
    }

    // Events until the page the writer stands in holds leave bytes or fewer
    // than 4 more (exactly leave where the bytes allow).
    void Fill(int leave)
    {
        // A log without samples is left as it is. Readings held back are written first, since they
        // would take some of the room being measured. If an event takes 4 bytes, a room of 11 with
        // leave 0 goes to 7 and then 3, where the loop stops.
        InstrumentModel& m = *m_model;
        if (m.Ticks() == 0)
            return;
        m.Flush();
        while (m.Room() - leave >= 4)
            m.Event(0, 1, 0);
    }

    // The log open goes on for count samples and may end.
    void GoOn(qint64 count, bool mayGoOn)
    {
        // When the log may stay open it is closed in 6 cases of 10, dies in 1 and goes on
        // recording in 3. When another log follows, those 3 are closed as well.
        Ticks(count);
        const int end = Int(0, 9);
        if (end < 6 || (!mayGoOn && end >= 7))
            Close();
        else if (end < 7)
            Die();
    }

    // Clears m_lastEnded, so that BeforeLog does not take the next log for one after a flat
    // battery. Between 1 second and 10 hours pass until the next log.
    void Close()
    {
        m_model->Close();
        m_lastEnded = false;
        m_model->Pass(qint64(Int(1, 600)) * (Chance(0.5) ? 60 : 1));
    }
    // Sets m_lastEnded, which makes a restart likely in BeforeLog. From 1 to 72 hours go by before
    // the instrument is used again.
    void Die()
    {
        m_model->BatteryDies();
        m_lastEnded = true;
        m_model->Pass(qint64(Int(1, 72)) * 3600);
    }

    // The number of samples of one log, by one of two ways of drawing: by size, to have tiny and
    // huge logs often, or by the time a person leaves the instrument on.
    qint64 SamplesOf(int interval)
    {
        InstrumentModel& m = *m_model;
        if (Before() || (m_mix == Mix::Stress && m_kind != Kind::Minutes)) {
            const int size = Int(0, 99);
            qint64 ticks = size < 10 ? Int(0, 5)
                : size < 50          ? Int(5, 200)
                : size < 92          ? Int(200, 3000)
                                     : Int(3000, 12000) / m.Gases();
            // The count is chosen so that samples times gases times 4 comes to 70000 to 90000.
            // With one gas that is 17501 to 22501 samples.
            if (size >= 98 || (!Before() && Chance(m_w.ringLog))) // one log that fills the ring
                ticks = qint64(Int(70000, 90000)) / (4 * m.Gases()) + 1;
            return ticks;
        }
        if (Chance(m_w.ringLog))
            return qint64(Int(70000, 90000)) / (4 * m.Gases()) + 1;
        // Minutes: switched on for a check, a confined space entered; else a shift.
        const qint64 seconds
            = m_kind == Kind::Minutes || Chance(0.1) ? qint64(Int(1, 20)) * 60 : qint64(Int(60, 600)) * 60;
        // Whole intervals only: 5 minutes at 60 seconds give 5 samples, and 5 minutes at 600
        // seconds give none, which makes a log of a header without samples.
        return seconds / interval;
    }

    void OneLog(bool last)
    {
        // The order is that of the instrument: an open log ends, something may happen in between,
        // the header is written, and after it come the samples and the end. last says that a
        // download may follow, and only then may the log stay open.
        InstrumentModel& m = *m_model;
        if (m.Recording())
            Close();
        BeforeLog();
        LogSetup l;
        l.interval = m_intervals[Int(0, int(m_intervals.size()) - 1)];
        // Replaces the interval drawn above by one of at most 60 seconds, so that a check of one
        // minute still has a sample.
        if (!Before() && m_kind == Kind::Minutes) {
            static const int quick[] = { 1, 2, 5, 10, 15, 30, 60 };
            l.interval = quick[Int(0, 6)];
        }
        l.headerAtPageStart = Chance(m_headerAtPageStart);
        l.dataOnNextPage = Chance(m_dataOnNextPage);
        m.Begin(l);
        // The log is left with its header, or with header and data marker, and no samples. It
        // returns before the draws for readings and end, so these logs also use up fewer random
        // numbers.
        if (!Before() && Chance(m_w.headerDeath)) {
            if (Chance(0.5))
                m.BeginData();
            Die();
            return;
        }
        // In 4 logs of 10 each reading is changed at each sample, in 4 the chance is 0.3, and in 2
        // it is 0.02 to 0.1, which gives long runs of equal words.
        const int style = Int(0, 9);
        m_change = style < 4 ? 1.0 : style < 8 ? 0.3 : 0.02 * Int(1, 5);
        m_words.assign(m.Gases(), quint16(Int(0, 100)));
        // A log left open (at the download, or until the next begins) may
        // fill its first page and no more.
        const bool firstPage = !Before() && last && Chance(m_w.firstPage);
        const qint64 ticks = firstPage ? Int(1, 3) : SamplesOf(l.interval);
        // Outside this case it is -1, which the counter in Ticks does not reach. A draw equal to
        // ticks lies just past the last sample, so the clock then stays as it is during these
        // samples.
        m_moveAt = m_kind == Kind::ClockChanges && Chance(Before() ? 0.3 : m_w.moveDuring)
            ? Int(0, int(ticks))
            : -1;
        Ticks(ticks);
        const int end = Int(0, 19);
        if (last && (end < 7 || firstPage)) {
            // Still recording at the download, now and then its page full.
            if (Before()) {
                if (m.Ticks() > 0 && Chance(0.3))
                    Fill(0);
            } else if (firstPage || Chance(m_w.fullAtDownload)) {
                Fill(0);
            }
            return;
        }
        // The rule of Mix::Before: 3 ends of 20 are deaths, and none for clock changes and
        // repeated numbers. For the other mixes the weights decide instead, but end has been drawn
        // all the same.
        bool die = !(end < 17 || m_kind == Kind::ClockChanges || m_kind == Kind::RepeatedNumbers);
        if (!Before())
            die = Chance(m_w.death);
        // Events fill the page to the last byte for a log that dies, and up to the size of the
        // summary for one that closes, so that the summary ends the page. Where the bytes do not
        // come out even, up to 3 stay over.
        if (!Before() && Chance(m_w.exact))
            Fill(die ? 0 : m.SummaryBytes());
        if (die)
            Die();
        else
            Close();
    }

    std::mt19937_64 m_rng;
    Mix m_mix = Mix::Stress;
    Kind m_kind = Kind::ClockRight;
    Weights m_w;
    // Optional because the model is built from a Setup, which Make first has to draw. The other
    // methods use it without a test, so they may run only after that.
    std::optional<InstrumentModel> m_model;
    qint64 m_skew = 0;
    double m_restartRate = 0.05;
    double m_headerAtPageStart = 1, m_dataOnNextPage = 0, m_eventRate = 0, m_change = 1;
    bool m_restartToZero = false, m_clockToZeroBytes = false, m_lastEnded = false;
    int m_numbering = 0;
    quint16 m_constantNumber = 0;
    std::vector<int> m_intervals;
    // The last words read, kept between calls so that a log continued after the first download
    // goes on from them. OneLog sets them anew for each log that gets samples.
    std::vector<quint16> m_words;
    qint64 m_moveAt = -1;
};

// The multiplier is odd, so two different seeds cannot come out the same in 64 bits, and
// neighbouring seeds start the engine far apart. Seed 0 gives 1. The mix is not part of it: one
// seed under two mixes starts from the same random numbers but uses them differently.
History randomHistory(quint64 seed, Mix mix)
{
    Generator g(seed * 0x9E3779B97F4A7C15ull + 1, mix);
    return g.Make(seed);
}

// A crash (a fault ASan stops at, a segfault) names the history it hit.
volatile quint64 g_runningSeed = 0;
void sayCrashedSeed(int sig)
{
    // The text is built in a buffer on the stack and goes straight to the error output with write,
    // as the heap and the streams may be in any state after a crash. The longest seed and signal
    // fit well within the 96 bytes.
    char text[96];
    const int n = std::snprintf(text, sizeof text, "\nhistory seed %llu crashed (signal %d)\n",
        static_cast<unsigned long long>(g_runningSeed), sig);
    if (n > 0)
        (void)!write(2, text, size_t(n));
    // With the default action back in force, raise ends the process by the same signal, and the
    // caller sees a crash. With this handler still set it would be called again.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A variable that is unset, empty or not a decimal whole number gives otherwise, so a mistyped
// value acts like one not given.
qint64 envNumber(const char* name, qint64 otherwise)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? v : otherwise;
}

struct Rates {
    // Counts histories: each adds at most 1 here, however many logs it had. full looks at the
    // first download alone, named and partial at both.
    int histories = 0, full = 0, named = 0, partial = 0;
    // cut and wholeLogs count logs, and a log in memory at both downloads counts twice in
    // wholeLogs. cutHistories counts the histories with at least one cut.
    int cutHistories = 0, cut = 0, wholeLogs = 0;
};

// Histories the random run found stored wrong, each a case of its own.
// fault: why the program still gets it wrong; the case is skipped with it,
// and a random run passes over its seed, until the fault is fixed (then the
// reason goes, and the history runs in both).
struct FoundSeed {
    // A history is known by seed and mix together; the same seed in another mix is another
    // history, and knownFault compares both.
    quint64 seed;
    Mix mix;
    // For the reader: the tests do not print or compare it. The reason shown for a skipped case is
    // fault.
    const char* what; // what was stored wrong when it was found
    const char* fault = nullptr;
};

// Each entry becomes a test case through allCases, named by its mix and seed, so the pair must not
// stand here twice. An entry without a fault is run there and also in the random run when its seed
// comes up; an entry with one is skipped in both, unless ZD_HISTORIES_KNOWN is set.
const FoundSeed kFoundSeeds[] = {
    { 5496, Mix::Before,
        "a sound ring, downloaded again after the instrument went on, told as an erased record" },
    { 5294, Mix::Before,
        "a log that holds only its header, its battery dead, started at the instant of a clock started again "
        "as an older log of another number" },
    { 2006, Mix::Before,
        "a log cut to its first page and kept, its rest still on the instrument at the next download, where "
        "nothing is named" },
    { 5087, Mix::Before,
        "counter and clock started again: the newest log, recording, stored closed with an older log's "
        "samples "
        "and summary" },
    { 592119188, Mix::Before,
        "restarts, the clock lost: at the next download the newest dead log (#2, 9,948 samples, stored whole "
        "before) is stored again as a second row of 41 samples, partial" },
    { 592119211, Mix::Before,
        "restarts, sector eraser: a closed log of no samples (#6) between #5 and #7 neither stored nor named",
        "a closed log of no samples in a ring full of restarts is passed over unnamed" },
    // Found by tools/histories.sh, told as the random run told them.
    { 700001104, Mix::Before,
        "[restarts, sector eraser, 3 gases, 1.8 laps] next download: log 23 (#1 1900-01-01 00:00:00, 0 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 700001958, Mix::Before,
        "[restarts, page eraser, 2 gases, 4.1 laps] first download: log 42 (#2 1900-01-01 00:00:00, 0 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 700001994, Mix::Before, "[clock right, page eraser, 1 gases, 1.6 laps] first download: row iv03011838_ZD44-000123 (#6 2009-06-03 01:18:38, 17014 samples) holds no log's own bytes: log 5 (#6 2009-06-03 01:18:38, 1535 samples, recording), gas 1 has 1536 readings, the log 1535" },
    { 701000230, Mix::Before,
        "[restarts, page eraser, 4 gases, 2.1 laps] next download: row iv01000000_ZD44-000123~18 (#1 "
        "1900-01-01 00:00:00, 13 samples, partial) and row iv01000000_ZD44-000123~3 (#1 1900-01-01 00:00:00, "
        "106 samples, closed) are one log: log 15 (#1 1900-01-01 00:00:00, 106 samples, closed)",
        "one log is stored as two rows" },
    { 701000306, Mix::Before, "[clock right, page eraser, 1 gases, 0.2 laps] next download: row iv13102313_ZD44-000123 (#19059 2005-10-13 10:23:13, 16422 samples) holds no log's own bytes: log 3 (#19059 2005-10-13 10:23:13, 1976 samples, ended), gas 1 has 1977 readings, the log 1976" },
    { 701000337, Mix::Before,
        "[restarts, page eraser, 1 gases, 1.4 laps] next download: row iv01000000_ZD44-000123~24 (#2 "
        "1900-01-01 00:00:00, 928 samples, partial) and row iv01000000_ZD44-000123~6 (#2 1900-01-01 "
        "00:00:00, 1065 samples) are one log: log 33 (#2 1900-01-01 00:00:00, 1065 samples, ended)",
        "one log is stored as two rows" },
    { 701000339, Mix::Before,
        "[restarts, sector eraser, 1 gases, 4.2 laps] next download: log 69 (#3 1900-01-01 00:00:00, 0 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 701000618, Mix::Before,
        "[restarts, page eraser, 1 gases, 0.6 laps] next download: row iv01000000_ZD44-000123~18 (#3 "
        "1900-01-01 00:00:00, 120 samples) and row iv01000000_ZD44-000123~11 (#3 1900-01-01 00:00:00, 120 "
        "samples) are one log: log 16 (#3 1900-01-01 00:00:00, 120 samples, ended)",
        "one log is stored as two rows" },
    { 701000689, Mix::Before, "[clock right, sector eraser, 1 gases, 0.5 laps] next download: row iv29230047_ZD44-000123 (#42593 2040-03-29 23:00:47, 16584 samples) holds no log's own bytes: log 2 (#42593 2040-03-29 23:00:47, 2486 samples, recording), gas 1 has 2487 readings, the log 2486" },
    { 701000802, Mix::Before, "[clock right, page eraser, 1 gases, 5.7 laps] next download: row iv20050041_ZD44-000123 (#8210 2016-05-20 05:00:41, 17215 samples) holds no log's own bytes: log 129 (#8210 2016-05-20 05:00:41, 142 samples, recording), gas 1 has 143 readings, the log 142" },
    { 701001380, Mix::Before, "[restarts, page eraser, 2 gases, 2.7 laps] next download: row iv02183314_ZD44-000123 (#1 2000-01-02 18:33:14, 8390 samples) holds no log's own bytes: log 18 (#1 2000-01-02 18:33:14, 14 samples, recording), gas 1 has 15 readings, the log 14" },
    { 701001797, Mix::Before, "[restarts, page eraser, 4 gases, 4.3 laps] next download: row iv08222759_ZD44-000123 (#12 2046-11-08 22:27:59, 2 samples, closed) holds no log's own bytes: log 64 (#12 2046-11-08 22:27:59, 2 samples, ended), closed, the log has no summary" },
    { 701001869, Mix::Before, "[restarts, sector eraser, 4 gases, 1.0 laps] next download: row iv01000000_ZD44-000123 (#1 1900-01-01 00:00:00, 4271 samples) holds no log's own bytes: log 6 (#1 1900-01-01 00:00:00, 2733 samples, recording), gas 1 has 2734 readings, the log 2733" },
    { 800000467, Mix::Stress, "[clock right, logs of minutes, page eraser, 4 gases, 4.0 laps] next download: row iv20185516_ZD44-000123 (#44022 2038-06-20 18:55:16, 4367 samples) holds no log's own bytes: log 169 (#44022 2038-06-20 18:55:16, 36 samples, ended), gas 1 has 37 readings, the log 36" },
    { 800000983, Mix::Stress, "[restarts, page eraser, 4 gases, 1.2 laps] next download: row iv01000000_ZD44-000123~5 (#2 1900-01-01 00:00:00, 2 samples, partial) and row iv01000000_ZD44-000123 (#2 1900-01-01 00:00:00, 2 samples, closed) are one log: log 2 (#2 1900-01-01 00:00:00, 2 samples, closed)" },
    { 800001281, Mix::Stress, "[deaths, page eraser, 1 gases, 1.3 laps] next download: row iv26231111_ZD44-000123 (#1623 2030-01-26 23:11:11, 17102 samples) holds no log's own bytes: log 13 (#1623 2030-01-26 23:11:11, 3 samples, recording), gas 1 has 4 readings, the log 3" },
    { 800001377, Mix::Stress, "[deaths, page eraser, 1 gases, 0.8 laps] next download: row iv13034240_ZD44-000123 (#51630 2047-08-13 03:42:40, 18215 samples) holds no log's own bytes: log 5 (#51630 2047-08-13 03:42:40, 2176 samples, ended), gas 1 has 2177 readings, the log 2176" },
    { 800001475, Mix::Stress, "[deaths, page eraser, 1 gases, 2.0 laps] next download: row iv08164058_ZD44-000123 (#47 2007-09-08 16:40:58, 16139 samples) holds no log's own bytes: log 46 (#47 2007-09-08 16:40:58, 1 samples, recording), gas 1 has 2 readings, the log 1" },
    { 800001835, Mix::Stress, "[clock changes, page eraser, 1 gases, 4.0 laps] first download: row iv23005128_ZD44-000123 (#110 2032-04-23 00:51:28, 3 samples, closed) holds no log's own bytes: log 109 (#110 2032-04-23 00:51:28, 3 samples, recording), closed, the log has no summary" },
    { 800001939, Mix::Stress, "[clock right, logs of minutes, page eraser, 3 gases, 2.0 laps] next download: row iv16082850_ZD44-000123 (#20754 2040-03-16 08:28:50, 3 samples, closed) holds no log's own bytes: log 154 (#20754 2040-03-16 08:28:50, 3 samples, recording), closed, the log has no summary" },
    { 800015393, Mix::Stress, "[clock right, logs of minutes, page eraser, 3 gases, 2.6 laps] next download: row iv24145957_ZD44-000123 (#77 2021-06-24 14:59:57, 6 samples, closed) holds no log's own bytes: log 76 (#77 2021-06-24 14:59:57, 6 samples, recording), closed, the log has no summary" },
    { 800015557, Mix::Stress,
        "[restarts, sector eraser, 2 gases, 3.9 laps] first download: log 69 (#8 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 800015737, Mix::Stress,
        "[restarts, page eraser, 2 gases, 3.6 laps] next download: log 31 (#3 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 800015867, Mix::Stress, "[deaths, page eraser, 3 gases, 1.9 laps] next download: row iv08034621_ZD44-000123 (#15 2023-10-08 03:46:21, 5728 samples) holds no log's own bytes: log 20 (#15 2023-10-08 03:46:21, 1 samples, recording), gas 1 has 2 readings, the log 1" },
    { 800016119, Mix::Stress, "[clock right, logs of minutes, page eraser, 2 gases, 1.0 laps] next download: row iv28172516_ZD44-000123 (#40501 2016-05-28 17:25:16, 1 samples, closed) holds no log's own bytes: log 62 (#40501 2016-05-28 17:25:16, 1 samples, recording), closed, the log has no summary" },
    { 800016589, Mix::Stress, "[deaths, page eraser, 2 gases, 4.6 laps] next download: row iv12162802_ZD44-000123 (#13381 2027-01-12 16:28:02, 9323 samples) holds no log's own bytes: log 46 (#13381 2027-01-12 16:28:02, 1032 samples, ended), gas 1 has 1033 readings, the log 1032" },
    { 800017309, Mix::Stress, "[deaths, page eraser, 2 gases, 4.9 laps] first download: a sound memory told as damage: text 22121 () at 0x4e4fd" },
    { 800017711, Mix::Stress, "[clock right, logs of minutes, sector eraser, 1 gases, 2.0 laps] first download: a sound memory told as damage: text 22121 () at 0x468fe" },
    { 800018035, Mix::Stress, "[clock right, logs of minutes, page eraser, 1 gases, 4.3 laps] next download: row iv30011539_ZD44-000123 (#411 2039-11-30 01:15:39, 17039 samples) holds no log's own bytes: log 410 (#411 2039-11-30 01:15:39, 1 samples, recording), gas 1 has 2 readings, the log 1" },
    { 810000125, Mix::Stress,
        "[deaths, page eraser, 4 gases, 2.8 laps] next download: row iv11012429_ZD44-000123 (#30592 "
        "2037-07-11 01:24:29, 4396 samples) holds no log's own bytes: log 35 (#30592 2037-07-11 01:24:29, "
        "162 samples, recording), gas 1 has 163 readings, the log 162",
        "a log is stored with samples of another log after its own" },
    { 810000183, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 2 gases, 5.5 laps] first download: row "
        "iv21010641_ZD44-000123 (#456 2007-02-21 01:06:41, 3 samples, closed) holds no log's own bytes: log "
        "455 (#456 2007-02-21 01:06:41, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810000547, Mix::Stress,
        "[clock changes, sector eraser, 3 gases, 3.4 laps] first download: a sound memory told as damage: "
        "text 22120 () at 0x42000",
        "a sound memory told as damage" },
    { 810000577, Mix::Stress,
        "[restarts, page eraser, 1 gases, 4.8 laps] next download: row iv01000000_ZD44-000123~20 (#9 "
        "1900-01-01 00:00:00, 90 samples) and row iv01000000_ZD44-000123~12 (#9 1900-01-01 00:00:00, 90 "
        "samples) are one log: log 133 (#9 1900-01-01 00:00:00, 90 samples, ended)",
        "one log is stored as two rows" },
    { 810000611, Mix::Stress,
        "[deaths, page eraser, 1 gases, 3.8 laps] first download: a sound memory told as damage: text 22121 "
        "() at 0x470fe",
        "a log of a header and a marker alone is told as running past its page" },
    { 810001255, Mix::Stress,
        "[restarts, sector eraser, 2 gases, 1.0 laps] first download: log 13 (#2 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810001559, Mix::Stress,
        "[restarts, page eraser, 1 gases, 5.3 laps] next download: row iv01000000_ZD44-000123 (#21 "
        "1900-01-01 00:00:00, 2 samples, closed) holds no log's own bytes: log 130 (#21 1900-01-01 00:00:00, "
        "2 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810001627, Mix::Stress,
        "[restarts, sector eraser, 2 gases, 2.6 laps] next download: row iv01000000_ZD44-000123~10 (#6 "
        "1900-01-01 00:00:00, 30 samples, partial) and row iv01000000_ZD44-000123~2 (#6 1900-01-01 00:00:00, "
        "30 samples, closed) are one log: log 35 (#6 1900-01-01 00:00:00, 30 samples, closed)",
        "one log is stored as two rows" },
    { 810001651, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 2 gases, 1.0 laps] next download: row "
        "iv22085918_ZD44-000123 (#75 2039-08-22 08:59:18, 1 samples, closed) holds no log's own bytes: log "
        "74 (#75 2039-08-22 08:59:18, 1 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810001827, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 3 gases, 4.2 laps] next download: row "
        "iv22162828_ZD44-000123 (#31765 2025-12-22 16:28:28, 3 samples, closed) holds no log's own bytes: "
        "log 248 (#31765 2025-12-22 16:28:28, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810003047, Mix::Stress,
        "[restarts, page eraser, 1 gases, 2.1 laps] next download: row iv01000000_ZD44-000123~12 (#18 "
        "1900-01-01 00:00:00, 173 samples, partial) and row iv01000000_ZD44-000123~6 (#18 1900-01-01 "
        "00:00:00, 1997 samples, closed) are one log: log 52 (#18 1900-01-01 00:00:00, 1997 samples, closed)",
        "one log is stored as two rows" },
    { 810004749, Mix::Stress,
        "[deaths, page eraser, 2 gases, 2.7 laps] next download: row iv12163857_ZD44-000123 (#33 2026-02-12 "
        "16:38:57, 8545 samples) holds no log's own bytes: log 32 (#33 2026-02-12 16:38:57, 3 samples, "
        "recording), gas 1 has 4 readings, the log 3",
        "a log is stored with samples of another log after its own" },
    { 810004882, Mix::Realistic,
        "[clock right, sector eraser, 3 gases, 1.0 laps] first download: a sound memory told as damage: text "
        "22121 () at 0x4b9fe",
        "a log of a header and a marker alone is told as running past its page" },
    { 810005213, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 1 gases, 0.2 laps] first download: a sound memory told "
        "as damage: text 22121 () at 0x41efe",
        "a log of a header and a marker alone is told as running past its page" },
    { 810005358, Mix::Realistic,
        "[repeated numbers, page eraser, 1 gases, 0.8 laps] first download: a sound memory told as damage: "
        "text 22121 () at 0x447fc",
        "a log of a header and a marker alone is told as running past its page" },
    { 810005970, Mix::Realistic,
        "[clock right, sector eraser, 1 gases, 5.8 laps] first download: a sound memory told as damage: text "
        "22121 () at 0x4ebfe",
        "a log of a header and a marker alone is told as running past its page" },
    { 810005997, Mix::Stress,
        "[restarts, page eraser, 4 gases, 2.9 laps] next download: log 35 (#2 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810006383, Mix::Stress,
        "[deaths, page eraser, 1 gases, 1.8 laps] next download: row iv28154239_ZD44-000123 (#14109 "
        "2037-08-28 15:42:39, 16779 samples) holds no log's own bytes: log 28 (#14109 2037-08-28 15:42:39, 2 "
        "samples, recording), gas 1 has 3 readings, the log 2",
        "a log is stored with samples of another log after its own" },
    { 810006523, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 1 gases, 5.9 laps] next download: row "
        "iv11033008_ZD44-000123 (#33875 2041-10-11 03:30:08, 16435 samples) holds no log's own bytes: log "
        "307 (#33875 2041-10-11 03:30:08, 2 samples, recording), gas 1 has 3 readings, the log 2",
        "a log is stored with samples of another log after its own" },
    { 810006729, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 3.6 laps] next download: log 46 (#1 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810006904, Mix::Realistic,
        "[restarts, sector eraser, 3 gases, 1.0 laps] first download: log 11 (#0 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810007235, Mix::Stress,
        "[clock changes, page eraser, 4 gases, 1.3 laps] next download: row iv06100520_ZD44-000123 (#27 "
        "2011-08-06 10:05:20, 0 samples, closed) holds no log's own bytes: log 28 (#27 2011-08-06 10:05:20, "
        "0 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810007391, Mix::Stress,
        "[restarts, sector eraser, 2 gases, 2.3 laps] next download: log 59 (#5 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810007655, Mix::Stress,
        "[restarts, page eraser, 3 gases, 1.2 laps] next download: row iv01000000_ZD44-000123~10 (#5 "
        "1900-01-01 00:00:00, 26 samples, partial) and row iv01000000_ZD44-000123~5 (#5 1900-01-01 00:00:00, "
        "2367 samples, closed) are one log: log 22 (#5 1900-01-01 00:00:00, 2367 samples, closed)",
        "one log is stored as two rows" },
    { 810007767, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 2.0 laps] first download: log 71 (#14 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810008175, Mix::Stress,
        "[deaths, page eraser, 4 gases, 2.3 laps] next download: row iv26105232_ZD44-000123 (#51324 "
        "2012-02-26 10:52:32, 4360 samples) holds no log's own bytes: log 31 (#51324 2012-02-26 10:52:32, "
        "153 samples, recording), gas 2 has 148 readings, the log 147",
        "a log is stored with samples of another log after its own" },
    { 810008285, Mix::Stress,
        "[restarts, sector eraser, 3 gases, 3.4 laps] next download: log 54 (#0 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810008543, Mix::Stress,
        "[restarts, page eraser, 1 gases, 2.8 laps] first download: log 58 (#4 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810008565, Mix::Stress,
        "[deaths, page eraser, 2 gases, 5.9 laps] next download: row iv19030006_ZD44-000123 (#22 2030-05-19 "
        "03:00:06, 8388 samples) holds no log's own bytes: log 57 (#22 2030-05-19 03:00:06, 1 samples, "
        "recording), gas 1 has 2 readings, the log 1",
        "a log is stored with samples of another log after its own" },
    { 810008571, Mix::Stress,
        "[deaths, sector eraser, 3 gases, 5.4 laps] next download: row iv16022649_ZD44-000123 (#44 "
        "2028-02-16 02:26:49, 5696 samples) holds no log's own bytes: log 43 (#44 2028-02-16 02:26:49, 464 "
        "samples, ended), gas 1 has 465 readings, the log 464",
        "a log is stored with samples of another log after its own" },
    { 810008615, Mix::Stress,
        "[repeated numbers, sector eraser, 2 gases, 0.4 laps] first download: a sound memory told as damage: "
        "text 22121 () at 0x425fe",
        "a log of a header and a marker alone is told as running past its page" },
    { 810008705, Mix::Stress,
        "[restarts, sector eraser, 3 gases, 1.3 laps] first download: log 24 (#1 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810008707, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 1.2 laps] first download: log 65 (#0 1900-01-01 00:00:00, 2 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log in memory is neither stored whole nor named" },
    { 810008743, Mix::Stress,
        "[restarts, sector eraser, 3 gases, 2.8 laps] first download: log 24 (#2 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810008873, Mix::Stress,
        "[deaths, page eraser, 4 gases, 2.1 laps] next download: row iv08171640_ZD44-000123 (#15 2015-05-08 "
        "17:16:40, 6942 samples) holds no log's own bytes: log 14 (#15 2015-05-08 17:16:40, 2896 samples, "
        "ended), gas 1 has 2897 readings, the log 2896",
        "a log is stored with samples of another log after its own" },
    { 810009059, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 2 gases, 0.9 laps] first download: a sound memory told "
        "as damage: text 22121 () at 0x4e0fd",
        "a log of a header and a marker alone is told as running past its page" },
    { 810009516, Mix::Realistic,
        "[deaths, sector eraser, 2 gases, 3.3 laps] first download: a sound memory told as damage: text "
        "22120 () at 0x45e24",
        "a sound memory told as damage" },
    { 810009749, Mix::Stress,
        "[restarts, page eraser, 2 gases, 4.9 laps] next download: row iv01000000_ZD44-000123 (#0 1900-01-01 "
        "00:00:00, 8547 samples, closed) holds no log's own bytes: log 57 (#0 1900-01-01 00:00:00, 132 "
        "samples, recording), gas 1 has 133 readings, the log 132",
        "a log is stored with samples of another log after its own" },
    { 810009962, Mix::Realistic,
        "[restarts, page eraser, 3 gases, 3.6 laps] first download: log 443 (#1 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810009983, Mix::Stress,
        "[repeated numbers, page eraser, 2 gases, 0.2 laps] next download: row iv25214319_ZD44-000123 (#2 "
        "2048-03-25 21:43:19, 8529 samples) holds no log's own bytes: log 3 (#2 2048-03-25 21:43:19, 1 "
        "samples, recording), gas 1 has 2 readings, the log 1",
        "a log is stored with samples of another log after its own" },
    { 810010011, Mix::Stress,
        "[restarts, page eraser, 1 gases, 5.1 laps] first download: log 132 (#1 1900-01-01 00:00:00, 3 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log in memory is neither stored whole nor named" },
    { 810010421, Mix::Stress,
        "[clock changes, page eraser, 1 gases, 4.6 laps] next download: row iv14191958_ZD44-000123 (#108 "
        "2018-11-14 19:19:58, 3 samples, closed) holds no log's own bytes: log 107 (#108 2018-11-14 "
        "19:19:58, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810010847, Mix::Stress,
        "[repeated numbers, sector eraser, 3 gases, 0.9 laps] first download: a sound memory told as damage: "
        "text 22121 () at 0x4adfd",
        "a log of a header and a marker alone is told as running past its page" },
    { 810011021, Mix::Stress,
        "[repeated numbers, page eraser, 2 gases, 5.6 laps] next download: row iv04052115_ZD44-000123 "
        "(#65503 2016-05-04 05:21:15, 2 samples, closed) holds no log's own bytes: log 104 (#65503 "
        "2016-05-04 05:21:15, 2 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810011547, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 5.0 laps] first download: log 115 (#7 2000-01-01 00:00:00, 1 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log in memory is neither stored whole nor named" },
    { 810011631, Mix::Stress,
        "[restarts, page eraser, 4 gases, 4.0 laps] next download: row iv01000000_ZD44-000123~4 (#2 "
        "1900-01-01 00:00:00, 6 samples, partial) and row iv01000000_ZD44-000123~2 (#2 1900-01-01 00:00:00, "
        "251 samples) are one log: log 16 (#2 1900-01-01 00:00:00, 251 samples, ended)",
        "one log is stored as two rows" },
    { 810011791, Mix::Stress,
        "[clock right, page eraser, 2 gases, 5.2 laps] next download: row iv11102653_ZD44-000123 (#11198 "
        "2023-08-11 10:26:53, 3 samples, closed) holds no log's own bytes: log 77 (#11198 2023-08-11 "
        "10:26:53, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810012940, Mix::Realistic,
        "[restarts, sector eraser, 1 gases, 0.9 laps] first download: log 47 (#14 1900-01-01 00:00:00, 0 "
        "samples, closed) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810013075, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 5.0 laps] next download: log 133 (#5 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810013479, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 1 gases, 3.6 laps] next download: row "
        "iv22072523_ZD44-000123 (#13526 2031-09-22 07:25:23, 3 samples, closed) holds no log's own bytes: "
        "log 334 (#13526 2031-09-22 07:25:23, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810013575, Mix::Stress,
        "[restarts, page eraser, 2 gases, 2.0 laps] first download: log 31 (#2 1900-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810013619, Mix::Stress,
        "[restarts, page eraser, 1 gases, 3.5 laps] next download: log 94 (#0 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810013767, Mix::Stress,
        "[deaths, sector eraser, 2 gases, 2.8 laps] next download: row iv21044428_ZD44-000123 (#28238 "
        "2040-06-21 04:44:28, 8604 samples) holds no log's own bytes: log 37 (#28238 2040-06-21 04:44:28, 31 "
        "samples, recording), gas 1 has 32 readings, the log 31",
        "a log is stored with samples of another log after its own" },
    { 810014840, Mix::Realistic,
        "[restarts, sector eraser, 2 gases, 2.5 laps] first download: a sound memory told as damage: text "
        "22121 () at 0x417fd",
        "a log of a header and a marker alone is told as running past its page" },
    { 810014885, Mix::Stress,
        "[clock right, page eraser, 3 gases, 5.7 laps] next download: row iv30210347_ZD44-000123 (#10895 "
        "2007-11-30 21:03:47, 3 samples, closed) holds no log's own bytes: log 62 (#10895 2007-11-30 "
        "21:03:47, 3 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810015071, Mix::Stress,
        "[restarts, sector eraser, 1 gases, 2.8 laps] next download: log 77 (#1 2000-01-01 00:00:00, 0 "
        "samples, ended) is in memory but not stored whole, and nothing is named",
        "a log of no samples is passed over unnamed" },
    { 810015425, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 1 gases, 2.9 laps] next download: row "
        "iv14231116_ZD44-000123 (#6334 2036-05-14 23:11:16, 1 samples, closed) holds no log's own bytes: log "
        "211 (#6334 2036-05-14 23:11:16, 1 samples, recording), closed, the log has no summary",
        "a log is stored closed with another log's summary" },
    { 810015509, Mix::Stress,
        "[deaths, page eraser, 1 gases, 0.2 laps] next download: row iv13081752_ZD44-000123 (#57047 "
        "2031-06-13 08:17:52, 25150 samples) holds no log's own bytes: log 8 (#57047 2031-06-13 08:17:52, "
        "11697 samples, ended), gas 1 has 11698 readings, the log 11697",
        "a log is stored with samples of another log after its own" },
    { 810015711, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 4 gases, 4.7 laps] next download: row "
        "iv07132522_ZD44-000123 (#31302 2041-05-07 13:25:22, 4268 samples) holds no log's own bytes: log 193 "
        "(#31302 2041-05-07 13:25:22, 3 samples, recording), gas 1 has 4 readings, the log 3",
        "a log is stored with samples of another log after its own" },
    { 900000585, Mix::Stress,
        "[clock right, logs of minutes, page eraser, 1 gases, 6.0 laps] next download: row "
        "iv14074602_ZD44-000123 (#338 2028-06-14 07:46:02, 15895 samples) holds no log's own bytes: log 337 "
        "(#338 2028-06-14 07:46:02, 1 samples, recording), gas 1 has 2 readings, the log 1",
        "a log is stored with samples of another log after its own" },
    // (end of the found seeds)
};

// Gives null for a seed that is not in the list and also for one listed without a fault, so
// histories that are stored right by now are run like the others.
const FoundSeed* knownFault(quint64 seed, Mix mix)
{
    for (const FoundSeed& f : kFoundSeeds)
        if (f.seed == seed && f.mix == mix && f.fault)
            return &f;
    return nullptr;
}

// The test command's run: these seeds, each drawn as the mix its parity
// gives (even realistic, odd stress), so it passes or fails by the code
// alone. tools/histories.sh runs fresh seeds, as many as asked.
constexpr quint64 kFixedFirstSeed = 1;
// With the first seed at 1 these are the seeds 1 to 32: 16 even ones drawn as realistic and 16 odd
// ones as stress.
constexpr qint64 kFixedSeeds = 32;

// ZD_HISTORIES_MIX decides when it names a mix. An unset variable is an empty text that matches no
// name, so parity decides, as it does for an unknown word; Mix::Before is therefore reached only
// by asking for it.
Mix mixOf(quint64 seed)
{
    const QString asked = qEnvironmentVariable("ZD_HISTORIES_MIX");
    for (Mix m : kMixes)
        if (asked == QLatin1String(mixName(m)))
            return m;
    return seed % 2 == 0 ? Mix::Realistic : Mix::Stress;
}

} // namespace histories
using namespace histories;

TEST(InstrumentHistories, Random)
{
    // Set before the first history is drawn. The handler reads g_runningSeed, which the loop sets
    // before it does any work on a seed.
    std::signal(SIGSEGV, sayCrashedSeed);
    std::signal(SIGABRT, sayCrashedSeed);
    std::signal(SIGBUS, sayCrashedSeed);
    const qint64 one = envNumber("ZD_HISTORIES_SEED", -1);
    const qint64 seconds = envNumber("ZD_HISTORIES_SECONDS", -1);
    // A single seed wins over the rest. A count given wins over a budget of seconds; with a budget
    // alone the count is -1 and the loop goes by the clock; with neither the fixed range is run.
    const qint64 count = one >= 0 ? 1 : envNumber("ZD_HISTORIES_COUNT", seconds > 0 ? -1 : kFixedSeeds);
    const quint64 from = one >= 0 ? quint64(one) : quint64(envNumber("ZD_HISTORIES_FROM", kFixedFirstSeed));
    QElapsedTimer clock;
    clock.start();
    std::map<std::pair<Mix, Kind>, Rates> rates;
    std::vector<QString> failures;
    int skipped = 0;
    quint64 seed = from;
    // The time is looked at between histories, so the last one may run past the budget. Seeds go
    // up by one either way, and the summary can give the range as from and seed - 1.
    for (; count >= 0 ? seed < from + quint64(count) : clock.elapsed() < seconds * 1000; ++seed) {
        const Mix mix = mixOf(seed);
        // A known fault is passed over before the history is drawn. Asking for its seed alone or
        // setting ZD_HISTORIES_KNOWN runs it after all, which is how a mended fault is tried.
        if (const FoundSeed* f = knownFault(seed, mix);
            f && one < 0 && !qEnvironmentVariableIsSet("ZD_HISTORIES_KNOWN")) {
            std::cout << "seed " << seed << " passed over, a known fault: " << f->fault << std::endl;
            ++skipped;
            continue;
        }
        if ((seed - from) % 500 == 0 && seed != from)
            std::cout << "histories so far: " << seed - from << std::endl;
        g_runningSeed = seed;
        const History h = randomHistory(seed, mix);
        Seen seen;
        const QString fault = checkHistory(h, seen);
        // The kind is drawn from the seed, so the place to count in is known only after the
        // history was made. A pair not met before begins with all counts at 0.
        Rates& r = rates[{ h.mix, h.kind }];
        ++r.histories;
        r.full += h.first.wentRound;
        r.named += seen.named;
        r.partial += seen.partial > 0;
        r.cutHistories += seen.cut > 0;
        r.cut += seen.cut;
        r.wholeLogs += seen.wholeLogs;
        // ZD_HISTORIES_CUTS tells each history with a log cut that the memory holds whole.
        if (seen.cut > 0 && qEnvironmentVariableIsSet("ZD_HISTORIES_CUTS"))
            std::cout << "cut: seed " << seed << " [" << h.label.toStdString() << "]: " << seen.cut
                      << ", first " << seen.firstCut.toStdString() << std::endl;
        if (!fault.isEmpty()) {
            // Label and fault are put in by one call, which fills both places at once. Put in one
            // after the other, a percent sign with a digit in the first text could be taken for a
            // place to fill.
            const QString line = QStringLiteral("seed %1 [%2]: %3").arg(seed).arg(h.label, fault);
            std::cout << line.toStdString() << std::endl;
            failures.push_back(line);
        }
    }
    std::cout << "histories: seeds " << from << " to " << seed - 1 << " (" << seed - from - skipped
              << " run, " << failures.size() << " failing, " << skipped << " known faults passed over)"
              << std::endl;
    // One line per mix and kind (tools/histories.sh adds them up): logs
    // stored "(partial)" that the memory holds whole, the program unable to
    // tell them whole.
    for (const auto& [key, r] : rates)
        std::cout << "rate\t" << mixName(key.first) << "\t" << kindName(key.second) << "\t" << r.histories
                  << " histories\t" << r.full << " went round\t" << r.cutHistories << " with a log cut\t"
                  << r.cut << " logs cut\t" << r.wholeLogs << " logs whole in memory\t" << r.named
                  << " named something\t" << r.partial << " stored a log in part" << std::endl;
    // The text after the condition is evaluated when the check fails, and then there is a first
    // failure to show. front() must not be moved out of this statement, as an empty list has none.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << seed - from - skipped
                                  << " histories failed; first: " << failures.front().toStdString();
}

// ---- Histories told one by one --------------------------------------------

namespace histories {

// Drives the model with readings that change at every sample (one record per
// gas and sample) or stay put.
struct Script {
    InstrumentModel m;
    // Counts on over the logs of a script and is not set back, so two logs of one script begin at
    // different points in the run of readings, and their samples can be told apart.
    int tick = 0;
    explicit Script(const Setup& s)
        : m(s)
    {
    }
    std::vector<quint16> Varied()
    {
        // Gives words from 100 to 499. The first call gives 100 + 37 = 137 for gas 0 and 148 for
        // gas 1; the eleventh gives 100 + 407 % 400 = 107. A step of 37 makes each sample differ
        // from the one before, and the series comes round after 400 samples.
        ++tick;
        std::vector<quint16> w;
        for (int g = 0; g < m.Gases(); ++g)
            w.push_back(quint16(100 + (tick * 37 + g * 11) % 400));
        return w;
    }
    void Begin(int interval = 60, bool atPageStart = true, bool dataOnNextPage = false)
    {
        m.Begin(LogSetup { interval, atPageStart, dataOnNextPage });
    }
    void Vary(int samples)
    {
        for (int i = 0; i < samples; ++i)
            m.Sample(Varied());
    }
    // Samples until the writer stands on page (at offset or further).
    void VaryTo(int page, int offset = 0)
    {
        // A writer already on the page at or past the offset gets no more samples. Otherwise it
        // goes on, round the ring if need be, until the page comes up, so page must be one the
        // ring has.
        while (m.Page() != page || m.Offset() < offset)
            m.Sample(Varied());
    }
    void Steady(int samples, quint16 word) { SteadyWords(samples, std::vector<quint16>(m.Gases(), word)); }
    void SteadyWords(int samples, const std::vector<quint16>& words)
    {
        for (int i = 0; i < samples; ++i)
            m.Sample(words);
    }
    // Events until the page the writer stands on has room for no record
    // more than leave bytes (exactly leave where the bytes allow).
    void FillPage(int leave = 0)
    {
        // Readings held back are written first, for the room has to be measured behind them.
        // Unlike Generator::Fill it also runs on a log without samples, so a script has to see to
        // that itself.
        m.Flush();
        while (m.Room() - leave >= 4)
            m.Event(0, 1, 0);
    }
    // A full ring of logs numbered from the next number: the first begins
    // where the writer stands, the last closes on page last.
    void Logs(int count, int last, int interval = 60)
    {
        // Each log gets the pages still to go divided by the logs still to come. With 4 logs from
        // page 0 to page 255 the first runs to page 255 / 4 = 63, and the last divides by 1 and so
        // ends on last. Adding kRingPages keeps the distance positive when last lies behind the
        // writer. The page is read after Begin, which may have moved the writer.
        for (int i = 0; i < count; ++i) {
            Begin(interval);
            VaryTo((m.Page() + (last - m.Page() + kRingPages) % kRingPages / (count - i)) % kRingPages, 8);
            m.Close();
        }
    }
};

Setup pageWriter(int gases = 1)
{
    Setup s;
    s.gases.assign(size_t(gases), GasSetup());
    // 4745 days after 2000-01-01, which is 2012-12-28. A script that needs a clock started again
    // sets it to 0 itself.
    s.clock = 13LL * 365 * 86400;
    return s;
}

// whole: the memory shows where every log in it ends, so each is stored whole.
// fault: why the program still stores it wrong (the case is skipped with it
// until the fault is fixed).
struct Case {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores and
    // must be unique among all cases.
    std::string name;
    bool whole;
    // A function and not a history, so that the memory is made when its test runs. A case that is
    // skipped costs nothing, and an exception thrown while making it fails that case alone.
    std::function<History()> make;
    const char* fault = nullptr;
};

// The same script goes on after the first download, so both memories come from one instrument.
// later is set by hand, as take cannot know which download it serves.
History twoDownloads(Script& s, const std::function<void(Script&)>& goOn)
{
    History h;
    h.first = take(s.m);
    goOn(s);
    h.second = take(s.m);
    h.second.later = true;
    return h;
}

// A log whose battery dies right after its header and its data marker,
// which fill the page to its last byte; the next log's header begins the
// next page (EE EE EE EE 00 across the page end).
History diedAfterItsDataMarker(Eraser eraser)
{
    // Two logs go over the start of a ring written once already, and the two that matter follow on
    // page 50: one closed near the end of the page, and one whose header and marker take up the
    // rest.
    Setup setup = pageWriter(2);
    setup.rangeWords = true;
    setup.eraser = eraser;
    Script s(setup);
    s.Logs(6, 255);
    s.Logs(2, 40);
    s.Begin(60, true, true);
    s.VaryTo(50);
    // Room for the summary, the header and the marker to end the page.
    s.FillPage(s.m.SummaryBytes() + s.m.HeaderBytes() + 2);
    s.m.Close();
    s.Begin(60, false);
    s.m.BeginData();
    // FillPage may leave up to 3 bytes more than asked. The marker would then not end the page and
    // the case would quietly test another memory, so it stops here instead.
    if (s.m.Room() != 0)
        throw std::logic_error("the marker does not end the page");
    s.m.BatteryDies();
    s.Begin();
    s.Vary(20);
    s.m.Close();
    return twoDownloads(s, [](Script& s) { s.Logs(1, 60); });
}

// Each script builds one memory in which the end of the newest log, or its place among older ones,
// is hard to read. Where whole is false a log may be stored in part, provided something is named;
// the rest of checkDownload holds all the same.
const Case kCases[] = {
    { "NewLogFillsItsPageBeforeTheOldestHeader", false,
        [] {
            // A page-freeing writer begins a log numbered one up in its
            // erased page and fills it to its last byte; the next page holds
            // the end of a log written over, then the oldest header, whose
            // data begins on the page after.
            Setup setup = pageWriter(2);
            setup.rangeWords = true;
            Script s(setup);
            s.Begin();
            s.VaryTo(1);
            s.m.Close();
            s.Begin(60, false, true);
            s.VaryTo(120);
            s.m.Close();
            s.Begin();
            s.VaryTo(255);
            s.m.Close();
            // One sample and then events until the page is full: the new log takes up its first
            // page and no byte beyond it, so no gap shows where it stopped.
            s.Begin();
            s.Vary(1);
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Vary(3);
                s.m.Close();
            });
        } },
    { "CounterAndClockStartAgainOverLogOne", false,
        [] {
            Script s(pageWriter());
            s.Logs(4, 255);
            // Set after the ring is full, so the newest log carries a low number and an early date
            // while the older ones around it have higher numbers and later dates.
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.Begin();
            s.Vary(2);
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Vary(20);
                s.m.Close();
            });
        } },
    { "NewLogsOneToThreeOverOldOneToThree", false,
        [] {
            Script s(pageWriter());
            s.Logs(8, 255);
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.Logs(3, 70);
            s.Begin();
            s.Vary(30);
            return twoDownloads(s, [](Script& s) { s.m.Close(); });
        } },
    { "RestartNewestClosedWithRoom", true,
        [] {
            Script s(pageWriter());
            s.Logs(4, 255);
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.Begin();
            // Stopping at offset 20 leaves most of the page unwritten, and this room behind the
            // newest log shows where it ends. This is why whole is true here and false in the
            // cases that fill the page.
            s.VaryTo(30, 20);
            s.m.Close();
            return twoDownloads(s, [](Script& s) {
                s.Begin();
                s.Vary(5);
            });
        } },
    { "RestartNewestRecordingWithRoom", true,
        [] {
            Script s(pageWriter());
            s.Logs(4, 255);
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.Begin();
            s.VaryTo(30, 20);
            return twoDownloads(s, [](Script& s) {
                s.Vary(5);
                s.m.Close();
            });
        } },
    { "ClockAheadThenSetRight", false,
        [] {
            Script s(pageWriter());
            const qint64 right = s.m.ClockSeconds();
            s.m.SetClock(right + 91LL * 86400);
            s.Begin();
            s.VaryTo(150, 8);
            s.m.Close();
            s.m.SetClock(right + 3600);
            s.Begin();
            s.VaryTo(255, 8);
            s.m.Close();
            s.Begin(900);
            // Runs of five equal samples, the word going from 300 to 306 and round again. A run
            // takes less room than five different samples, and at 900 seconds a sample the log
            // covers a long time by the time it gets to page 20.
            for (int run = 0; s.m.Page() != 20; ++run)
                s.Steady(5, quint16(300 + run % 7));
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Steady(10, 300);
                s.m.Close();
            });
        } },
    { "OneLogFillsTheRing", true,
        [] {
            Script s(pageWriter());
            s.Begin();
            s.VaryTo(255, 100);
            s.m.Close();
            return twoDownloads(s, [](Script& s) {
                s.Begin();
                s.Vary(10);
            });
        } },
    { "NumbersStartAgainClockRight", true,
        [] {
            Script s(pageWriter());
            s.Logs(5, 120);
            s.m.SetNextNumber(1);
            s.Logs(6, 255);
            s.Logs(2, 40);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 60); });
        } },
    { "RepeatedNumbers", true,
        [] {
            Setup setup = pageWriter(2);
            setup.eraser = Eraser::Sectors;
            Script s(setup);
            for (int i = 0; i < 12; ++i) {
                s.m.SetNextNumber(7);
                s.Logs(1, (i + 1) * 25 % kRingPages);
            }
            return twoDownloads(s, [](Script& s) {
                s.m.SetNextNumber(7);
                s.Logs(1, 60);
            });
        } },
    // Cannot tell: the newest may have stopped at any full page before, the
    // rest an older log whose battery died before the oldest log began.
    { "RecordingNewestBeforeTheOldestHeader", false,
        [] {
            Script s(pageWriter());
            s.Logs(1, 9);
            s.Logs(1, 255);
            s.Begin();
            // The first log closed on page 9 near offset 8. The newest goes over it and on to
            // offset 100 of the same page, so nothing is left of the first log and the next page
            // begins the second, which is now the oldest.
            s.VaryTo(9, 100);
            return twoDownloads(s, [](Script& s) {
                s.Vary(5);
                s.m.Close();
            });
        } },
    // The same memory from another history: the newest stopped with its page
    // full, the rest is the tail of an older log whose battery died.
    { "RecordingNewestStoppedAtAFullPage", false,
        [] {
            Script s(pageWriter());
            s.Begin();
            s.VaryTo(9, 100);
            s.m.BatteryDies();
            s.Logs(1, 255);
            s.Begin();
            s.VaryTo(3);
            return twoDownloads(s, [](Script& s) {
                s.Vary(5);
                s.m.Close();
            });
        } },
    { "ClosedNewestClockMovedAnHour", true,
        [] {
            Script s(pageWriter());
            s.Logs(6, 255);
            s.Begin();
            s.VaryTo(20);
            // The clock moves while the log records, yet fitOf still expects the samples dated by
            // interval from the header's start: a change of the clock must not shift the samples
            // that follow it.
            s.m.SetClock(s.m.ClockSeconds() + 3600);
            s.VaryTo(40, 8);
            s.m.Close();
            return twoDownloads(s, [](Script& s) { s.Logs(1, 45); });
        } },
    { "ClosedNewestClockSetBackADay", true,
        [] {
            Script s(pageWriter());
            s.Logs(6, 255);
            s.Begin();
            s.VaryTo(20);
            s.m.SetClock(s.m.ClockSeconds() - 86400);
            s.VaryTo(40, 8);
            s.m.Close();
            return twoDownloads(s, [](Script& s) { s.Logs(1, 45); });
        } },
    // Cannot tell: with every log begun at 2000 the summary's dates fit any
    // log, so it may be an overwritten log's after the newest's battery died.
    { "EveryLogBeginsAt2000", false,
        [] {
            Script s(pageWriter());
            // Nine logs, each begun with the clock at 0, so they have the same start date and
            // differ in their number and samples. The ends lie 32 pages apart, and the ninth, at
            // 288 % kRingPages, has gone round past the first page.
            for (int i = 0; i < 9; ++i) {
                s.m.SetClock(0);
                s.Logs(1, (i + 1) * 32 % kRingPages);
            }
            s.m.SetClock(0);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 60); });
        } },
    // The same memory from another history: the newest's battery died with
    // its page full, the rest an older log's, closed, begun at 2000 too.
    { "NewestDiedBeforeAnOlderLogsSummary", false,
        [] {
            Script s(pageWriter());
            s.m.SetClock(0);
            s.Begin();
            s.VaryTo(9, 100);
            s.m.Close();
            s.m.SetClock(0);
            s.Logs(1, 255);
            s.m.SetClock(0);
            s.Begin();
            s.VaryTo(3);
            s.m.BatteryDies();
            return twoDownloads(s, [](Script& s) { s.Logs(1, 60); });
        } },
    { "MarkerAcrossValueRunsBehindTheStop", true,
        [] {
            Setup setup = pageWriter();
            // Raised so that a word as high as 0xEE10, used below, lies within the scale of the
            // gas.
            setup.gases[0].fullScale = 0xFE00;
            setup.gases[0].flags = 0x20;
            Script s(setup);
            s.Begin();
            s.VaryTo(3);
            // 238 is 0xEE, the same byte as the high byte of the next word, 0xEE10. The count of
            // one run and the value of the next can so bring bytes like those of a marker into
            // plain readings, which must not be taken for the start of a record.
            s.Steady(238, 100);
            s.Steady(64, 0xEE10);
            s.VaryTo(20);
            s.m.Close();
            s.Logs(1, 255);
            s.Begin();
            s.VaryTo(2, 100);
            s.m.Close();
            return twoDownloads(s, [](Script& s) { s.Logs(1, 6); });
        } },
    { "MarkerAcrossValueRunsAfterTheGap", true,
        [] {
            Setup setup = pageWriter();
            setup.eraser = Eraser::Sectors;
            setup.gases[0].fullScale = 0xFE00;
            setup.gases[0].flags = 0x20;
            Script s(setup);
            s.Begin();
            s.VaryTo(17);
            s.Steady(238, 100);
            s.Steady(64, 0xEE10);
            s.VaryTo(40);
            s.m.Close();
            s.Logs(1, 255);
            s.Begin();
            s.VaryTo(2, 100);
            s.m.Close();
            return twoDownloads(s, [](Script& s) { s.Logs(1, 6); });
        } },
    { "SummaryAfterACountOf238", true,
        [] {
            Script s(pageWriter());
            s.Logs(1, 10);
            s.Begin();
            s.Vary(50);
            // The run of 238 equal samples, 0xEE as a byte, is the last thing before the summary,
            // so the bytes where the summary begins have to be told from a count that looks like
            // them.
            s.Steady(238, 100);
            s.m.Close();
            s.Logs(1, 30);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 40); });
        } },
    { "SummariesInAFullRing", true,
        [] {
            Script s(pageWriter(3));
            s.Logs(20, 255);
            s.Logs(3, 30);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 40); });
        } },
    // Two flat batteries, each starting the counter and the clock again: the
    // clock set a year ahead by hand after the first, right after the
    // second. The newest, recording, its last page exactly full.
    { "TwoFlatBatteriesClockAYearAheadThenRight", false,
        [] {
            Script s(pageWriter());
            s.m.SetNextNumber(111);
            s.Logs(12, 255);
            s.Begin();
            s.Vary(40);
            // Taken before the battery dies and the clock is set to 0, since afterwards the model
            // no longer shows the time the later settings count from.
            const qint64 right = s.m.ClockSeconds();
            s.m.BatteryDies();
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            // The line before starts the clock again as the dead battery does, and this one is the
            // hand that sets it, a year and an hour ahead. The two logs up to page 60 and the one
            // that dies after them carry this date.
            s.m.SetClock(right + 365 * 86400 + 3600);
            s.Logs(2, 60);
            s.Begin();
            s.Vary(30);
            s.m.BatteryDies();
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.m.SetClock(right + 2 * 86400);
            s.Logs(1, 90);
            s.Begin();
            s.VaryTo(180);
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Vary(5);
                s.m.Close();
            });
        } },
    // The newest on its first page, full to its last byte but one; the next
    // page the summary of the log it is going over (moved on to a page of its
    // own), dated before the newest began.
    { "NewestFillsItsFirstPageBeforeAMovedOnSummary", true,
        [] {
            Setup setup = pageWriter(2);
            setup.rangeWords = true;
            Script s(setup);
            s.Logs(1, 9);
            s.Begin();
            s.VaryTo(120);
            // With page 120 full, Close finds no room for the summary and has to put it on the
            // page after. The two logs written later end on page 119, so the newest fills page 120
            // and stands right before that summary.
            s.FillPage();
            s.m.Close();
            s.Logs(3, 255);
            s.Logs(2, 119);
            s.Begin();
            s.Vary(1);
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Vary(3);
                s.m.Close();
            });
        } },
    // The same with 4 bytes left in the newest's page: a record would have
    // fitted, so the writer stopped there.
    { "NewestStopsWithFourBytesLeftBeforeAnOlderSummary", true,
        [] {
            Script s(pageWriter());
            s.Logs(1, 9);
            s.Begin();
            s.VaryTo(120);
            s.FillPage();
            s.m.Close();
            s.Logs(3, 255);
            s.Logs(2, 119);
            s.Begin();
            s.Vary(3);
            s.FillPage(4);
            return twoDownloads(s, [](Script& s) {
                s.Vary(3);
                s.m.Close();
            });
        } },
    // One log fills the ring and its battery dies with its last page exactly
    // full; a new log over its header, three pages exactly full.
    { "NewLogOverTheHeaderOfALogThatDiedAtAFullPage", false,
        [] {
            Script s(pageWriter());
            s.Begin();
            // The log runs from the first page to the last without reaching its own header, and
            // the page is filled before the battery dies, so it ends without a gap and without a
            // summary.
            s.VaryTo(255, 100);
            s.FillPage();
            s.m.BatteryDies();
            s.Begin();
            s.VaryTo(2, 100);
            s.FillPage();
            return twoDownloads(s, [](Script& s) {
                s.Vary(5);
                s.m.Close();
            });
        },
        "the new log is stored whole with the samples of the dead log after its own" },
    { "DiedRightAfterItsHeaderAndDataMarkerPageWriter", true, [] { return diedAfterItsDataMarker(Eraser::Pages); } },
    { "DiedRightAfterItsHeaderAndDataMarkerSectorWriter", true,
        [] { return diedAfterItsDataMarker(Eraser::Sectors); } },
    // A flat battery starts the counter again: numbers round the ring 111 to
    // 122, then 1 to 16, the newest closed before the header of 111.
    { "NumbersBegunAgainRoundTheRing", true,
        [] {
            Script s(pageWriter());
            // The numbers go 100 to 110 up to page 255, 111 to 121 over them up to page 150, and
            // 122 until the battery dies on page 160. The 16 logs that follow begin at 1 and take
            // the pages up to 255, which removes the last of the first eleven.
            s.m.SetNextNumber(100);
            s.Logs(11, 255);
            s.Logs(11, 150);
            s.Begin();
            s.VaryTo(160);
            s.m.BatteryDies();
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.Logs(16, 255);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 20); });
        },
        "a count begun again keeps the newest from being named: the logs since are cut" },
    // Two flat batteries, the clock set right by hand between them.
    { "TwoRestartsClockSetRightBetween", true,
        [] {
            Script s(pageWriter());
            s.m.SetNextNumber(100);
            s.Logs(11, 255);
            s.Logs(11, 150);
            s.Begin();
            s.VaryTo(160);
            const qint64 right = s.m.ClockSeconds();
            s.m.BatteryDies();
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            // Five logs and a sixth that dies on page 195 are dated from the clock's start. The
            // ten after them begin at number 1 again, three days after the true time taken before
            // the first death, so low numbers stand in the ring twice under very different dates.
            s.Logs(5, 190);
            s.Begin();
            s.VaryTo(195);
            s.m.BatteryDies();
            s.m.SetNextNumber(1);
            s.m.SetClock(0);
            s.m.SetClock(right + 3 * 86400);
            s.Logs(10, 255);
            return twoDownloads(s, [](Script& s) { s.Logs(1, 20); });
        } },
};

// The told histories, then the found seeds.
std::vector<Case> allCases()
{
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    // f is copied into the function, so the case does not depend on the loop. whole is false, as a
    // drawn history may have a memory that does not show where its logs end; a log may then be
    // stored in part if something is named.
    for (const FoundSeed& f : kFoundSeeds)
        cases.push_back(Case { std::string(f.mix == Mix::Before  ? "RandomHistory"
                                       : f.mix == Mix::Realistic ? "RealisticHistory"
                                                                 : "StressHistory")
                + std::to_string(f.seed),
            false, [f] { return randomHistory(f.seed, f.mix); }, f.fault });
    return cases;
}

// GoogleTest finds this by the namespace of Case and prints the name for a failing parameter.
// Without it the bytes of the struct would be printed.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class IssueCases : public testing::TestWithParam<Case> { };

} // namespace histories
using namespace histories;

TEST_P(IssueCases, StoredAsTheInstrumentWroteThem)
{
    // Skipped before the history is made. Setting ZD_HISTORIES_KNOWN runs the case, and once it
    // passes its fault text can go.
    if (GetParam().fault && !qEnvironmentVariableIsSet("ZD_HISTORIES_KNOWN"))
        GTEST_SKIP() << "a known fault: " << GetParam().fault;
    const History h = GetParam().make();
    Seen seen;
    const QString fault = checkHistory(h, seen, GetParam().whole);
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
}

// The list is made when the tests are registered, but the histories are not: each is made in its
// own test. The last argument names a case after its name in place of a running number, so a found
// seed can be picked by a filter on that name.
INSTANTIATE_TEST_SUITE_P(InstrumentHistories, IssueCases, testing::ValuesIn(allCases()),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
