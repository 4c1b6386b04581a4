// The areas whose every unit holds records of its own (power, alarm and
// trouble events, snapshots and leak checks, histories): every record an
// area holds is stored as its own, however alike its date is to another's,
// and the same memory stored again adds nothing, also over what an earlier
// version stored of it.
#include "DbConnection.h"
#include "DbStoreStep.h"
#include "ImageBuilder.h"
#include "MemoryClears.h"
#include "MemoryStates.h"
#include "TestDatabase.h"
#include "clsAlarmEvent.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using AreaKind = MemoryAreaKind;

// What each kind's records make, counted, and what an earlier version kept
// of them: one row per date (for the power log), per gas, kind and date, or
// one log per kind, instrument and date.
struct OneRecordKind {
    AreaKind area;
    const char* name;
    const char* count;
    QStringList earlier;
};
const OneRecordKind Kinds[] = {
    { AreaKind::PowerEvents, "power events", "Select Count(*) From Power_Event",
        { "Delete From Power_Event Where SeqNo Not In (Select Min(SeqNo) From Power_Event Group By RelNo, "
          "Dates)" } },
    { AreaKind::AlarmEvents, "alarm events", "Select Count(*) From Alarm_Event",
        { "Delete From Alarm_Event Where SeqNo Not In "
          "(Select Min(SeqNo) From Alarm_Event Group By RelNo, GasNo, Dates, Alarm_Type)" } },
    { AreaKind::TroubleEvents, "trouble events", "Select Count(*) From Trouble_Event",
        { "Delete From Trouble_Event Where SeqNo Not In "
          "(Select Min(SeqNo) From Trouble_Event Group By RelNo, GasNo, Dates, Alarm_Type)" } },
    { AreaKind::SnapShots, "snapshots and leak checks",
        "Select (Select Count(*) From SnapShot) + (Select Count(*) From Leak)",
        { "Delete From Log_Head Where SeqNo Not In (Select Min(SeqNo) From Log_Head "
          "Group By Types, SerialNo, StationID, UserID, Dates)",
            "Delete From SnapShot Where RelNo Not In (Select SeqNo From Log_Head)",
            "Delete From Leak Where RelNo Not In (Select SeqNo From Log_Head)" } },
    { AreaKind::History, "histories", "Select (Select Count(*) From cHistory) + (Select Count(*) From Bump)",
        { "Delete From cHistory Where SeqNo Not In (Select Min(SeqNo) From cHistory Group By RelNo, Dates)",
            "Delete From Bump Where SeqNo Not In (Select Min(SeqNo) From Bump Group By RelNo, Dates)" } },
};

// What a record holds to be stored.
int Held(const clsPowerEvent& r)
{
    return r.DataCount();
}
int Held(const EventLogRecord& r)
{
    return r.DataCount();
}
int Held(const clsSnapShot& r)
{
    return r.Error() ? 0 : 1;
}
int Held(const clsHistory& r)
{
    return r.Dcount();
}
bool Store(clsHistory& r)
{
    return r.HistoryUpdate();
}
bool Store(LogRecord& r)
{
    return r.Update();
}

// Decodes the image at path and stores every record in one store step, as a
// download does; what the memory holds to be stored.
template <class Logs> int StoreIn(const QString& path, clsInstrument& instrument)
{
    Logs logs;
    logs.setInstruments(&instrument);
    EXPECT_TRUE(logs.ReadBinaryLog(path) || logs.AreaEmpty());
    EXPECT_TRUE(logs.UnreadRecords().empty());
    DbStoreStep step;
    EXPECT_TRUE(step.isOpen());
    int held = 0;
    for (auto* r : logs) {
        r->setInstrument(&instrument);
        held += Held(*r);
        EXPECT_TRUE(Store(*r)) << r->LastError().toStdString();
    }
    EXPECT_TRUE(step.commit());
    return held;
}

int StoreArea(AreaKind area, const QString& path, clsInstrument& instrument)
{
    switch (area) {
    case AreaKind::PowerEvents:
        return StoreIn<clsPowerEvents>(path, instrument);
    case AreaKind::AlarmEvents:
        return StoreIn<clsAlarmEvents>(path, instrument);
    case AreaKind::TroubleEvents:
        return StoreIn<clsTroubleEvents>(path, instrument);
    case AreaKind::SnapShots:
        return StoreIn<clsSnapShots>(path, instrument);
    default:
        return StoreIn<clsHistorys>(path, instrument);
    }
}

// Stores the memory: every record once; again: nothing more; over the rows
// an earlier version kept of it: the rest, and nothing more after that.
void ExpectEveryRecordStoredOnce(const OneRecordKind& t, const QByteArray& memory)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QString path = db.filePath("ZD4400.DAT");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(memory) == memory.size());
    }
    clsInstrument instrument;
    instrument.setSerialNo("ZD001");
    const auto stored = [&] { return db.Rows(QString::fromLatin1(t.count))[0][0].toInt(); };
    const int held = StoreArea(t.area, path, instrument);
    EXPECT_EQ(stored(), held) << "first download";
    const int heads = db.Count("Log_Head");
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(stored(), held) << "the same memory again";
    {
        DbConnection c;
        QSqlQuery q(c.db());
        for (const QString& sql : t.earlier)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    const int kept = stored();
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(stored(), held) << "over the " << kept << " an earlier version kept";
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(stored(), held) << "and again";
    EXPECT_EQ(db.Count("Log_Head"), heads);
}

// The record numbered index at unit, its clock at date, written as the
// instrument writes it (the unit erased first).
void PutRecord(ImageBuilder& img, AreaKind area, int unit, int index, const ImageDate& date, int flag = -1)
{
    const MemoryArea& a = MemoryAreaOf(area);
    const qint64 at = a.first + unit * a.unit;
    img.Fill(at, a.unit, 0xFF);
    ImageHeader h;
    h.logNo = index & 0xFFFF;
    h.date = date;
    switch (area) {
    case AreaKind::PowerEvents:
        img.PutBytes(at, ImageBuilder::PowerBlock(index & 0xFFFF, date, flag >= 0 ? flag : index % 2));
        break;
    case AreaKind::AlarmEvents:
        img.PutBytes(at, ImageBuilder::EventBlock(h, { { 0x70, 2 }, { 0x70, 1 } }));
        break;
    case AreaKind::TroubleEvents:
        img.PutBytes(at, ImageBuilder::EventBlock(h, { { 0x7F, 16 } }));
        break;
    case AreaKind::SnapShots:
        h.lunchBreak = index % 3 == 0 ? 2 : 0; // a leak check or a snapshot
        img.PutBytes(img.PutLogHeader(at, h), ImageBuilder::Sample(index % 5));
        break;
    default:
        img.PutBytes(at,
            ImageBuilder::HistoryBlock(
                h, index % 3 == 0 ? QByteArray::fromHex("700064005A01") : QByteArray::fromHex("6000640050")));
        break;
    }
}

constexpr ImageDate NoClock { 0, 0, 0, 0, 0, 0 };

} // namespace

// Memories of each event area as the instrument leaves them: a first round,
// full, gone round, its clock and count started again (dated from the reset
// value or undated), set back or reset by hand; with events of one second,
// and dates that read as no date.
TEST(OneRecordAreas, EveryRecordOfAMemoryIsStoredOnce)
{
    struct Case {
        std::string name;
        std::function<void(ImageBuilder&)> build;
    };
    for (const OneRecordKind& t : Kinds) {
        QList<Case> cases;
        for (const AreaState& s : MemoryStates::Of(t.area))
            cases << Case { s.name, s.build };
        cases << Case { "ten events within one second", [&](ImageBuilder& img) {
                           for (int k = 0; k < 10; ++k)
                               PutRecord(img, t.area, k, 40 + k, ImageDate { 24, 3, 1, 12, 0, 0 });
                       } };
        cases << Case { "dates that read as none (month 13, all zero)",
            [&](ImageBuilder& img) {
                for (int k = 0; k < 6; ++k)
                    PutRecord(img, t.area, k, 7 + k, k < 3 ? ImageDate { 24, 13, 1, 0, 0, 0 } : NoClock);
            } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            ImageBuilder img;
            c.build(img);
            ExpectEveryRecordStoredOnce(t, img.Bytes());
        }
    }
}

// An instrument drawn at random: switched on and off, its battery going flat
// (the clock and the count start again, the clock unset or at its reset
// value), its clock set by hand, writing round its area.
TEST(OneRecordAreas, InstrumentsDrawnAtRandom)
{
    for (const OneRecordKind& t : Kinds) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(t.name) + " seed " + std::to_string(seed));
            QRandomGenerator rng(seed);
            const MemoryArea& a = MemoryAreaOf(t.area);
            const int units = int((a.last + 1 - a.first) / a.unit);
            ImageBuilder img;
            int count = int(rng.bounded(5000));
            std::optional<QDateTime> clock = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
            const int records = 20 + int(rng.bounded(units * 2));
            for (int k = 0, unit = int(rng.bounded(units)); k < records; ++k, unit = (unit + 1) % units) {
                const quint32 what = rng.bounded(20);
                if (what == 0) {
                    count = int(rng.bounded(2));
                    clock = rng.bounded(2) ? std::nullopt
                                           : std::optional(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
                } else if (what == 1) {
                    clock = QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(rng.bounded(100000));
                }
                ImageDate date = NoClock;
                if (clock) {
                    date
                        = ImageDate { clock->date().year() - 2000, clock->date().month(), clock->date().day(),
                              clock->time().hour(), clock->time().minute(), clock->time().second() };
                    *clock = clock->addSecs(rng.bounded(3)); // often within one second
                }
                PutRecord(img, t.area, unit, count++, date, int(rng.bounded(3)));
            }
            ExpectEveryRecordStoredOnce(t, img.Bytes());
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}

// A sample that is not stored (its mode names no kind) is no twin of the
// good one dated alike: that one is stored once, however often downloaded.
TEST(OneRecordAreas, ARecordThatIsNotStoredTakesNoPlaceAmongItsTwins)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    ImageBuilder img;
    const MemoryArea& a = MemoryAreaOf(AreaKind::SnapShots);
    for (const int mode : { 5, 0 }) {
        ImageHeader h;
        h.logNo = 7;
        h.date = NoClock;
        h.lunchBreak = mode;
        img.PutBytes(img.PutLogHeader(a.first + (mode ? 0 : a.unit), h), ImageBuilder::Sample(1));
    }
    const QString path = db.filePath("ZD4400.DAT");
    ASSERT_TRUE(img.Save(path));
    clsInstrument instrument;
    for (int download = 1; download <= 2; ++download) {
        clsSnapShots logs;
        logs.setInstruments(&instrument);
        EXPECT_TRUE(logs.ReadBinaryLog(path));
        EXPECT_EQ(logs.UnreadRecords().size(), 1u);
        DbStoreStep step;
        for (auto* r : logs)
            EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
        EXPECT_TRUE(step.commit());
        EXPECT_EQ(db.Count("SnapShot"), 1) << "download " << download;
    }
}

namespace {
// What the library's delete of every log of the kind removes.
QStringList DeleteAllOf(AreaKind area)
{
    switch (area) {
    case AreaKind::PowerEvents:
        return { "Delete From Power_Event" };
    case AreaKind::AlarmEvents:
        return { "Delete From Alarm_Event" };
    case AreaKind::TroubleEvents:
        return { "Delete From Trouble_Event" };
    case AreaKind::SnapShots:
        return { "Delete From Log_Head Where Types In (11, 13)", "Delete From SnapShot", "Delete From Leak" };
    default:
        return { "Delete From cHistory", "Delete From Bump" };
    }
}

// The program's own clear of the instrument's memory, confirmed.
void NoteClear(const QString& serial)
{
    DbConnection c;
    ASSERT_TRUE(c.isOpen());
    QString error;
    ASSERT_TRUE(RecordMemoryCleared(c.db(), serial, &error)) << error.toStdString();
}
} // namespace

// An instrument whose clock and count begin again at each start (a flat
// battery: every record dated 2000-01-01 00:00:00), cleared by the program
// after each download: the next memory's records equal the first's in every
// column, and each is a record of its own; a second download of that memory
// stores nothing twice; rows removed by the library since the clear change
// neither.
TEST(OneRecordAreas, ARowStandsOnlyForARecordOfTheMemoryItWasReadFrom)
{
    for (const OneRecordKind& t : Kinds) {
        SCOPED_TRACE(t.name);
        TestDatabase db;
        ASSERT_TRUE(db.ok());
        ImageBuilder img;
        for (int k = 0; k < 4; ++k)
            PutRecord(img, t.area, k, k < 2 ? 0 : k, ImageDate { 0, 1, 1, 0, 0, 0 }, k % 2);
        const QString path = db.filePath("ZD4400.DAT");
        ASSERT_TRUE(img.Save(path));
        clsInstrument instrument;
        instrument.setSerialNo("SN123"); // as the records' headers name it
        const auto stored = [&] { return db.Rows(QString::fromLatin1(t.count))[0][0].toInt(); };
        const int held = StoreArea(t.area, path, instrument);
        ASSERT_GT(held, 0);
        EXPECT_EQ(stored(), held) << "day 1";
        for (int day = 2; day <= 3; ++day) {
            NoteClear("SN123");
            StoreArea(t.area, path, instrument);
            EXPECT_EQ(stored(), day * held) << "day " << day << ": the memory after the clear";
            StoreArea(t.area, path, instrument);
            EXPECT_EQ(stored(), day * held) << "day " << day << ": the same memory again";
        }
        // Every log of the kind deleted in the library: the rows stored next
        // are of the memory on the instrument, and stand for it.
        {
            DbConnection c;
            QSqlQuery q(c.db());
            for (const QString& sql : DeleteAllOf(t.area))
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        StoreArea(t.area, path, instrument);
        EXPECT_EQ(stored(), held) << "after the library's delete";
        StoreArea(t.area, path, instrument);
        EXPECT_EQ(stored(), held) << "after the library's delete, again";
        // Another instrument's clear leaves this one's rows standing.
        NoteClear("SN999");
        StoreArea(t.area, path, instrument);
        EXPECT_EQ(stored(), held) << "after another instrument's clear";
    }
}
