// Trend data files that cannot be written: the writers see every failure, a
// failure fails the decode of its kind (never read as "no data"), and no log
// is stored without its samples.
#include "../e2e/RoadImage.h"

#include "Database.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogExport.h"
#include "ResText.h"
#include "frmIntermittence.h"
#include "LogBrowse.h"
#include "RegularFile.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "SmallTmpfs.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "frmMain.h"

#include <QBuffer>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <numeric>
#include <thread>
#include <functional>
#include <tuple>

namespace {

class TrendWriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        image = db.filePath("ZD4400.DAT");
        instrument.setSerialNo(RoadImage::Serial());
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(spec.Build()), 0x80000);
    }

    // The trend data files a clean decode and store of the kind writes, in log order.
    template <typename Collection>
    QStringList TrendFiles()
    {
        Collection logs;
        logs.setInstruments(&instrument);
        EXPECT_TRUE(logs.ReadBinaryLog(image));
        QStringList out;
        for (auto* r : logs) {
            EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
            out << TrendFilePath(r->HeadInfo().FolderID, r->HeadInfo().Names);
        }
        return out;
    }

    int count(const QString& sql) const { return db.Rows(sql).value(0).value(0).toInt(); }

    TestDatabase db;
    QString image;
    RoadImage spec;
    clsInstrument instrument;
};

// A decode whose samples could not all be written: False, and not an empty
// area; the reason, when given, ends the error text.
template <typename Collection>
void ExpectDecodeFails(const QString& image, clsInstrument& instrument, const char* what, const QString& reason = {})
{
    Collection logs;
    logs.setInstruments(&instrument);
    EXPECT_FALSE(logs.ReadBinaryLog(image)) << what;
    EXPECT_FALSE(logs.AreaEmpty()) << what;
    EXPECT_FALSE(logs.DecodeError().isEmpty()) << what;
    EXPECT_TRUE(logs.DecodeError().endsWith(reason)) << logs.DecodeError().toStdString();
    // a file's failure names the log's own file, not the name the decode writes it under
    EXPECT_FALSE(logs.DecodeError().contains(u'@')) << logs.DecodeError().toStdString();
    if (!reason.isEmpty())
        EXPECT_TRUE(logs.DecodeError().contains(QStringLiteral(".Dat: "))) << logs.DecodeError().toStdString();
}

} // namespace

TEST_F(TrendWriteFaults, WritersReportAFullFileSystem)
{
    const QString folder = db.filePath("full");
    SmallTmpfs disk(folder, 64 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(disk);
    ASSERT_TRUE(disk.Fill());
    const struct {
        const char* name;
        std::function<bool(QFile&)> write;
    } writers[] = {
        { "PutTrendValue", [](QFile& f) { return PutTrendValue(1, f, 1, 5.0f, 41000.0); } },
        { "TrendFileWriter",
            [](QFile& f) {
                TrendFileWriter w(f);
                const bool put = w.Put(1, 1, 5.0f, 41000.0);
                return put && w.Flush() && !w.Failed();
            } },
        { "CloseWrittenTrendFile",
            [](QFile& f) {
                f.write(QByteArray(kTrendRecordSize, '\1'));
                QString error;
                const bool ok = CloseWrittenTrendFile(f, &error);
                EXPECT_EQ(ok, error.isEmpty());
                return ok;
            } },
    };
    for (const auto& w : writers) {
        QFile f(QDir(folder).filePath(QString::fromLatin1(w.name) + ".Dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << w.name;
        EXPECT_FALSE(w.write(f)) << w.name << " reported a write to a full disk as done";
        f.close();
    }
}

TEST_F(TrendWriteFaults, AFullDataFolderFailsBothTrendKinds)
{
    SmallTmpfs disk(DataFolder, 256 * 1024);
    ZD_SKIP_UNLESS_MOUNTED(disk);
    ASSERT_TRUE(disk.Fill());
    // The system's reason, never "unknown".
    ExpectDecodeFails<clsIntervals>(image, instrument, "interval trends", ": " + qt_error_string(ENOSPC));
    ExpectDecodeFails<clsAlarms>(image, instrument, "alarm trends", ": " + qt_error_string(ENOSPC));

    // With room again both decode whole.
    disk.Free();
    for (const QString& path : TrendFiles<clsIntervals>() + TrendFiles<clsAlarms>())
        EXPECT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
}

// The list that names the files a decode makes aside is the process's own
// file: a folder, a pipe or a link under its name is never written into or
// through, and the decode fails naming it, for both kinds; with the name
// free again both decode whole.
TEST_F(TrendWriteFaults, WhatLiesUnderTheListsNameFailsTheDecodeNamingIt)
{
    const QString list = QDir(DataFolder).filePath(QString("ZD4400.%1.asides").arg(::getpid()));
    const QString elsewhere = db.filePath("elsewhere");
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    const struct {
        const char* what;
        std::function<bool()> put;
    } cases[] = {
        { "a folder", [&] { return QDir().mkdir(list); } },
        { "a pipe", [&] { return ::mkfifo(QFile::encodeName(list).constData(), 0600) == 0; } },
        { "a link", [&] { return QFile::link(elsewhere, list); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.put());
        ExpectDecodeFails<clsIntervals>(image, instrument, c.what, NotRegularFileText(list));
        ExpectDecodeFails<clsAlarms>(image, instrument, c.what, NotRegularFileText(list));
        EXPECT_EQ(QFileInfo(elsewhere).size(), 0) << "not written through";
        ASSERT_TRUE(QFileInfo(list).isDir() ? QDir().rmdir(list) : QFile::remove(list));
        clsIntervals intervals;
        intervals.setInstruments(&instrument);
        EXPECT_TRUE(intervals.ReadBinaryLog(image));
        clsAlarms alarms;
        alarms.setInstruments(&instrument);
        EXPECT_TRUE(alarms.ReadBinaryLog(image));
    }
}

// A directory where a stored log's file goes: a trend takes its place only
// when it is stored, and the place holds no file of it, so the log is kept
// beside it under its own name, and the directory stays; the same for both
// kinds that write a trend file.
TEST_F(TrendWriteFaults, ADirectoryInPlaceOfATrendFileIsLeftAndTheLogStoredBesideIt)
{
    const QStringList intervals = TrendFiles<clsIntervals>();
    const QStringList alarms = TrendFiles<clsAlarms>();
    ASSERT_EQ(intervals.size(), spec.intervalLogs);
    ASSERT_EQ(alarms.size(), spec.alarmTrends);
    for (const QString& path : { intervals.first(), alarms.first() }) {
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
    }
    auto storeFirst = [&](auto& logs) {
        logs.setInstruments(&instrument);
        ASSERT_TRUE(logs.ReadBinaryLog(image));
        const QString name = logs.Item(1)->HeadInfo().Names;
        EXPECT_TRUE(logs.Item(1)->Update()) << logs.Item(1)->LastError().toStdString();
        EXPECT_EQ(logs.Item(1)->HeadInfo().Names, name + "~2");
    };
    clsIntervals intervalLogs;
    storeFirst(intervalLogs);
    clsAlarms alarmLogs;
    storeFirst(alarmLogs);
    EXPECT_TRUE(QFileInfo(intervals.first()).isDir());
    EXPECT_TRUE(QFileInfo(alarms.first()).isDir());
}

// The folders of a decode's files are synced together at its end: a folder
// that can no longer be synced is a failure that names it, and the folders are
// synced once (the next call has none left).
TEST_F(TrendWriteFaults, AFolderThatCannotBeSyncedFailsWithItsName)
{
    // (a month folder: the only place of a trend file)
    const QString folder = QDir(DataFolder).filePath("26/gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    FreshTrendFile file(folder + "/t.Dat");
    ASSERT_TRUE(file.Open());
    TrendFolderSync folders;
    ASSERT_TRUE(file.Commit(0, folders));
    EXPECT_TRUE(QFileInfo::exists(folder + "/t.Dat"));
    folders.Add(db.filePath("."));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(folders.Sync());
    EXPECT_TRUE(folders.ErrorString().startsWith(folder + ": ")) << folders.ErrorString().toStdString();
    EXPECT_TRUE(folders.Sync());
}

TEST_F(TrendWriteFaults, AnIntervalLogIsNotStoredWithoutItsSamples)
{
    clsIntervals logs;
    logs.setInstruments(&instrument);
    ASSERT_TRUE(logs.ReadBinaryLog(image));
    ASSERT_GE(logs.Count(), 2);
    clsInterval& cut = *logs.Item(2);
    // The new file cut short after the decode.
    const QFileInfo target(TrendFilePath(cut.HeadInfo().FolderID, cut.HeadInfo().Names));
    const QStringList aside = target.dir().entryList({ target.completeBaseName() + "@*.new" }, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    ASSERT_TRUE(QFile::resize(target.dir().filePath(aside[0]), kTrendRecordSize));
    cut.setInstrument(&instrument);
    EXPECT_FALSE(cut.Update()) << cut.HeadInfo().Names.toStdString();
    EXPECT_FALSE(cut.LastError().isEmpty());
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 0);
}

TEST_F(TrendWriteFaults, OnlyAWholeErasedImageReadsAsNoData)
{
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(0x80000, char(0xFF)));
    f.close();
    clsIntervals intervals;
    clsAlarms alarms;
    EXPECT_FALSE(intervals.ReadBinaryLog(image));
    EXPECT_FALSE(alarms.ReadBinaryLog(image));
    EXPECT_TRUE(intervals.AreaEmpty());
    EXPECT_TRUE(alarms.AreaEmpty());

    // An image cut short is not an erased one.
    ASSERT_TRUE(QFile::resize(image, 0x40000));
    ExpectDecodeFails<clsIntervals>(image, instrument, "interval trends");
    ExpectDecodeFails<clsAlarms>(image, instrument, "alarm trends");
}

namespace {

// The road image's interval and alarm trends stored, for the readers.
class TrendReaders : public TrendWriteFaults {
protected:
    void SetUp() override
    {
        TrendWriteFaults::SetUp();
        clsIntervals intervals;
        intervals.setInstruments(&instrument);
        ASSERT_TRUE(intervals.ReadBinaryLog(image));
        clsAlarms alarms;
        alarms.setInstruments(&instrument);
        ASSERT_TRUE(alarms.ReadBinaryLog(image));
        for (clsInterval* r : intervals)
            ASSERT_TRUE(r->Update()) << r->LastError().toStdString();
        for (clsAlarm* r : alarms)
            ASSERT_TRUE(r->Update()) << r->LastError().toStdString();
        interval = db.Rows("Select SeqNo From Log_Head Where Types=1 Order By SeqNo").value(0).value(0).toInt();
        alarm = db.Rows("Select SeqNo From Log_Head Where Types=2 Order By SeqNo").value(0).value(0).toInt();
        ASSERT_GT(interval, 0);
        ASSERT_GT(alarm, 0);
        intervalFile = fileOf(interval);
        alarmFile = fileOf(alarm);
    }

    QString fileOf(int seqNo) const
    {
        const auto row = db.Rows("Select FolderID, Names From Log_Head Where SeqNo=?", { seqNo }).value(0);
        return TrendFilePath(row.value(0).toString(), row.value(1).toString());
    }

    int interval = 0;
    int alarm = 0;
    QString intervalFile;
    QString alarmFile;
};

} // namespace

TEST_F(TrendReaders, ALinkOutOfTheDataFolderIsNotRead)
{
    // The same bytes, but through a link to a file outside the data folder.
    const QString outside = db.filePath("outside.Dat");
    for (const QString& file : { intervalFile, alarmFile }) {
        const QString copy = outside + QFileInfo(file).fileName();
        ASSERT_TRUE(QFile::copy(file, copy));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::link(copy, file));
    }
    // Refused, and the user is told what and why.
    auto refusal = [&](const QString& file) {
        return LoadResText(22130, QDir::toNativeSeparators(file),
            QDir::toNativeSeparators(QFileInfo(outside + QFileInfo(file).fileName()).canonicalFilePath()),
            QDir::toNativeSeparators(DataFolder));
    };
    clsInterval iv;
    iv.setSeqNo(interval);
    EXPECT_FALSE(iv.ReLoad());
    EXPECT_EQ(iv.LastError(), refusal(intervalFile));
    EXPECT_EQ(iv.DataCount(), 0);
    clsAlarm al;
    al.setSeqNo(alarm);
    EXPECT_FALSE(al.ReLoad());
    EXPECT_EQ(al.LastError(), refusal(alarmFile));
    EXPECT_EQ(al.DataCount(), 0);
    // The viewer of the alarm trend says the same, not a database failure.
    {
        ScriptedDialogs dialogs;
        SetAppDialogs(&dialogs);
        frmMain w;
        ShowTrendViewer(w.Browse->ViewerChoices(), w.Context(), alarm, 0);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.last().text, refusal(alarmFile));
        SetAppDialogs(nullptr);
    }

    // A link that stays inside the data folder reads as before.
    const QString inside = QFileInfo(intervalFile).absolutePath() + "/real.Dat";
    ASSERT_TRUE(QFile::remove(intervalFile));
    ASSERT_TRUE(QFile::copy(outside + QFileInfo(intervalFile).fileName(), inside));
    ASSERT_TRUE(QFile::link(inside, intervalFile));
    clsInterval again;
    again.setSeqNo(interval);
    ASSERT_TRUE(again.ReLoad());
    EXPECT_EQ(again.DataCount(), spec.IntervalSamples());
    EXPECT_FALSE(again.SamplesMissing());
}

TEST_F(TrendReaders, AMissingOrShortTrendFileSaysSoWhereverTheLogIsShownOrWritten)
{
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    frmMain w;
    const QString note = LoadResText(22104);
    const QString summaryNote = LoadResText(5698);
    for (const auto& [kind, seqNo, file] : { std::tuple { int(LogType::IntervalTrend), interval, intervalFile },
             std::tuple { int(LogType::AlarmTrend), alarm, alarmFile } }) {
        const struct {
            const char* name;
            qint64 size; // -1: no file
            bool missing;
        } cases[] = {
            { "whole", QFileInfo(file).size(), false },
            { "short", 3 * kTrendRecordSize, true },
            { "empty", 0, true },
            { "missing", -1, true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(kind));
            if (c.size < 0)
                ASSERT_TRUE(QFile::remove(file));
            else
                ASSERT_TRUE(QFile::resize(file, c.size));
            clsInterval iv;
            clsAlarm al;
            LogRecord& r = kind == LogType::IntervalTrend ? static_cast<LogRecord&>(iv) : al;
            r.setSeqNo(seqNo);
            // Without its file an alarm trend cannot be read, and says which file it lacks.
            const bool loads = kind == LogType::IntervalTrend || c.size >= 0;
            EXPECT_EQ(r.ReLoad(), loads);
            if (!loads)
                EXPECT_EQ(r.LastError(), LoadResText(22132, QDir::toNativeSeparators(file)));
            EXPECT_EQ(kind == LogType::IntervalTrend ? iv.SamplesMissing() : al.SamplesMissing(), c.missing);

            // The CSV export.
            LogExport ex;
            ex.Selection = { kind, seqNo };
            ex.Interval = &iv;
            ex.Alarm = &al;
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QString text = ex.ExportLogData(QStringLiteral(","), &out);
            text += QString::fromUtf8(out.data());
            // an interval trend's file that is there but short is not its length
            const bool interval = kind == LogType::IntervalTrend;
            EXPECT_EQ(text.contains(interval ? IntervalMissingText(iv, 22104) : note), c.missing);

            // The summary of View Data.
            w.Browse->Selection = { kind, seqNo };
            w.Browse->OpenLogBrowse();
            bool shown = false;
            for (int row = 0; row < w.Browse->vfgSummary->Rows(); ++row)
                for (int col = 0; col < w.Browse->vfgSummary->Cols(); ++col)
                    shown = shown
                        || w.Browse->vfgSummary->TextMatrix(row, col).contains(
                            interval ? IntervalMissingText(iv, 5698) : summaryNote);
            EXPECT_EQ(shown, c.missing);
            ASSERT_EQ(dialogs.asked.size(), loads ? 0 : 1);
            if (!loads)
                EXPECT_EQ(dialogs.asked.last().text, LoadResText(5697, LoadResText(22132, QDir::toNativeSeparators(file))));
            dialogs.asked.clear();
        }
    }
    SetAppDialogs(nullptr);
}

// What an export of the interval log writes, its returned text included.
static QString ExportedText(clsInterval& iv, int32_t interval)
{
    LogExport ex;
    ex.Selection = { int(LogType::IntervalTrend), interval };
    ex.Interval = &iv;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const QString text = ex.ExportLogData(QStringLiteral(","), &out);
    return text + QString::fromUtf8(out.data());
}

// Whether a row of View Data's summary holds the text.
static bool SummaryHolds(frmMain& w, const QString& text)
{
    for (int row = 0; row < w.Browse->vfgSummary->Rows(); ++row)
        if (w.Browse->vfgSummary->TextMatrix(row, 1).contains(text))
            return true;
    return false;
}

// A trend file shorter or longer than the count stored with the log is not
// its file: none of its samples is shown or exported as the log's, and the
// view, the summary and the export say why.
TEST_F(TrendReaders, ATrendFileOfAnotherLengthShowsNoneOfItsSamples)
{
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    frmMain w;
    const QByteArray whole = ReadAll(intervalFile);
    const qint64 records = whole.size() / kTrendRecordSize;
    ASSERT_GT(records, 4);
    const struct {
        const char* name;
        qint64 records;
    } cases[] = { { "short", records - 1 }, { "long", records + 3 }, { "whole", records } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole.left(c.records * kTrendRecordSize);
        while (bytes.size() < c.records * kTrendRecordSize)
            bytes += whole.right(kTrendRecordSize);
        ASSERT_TRUE(WriteAll(intervalFile, bytes));
        const bool wrong = c.records != records;
        clsInterval iv;
        iv.setSeqNo(interval);
        ASSERT_TRUE(iv.ReLoad()) << iv.LastError().toStdString();
        EXPECT_EQ(iv.DataCount(), wrong ? 0 : records);
        EXPECT_EQ(iv.SamplesMissing(), wrong);
        const QString note = LoadResText(23054, QString::number(c.records), QString::number(records));
        EXPECT_EQ(IntervalMissingText(iv, 22104), wrong ? note : LoadResText(22104));

        const QString text = ExportedText(iv, interval);
        EXPECT_EQ(text.contains(note), wrong);

        w.Browse->Selection = { int(LogType::IntervalTrend), interval };
        w.Browse->OpenLogBrowse();
        EXPECT_EQ(w.Browse->vfgBrowse->Rows() - 1, (wrong ? 0 : records) + iv.EventCount());
        EXPECT_EQ(SummaryHolds(w, note), wrong);
        EXPECT_EQ(w.Browse->title().contains(LoadResText(23055)), wrong);
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
    SetAppDialogs(nullptr);
}

// A reader of a trend file reads it only while the path still names the file
// it opened, as it was: any change is told on the next read, and every read
// after it fails.
TEST_F(TrendReaders, ATrendFileChangedUnderItsReaderIsNoLongerRead)
{
    // pieces of records are kept: the record read after the change lies far off
    const int64_t records = 1000;
    const QString path = db.filePath("reader.Dat");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 1; n <= records; ++n)
            for (int16_t gas : { 1, 5 })
                ASSERT_TRUE(PutTrendValue(n, f, gas, static_cast<float>(n % 7), 40000.0 + n / 1440.0));
    }
    const QString intervalFile = path;
    const QByteArray whole = ReadAll(intervalFile);
    ASSERT_EQ(whole.size(), records * kTrendRecordSize);
    for (const FileChange how : { FileChange::Cut, FileChange::Extended, FileChange::Rewritten, FileChange::Replaced }) {
        SCOPED_TRACE(int(how));
        ASSERT_TRUE(WriteAll(intervalFile, whole));
        TrendFileReader reader;
        ASSERT_TRUE(reader.Open(intervalFile));
        double date = 0;
        float values[kTrendGases];
        ASSERT_TRUE(reader.Read(0, date, values));
        EXPECT_NE(date, 0);
        ASSERT_TRUE(ChangeFile(intervalFile, how));
        // a record of a piece not read before
        EXPECT_FALSE(reader.Read(records - 1, date, values));
        EXPECT_EQ(date, 0);
        EXPECT_TRUE(reader.Changed());
        EXPECT_EQ(reader.ErrorString(), LoadResText(23052, QDir::toNativeSeparators(intervalFile)));
        EXPECT_FALSE(reader.Read(0, date, values)) << "the piece kept is not read either";
        EXPECT_FALSE(reader.ForEach(0, records, [](int64_t, double, const float*) { return true; }));

        // dates read together: the file is looked at before them
        ASSERT_TRUE(WriteAll(intervalFile, whole));
        TrendFileReader together;
        ASSERT_TRUE(together.Open(intervalFile));
        std::vector<double> dates;
        ASSERT_TRUE(together.ReadDates({ 0, 1, 500, records - 1, records }, dates));
        EXPECT_EQ(dates, (std::vector<double> { 40000.0 + 1 / 1440.0, 40000.0 + 2 / 1440.0, 40000.0 + 501 / 1440.0,
                             40000.0 + records / 1440.0, 0.0 }));
        ASSERT_TRUE(ChangeFile(intervalFile, how));
        EXPECT_FALSE(together.ReadDates({ 0, 1, 500 }, dates));
        EXPECT_EQ(dates, std::vector<double>(3, 0.0));
        EXPECT_TRUE(together.Changed());
        EXPECT_EQ(together.ErrorString(), LoadResText(23052, QDir::toNativeSeparators(intervalFile)));

        // a pass that meets the change half-way stops there
        ASSERT_TRUE(WriteAll(intervalFile, whole));
        TrendFileReader pass;
        ASSERT_TRUE(pass.Open(intervalFile));
        int64_t seen = 0;
        bool changed = false;
        const bool read = pass.ForEach(0, records, [&](int64_t, double, const float*) {
            ++seen;
            return true;
        }, [&](int64_t, int64_t) {
            if (!changed)
                changed = ChangeFile(intervalFile, how);
        });
        // one piece of the pass may hold the whole log: the pass is then read whole before
        // the change, and the next read sees it
        if (read) {
            EXPECT_EQ(seen, records);
            EXPECT_FALSE(pass.Read(records / 2, date, values));
        }
        EXPECT_TRUE(pass.Changed());
    }
}

namespace {

// A file of records whose dates and first values tell each record apart.
QByteArray NumberedRecords(int64_t records)
{
    QByteArray whole(records * kTrendRecordSize, '\0');
    for (int64_t n = 0; n < records; ++n) {
        qToLittleEndian<double>(40000.0 + static_cast<double>(n + 1) / 1440.0, whole.data() + n * kTrendRecordSize);
        qToLittleEndian<float>(static_cast<float>(n % 97 + 1), whole.data() + n * kTrendRecordSize + 8);
    }
    return whole;
}

double NumberedDate(int64_t n) { return 40000.0 + static_cast<double>(n + 1) / 1440.0; }

} // namespace

// What identifies a trend file's contents for its reader: the same file
// (device and inode), the same size, and what the reader read still reading
// the same. Its times alone moving (a touch, a mode, a second name, its own
// bytes written over themselves) change nothing it read, whichever way it
// reads next; a file cut, extended, replaced or rewritten is Changed at the
// next read, whichever way that is.
TEST_F(TrendReaders, OnlyAChangeOfWhatWasReadIsAChangeOfTheFile)
{
    // more than a pass's piece, so that parts and passes read several
    const int64_t records = 70000;
    const QString path = db.filePath("identity.Dat");
    const QByteArray whole = NumberedRecords(records);
    const struct {
        FileChange how;
        bool changed;
    } cases[] = { { FileChange::Touched, false }, { FileChange::ModeChanged, false }, { FileChange::Linked, false },
        { FileChange::RewrittenAlike, false }, { FileChange::Cut, true }, { FileChange::Extended, true },
        { FileChange::Replaced, true }, { FileChange::Rewritten, true } };
    enum Next { OneRecord, Pass, Parts, Dates };
    for (const auto& c : cases) {
        for (const Next next : { OneRecord, Pass, Parts, Dates }) {
            SCOPED_TRACE(QStringLiteral("change %1 read %2").arg(int(c.how)).arg(int(next)).toStdString());
            QFile::remove(path + ".link");
            ASSERT_TRUE(WriteAll(path, whole));
            TrendFileReader reader;
            ASSERT_TRUE(reader.Open(path));
            // read whole once, as a view's digest reads it
            int64_t seen = 0;
            ASSERT_TRUE(reader.ForEach(0, records, [&](int64_t n, double date, const float*) {
                seen += date == NumberedDate(n);
                return true;
            }));
            ASSERT_EQ(seen, records);
            ASSERT_TRUE(ChangeFile(path, c.how));

            bool read = false;
            int64_t right = 0; // records read as the file holds them
            int64_t wanted = 0;
            switch (next) {
            case OneRecord: {
                wanted = 2;
                for (const int64_t n : { records - 1, int64_t(0) }) {
                    double date = 0;
                    float values[kTrendGases];
                    read = reader.Read(n, date, values);
                    right += date == NumberedDate(n) && values[0] == static_cast<float>(n % 97 + 1);
                    if (!read)
                        break;
                }
                break;
            }
            case Pass:
                wanted = records;
                read = reader.ForEachPiece(0, records, [&](int64_t first, int64_t count, const double* dates, const float*) {
                    for (int64_t i = 0; i < count; ++i)
                        right += dates[i] == NumberedDate(first + i);
                    return true;
                });
                break;
            case Parts: {
                const std::vector<int64_t> starts { 0, records / 3, 2 * records / 3 };
                wanted = records;
                // (each part on a thread of its own)
                std::vector<int64_t> next(starts.size(), -1);
                std::vector<int64_t> rightOf(starts.size(), 0);
                read = reader.ForEachPieceInParts(starts, records, 0,
                    [&](int part, int64_t first, int64_t count, const double* dates, const float*) {
                        // each part's records in order, each once
                        if (next[size_t(part)] >= 0 && first != next[size_t(part)])
                            return false;
                        next[size_t(part)] = first + count;
                        for (int64_t i = 0; i < count; ++i)
                            rightOf[size_t(part)] += dates[i] == NumberedDate(first + i);
                        return true;
                    },
                    [](int) { return true; });
                for (const int64_t r : rightOf)
                    right += r;
                break;
            }
            case Dates: {
                const std::vector<int64_t> named { 0, 1, 40000, records - 1 };
                wanted = int64_t(named.size());
                std::vector<double> dates;
                read = reader.ReadDates(named, dates, 2);
                for (size_t i = 0; i < named.size(); ++i)
                    right += dates[i] == NumberedDate(named[i]);
                break;
            }
            }
            EXPECT_EQ(read, !c.changed);
            EXPECT_EQ(reader.Changed(), c.changed);
            EXPECT_EQ(right, c.changed ? 0 : wanted) << "what is read is the file's as it was, or nothing";
            EXPECT_EQ(reader.ErrorString(),
                c.changed ? LoadResText(23052, QDir::toNativeSeparators(path)) : QString());
        }
    }
    QFile::remove(path + ".link");
}

// Parts side by side look at the file between stretches of pieces, not at
// each: a record a part has passed on, rewritten while the parts run, is
// still found changed, and the pass ends as a change.
TEST_F(TrendReaders, ARewriteOfWhatAPartPassedOnEndsThePass)
{
    const int64_t records = 70000;
    const QString path = db.filePath("rewritten.Dat");
    ASSERT_TRUE(WriteAll(path, NumberedRecords(records)));
    TrendFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    const std::vector<int64_t> starts { 0, records / 3, 2 * records / 3 };
    bool rewritten = false;
    const bool read = reader.ForEachPieceInParts(starts, records, 0,
        [](int, int64_t, int64_t, const double*, const float*) { return true; },
        [](int) { return true; },
        [&](int64_t done, int64_t) {
            // told by the first part once it has passed its first piece on
            if (rewritten || done <= 0)
                return;
            QFile f(path);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            char other[8];
            qToLittleEndian<double>(50000.0, other);
            rewritten = f.open(QIODevice::ReadWrite) && f.seek(0) && f.write(other, 8) == 8;
        });
    EXPECT_TRUE(rewritten);
    EXPECT_FALSE(read);
    EXPECT_TRUE(reader.Changed());
    EXPECT_EQ(reader.ErrorString(), LoadResText(23052, QDir::toNativeSeparators(path)));
}

// The times moving while a pass runs (in parts side by side or in one) do
// not end it: each part gives each of its records once, in order, as the
// file holds them. A stretch the reader never read may change under it: the
// reader has shown nothing of it, and reads what the file holds then. Once
// the stretches read hold the file many times over, the whole file's pieces
// are what is compared: a touch still changes nothing, a rewrite anywhere is
// a change.
TEST_F(TrendReaders, TimesMovingUnderAPassChangeNothingItReads)
{
    const int64_t records = 70000;
    const QString path = db.filePath("moving.Dat");
    const QByteArray whole = NumberedRecords(records);
    for (const int parts : { 1, 3 }) {
        SCOPED_TRACE(parts);
        ASSERT_TRUE(WriteAll(path, whole));
        TrendFileReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<int64_t> starts;
        for (int c = 0; c < parts; ++c)
            starts.push_back(records * c / parts);
        // (each part on a thread of its own)
        std::vector<int64_t> next(starts.begin(), starts.end());
        std::vector<int64_t> rightOf(size_t(parts), 0);
        bool touched = false;
        std::vector<char> wrong(size_t(parts), 0);
        const bool read = reader.ForEachPieceInParts(starts, records, 0,
            [&](int part, int64_t first, int64_t count, const double* dates, const float*) {
                wrong[size_t(part)] = wrong[size_t(part)] || first != next[size_t(part)];
                next[size_t(part)] = first + count;
                for (int64_t i = 0; i < count; ++i)
                    rightOf[size_t(part)] += dates[i] == NumberedDate(first + i);
                return true;
            },
            [](int) { return true; },
            [&](int64_t done, int64_t) {
                // early on, told by the first part between its pieces
                if (!touched && done > 0)
                    touched = ChangeFile(path, FileChange::Touched);
            });
        EXPECT_TRUE(touched);
        EXPECT_TRUE(read);
        EXPECT_FALSE(reader.Changed());
        EXPECT_EQ(std::accumulate(rightOf.begin(), rightOf.end(), int64_t(0)), records);
        EXPECT_EQ(std::count(wrong.begin(), wrong.end(), 1), 0);
    }

    // a stretch never read
    ASSERT_TRUE(WriteAll(path, whole));
    TrendFileReader first;
    ASSERT_TRUE(first.Open(path));
    double date = 0;
    float values[kTrendGases];
    ASSERT_TRUE(first.Read(0, date, values));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek((records - 1) * kTrendRecordSize));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char later[8];
        qToLittleEndian<double>(50000.0, later);
        ASSERT_EQ(f.write(later, 8), 8);
    }
    EXPECT_TRUE(first.Read(records - 1, date, values));
    EXPECT_EQ(date, 50000.0);
    EXPECT_TRUE(first.Read(0, date, values));
    EXPECT_FALSE(first.Changed());

    // passes over the first half from one start after another: far more read
    // than the file holds
    ASSERT_TRUE(WriteAll(path, whole));
    TrendFileReader many;
    ASSERT_TRUE(many.Open(path));
    for (int64_t from = 0; from < 6; ++from)
        ASSERT_TRUE(many.ForEach(from, records / 2, [](int64_t, double, const float*) { return true; }));
    ASSERT_TRUE(ChangeFile(path, FileChange::Touched));
    EXPECT_TRUE(many.Read(5, date, values));
    EXPECT_EQ(date, NumberedDate(5));
    EXPECT_FALSE(many.Changed());
    {
        // one record of the half no pass read, rewritten
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek((records * 3 / 4) * kTrendRecordSize));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        char later[8];
        qToLittleEndian<double>(50000.0, later);
        ASSERT_EQ(f.write(later, 8), 8);
    }
    EXPECT_FALSE(many.Read(5, date, values) && many.Read(records - 3, date, values));
    EXPECT_TRUE(many.Changed());
}

// The dates of points far apart are read in pieces, side by side where asked:
// the dates are those read in order, and a file cut under them gives none.
TEST_F(TrendReaders, DatesReadSideBySideAreTheDatesReadInOrder)
{
    const int64_t records = 20000;
    const QString path = db.filePath("apart.Dat");
    QByteArray whole(records * kTrendRecordSize, '\0');
    for (int64_t n = 0; n < records; ++n)
        qToLittleEndian<double>(40000.0 + static_cast<double>(n + 1) / 1440.0, whole.data() + n * kTrendRecordSize);
    ASSERT_TRUE(WriteAll(path, whole));
    // runs close together, lone ones far apart, one past the end, one before
    const std::vector<int64_t> wanted { 0, 1, 2, 3000, 3001, 7000, 9000, 9500, 13000, 13001, 19999, records, -1 };
    std::vector<double> expected;
    for (int64_t r : wanted)
        expected.push_back(r >= 0 && r < records ? 40000.0 + static_cast<double>(r + 1) / 1440.0 : 0.0);
    for (int parts : { 1, 2, 3, 8, 40 }) {
        SCOPED_TRACE(parts);
        TrendFileReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::vector<double> dates;
        EXPECT_TRUE(reader.ReadDates(wanted, dates, parts));
        EXPECT_EQ(dates, expected);
        // cut short under the reader: every stretch's dates go
        ASSERT_TRUE(ChangeFile(path, FileChange::Cut));
        EXPECT_FALSE(reader.ReadDates(wanted, dates, parts));
        EXPECT_EQ(dates, std::vector<double>(wanted.size(), 0.0));
        EXPECT_TRUE(reader.Changed());
        ASSERT_TRUE(WriteAll(path, whole));
    }
}

// A log stored only up to a record that could not be read says so in the
// export and the summary of View Data, and only such a log.
TEST_F(TrendReaders, APartialLogSaysSoWhereverItIsShownOrWritten)
{
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    frmMain w;
    const QString note = LoadResText(22155);
    for (const bool partial : { false, true }) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        {
            DbConnection c(DatabasePath);
            QSqlQuery q(c.db());
            q.prepare("Update Log_Head Set LunchBreak=? Where SeqNo=?");
            q.addBindValue(partial ? kPartialLogMark : 0);
            q.addBindValue(interval);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        clsInterval iv;
        iv.setSeqNo(interval);
        ASSERT_TRUE(iv.ReLoad());
        EXPECT_EQ(iv.Partial(), partial);
        const QString text = ExportedText(iv, interval);
        EXPECT_EQ(text.contains(note), partial);

        w.Browse->Selection = { int(LogType::IntervalTrend), interval };
        w.Browse->OpenLogBrowse();
        EXPECT_EQ(SummaryHolds(w, note), partial);
        // first under the caption row, wrapped: in sight however tall the
        // summary and however narrow its view
        if (partial) {
            EXPECT_EQ(w.Browse->vfgSummary->TextMatrix(1, 1), note);
            EXPECT_TRUE(w.Browse->vfgSummary->WrapRow(1));
            // the rows below move down whole, also those the table rewrites
            for (int row = 2; row <= 8; ++row)
                EXPECT_EQ(w.Browse->vfgSummary->TextMatrix(row, 0), LoadResText(5604 + row)) << row;
        }
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
    SetAppDialogs(nullptr);
}

TEST_F(TrendReaders, AnyBytesAsDatesAreReadWithoutFault)
{
    // An event beside the samples, so the time-ordered merge compares dates.
    const QVariant dates = db.Rows("Select Dates From Log_Head Where SeqNo=?", { interval }).value(0).value(0);
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.prepare("Insert Into Interval_Event (SeqNo, RelNo, Datetimes, BaseDate, Gas1Event) "
                              "Values (1, ?, ?, ?, -104)"));
        q.addBindValue(interval);
        q.addBindValue(dates);
        q.addBindValue(dates);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // View Data builds the table and the graph of each, as a user opens them.
    ScriptedDialogs dialogs;
    SetAppDialogs(&dialogs);
    frmMain w;
    const qint64 alarmSize = QFileInfo(alarmFile).size();
    // Text where the dates go: huge, tiny, not-a-number doubles.
    for (const QByteArray& pattern : { QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ01"), QByteArray(28, char(0xFF)),
             QByteArray::fromHex("000000000000F07F") + QByteArray(20, 'x') }) {
        QFile f(intervalFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 0; n < 50; ++n)
            f.write(pattern);
        f.close();
        QFile a(alarmFile);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write(pattern.repeated(int(alarmSize / pattern.size()) + 1).left(alarmSize));
        a.close();
        for (const auto& [kind, seqNo] : { std::pair { int(LogType::IntervalTrend), interval },
                 std::pair { int(LogType::AlarmTrend), alarm } }) {
            w.Browse->Selection = { kind, seqNo };
            w.Browse->OpenLogBrowse();
            EXPECT_TRUE(w.Browse->TableBuilt) << kind;
            w.Browse->optBrowse[1]->setChecked(true);
            w.Browse->optBrowse_Click(1);
            EXPECT_TRUE(w.Browse->GraphBuilt) << kind;
            w.Browse->optBrowse[0]->setChecked(true);
            w.Browse->optBrowse_Click(0);
        }
        // The alarm trend's own viewer builds its table and graph as well.
        TrendViewRequest = { alarm, 2, 0 };
        frmIntermittence viewer(w.Browse->ViewerChoices(), w.Context());
        viewer.Load();
        clsInterval r;
        r.setSeqNo(interval);
        ASSERT_TRUE(r.ReLoad());
        r.setGetOrder(0);
        int steps = 0;
        while (r.getOrder() != 0 && steps < 1000)
            ++steps;
        EXPECT_EQ(steps, r.DataCount() + r.EventCount());
        r.SerchValue(r.DateTimes(1));
        r.SerchDatas(r.DateTimes(2), 0);
    }
    SetAppDialogs(nullptr);
}

// A write the system cuts short part-way (here at a file-size limit) ends
// with the system's reason, never with "Unknown error".
TEST(TrendWriteReasons, AWriteCutShortGivesTheSystemsReason)
{
    QTemporaryDir dir;
    // Trend files are made only inside the data folder.
    struct KeepDataFolder {
        QString saved = DataFolder;
        ~KeepDataFolder() { DataFolder = saved; }
    } keep;
    DataFolder = dir.path();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("26/01")));
    FreshTrendFile file(dir.filePath("26/01/iv.Dat"));
    ASSERT_TRUE(file.Open()) << file.ErrorString().toStdString();
    for (int n = 1; n <= 20000; ++n)
        ASSERT_TRUE(file.Writer().Put(n, 1, 1.0f, 41000.0 + n));
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = 100000; // within the first piece written
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    TrendFolderSync folders;
    const bool committed = file.Commit(20000, folders);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(file.ErrorString().contains(qt_error_string(EFBIG))) << file.ErrorString().toStdString();
    EXPECT_FALSE(file.ErrorString().contains(QFile().errorString())) << file.ErrorString().toStdString();
}
