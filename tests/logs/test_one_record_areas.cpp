// The areas whose every unit holds records of its own (power, alarm and
// trouble events): every record an area holds is stored as its own, however
// alike its date is to another's, and the same memory stored again adds
// nothing, also over what an earlier version stored of it.
#include "DbConnection.h"
#include "DbStoreStep.h"
#include "ImageBuilder.h"
#include "MemoryStates.h"
#include "TestDatabase.h"
#include "clsAlarmEvent.h"
#include "clsInstrument.h"
#include "clsPowerEvent.h"
#include "clsTroubleEvent.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Kind = MemoryAreaKind;

// Each kind's detail table and the columns an earlier version told a stored
// event by (its date alone, for the power log).
struct EventTable {
    Kind area;
    const char* table;
    const char* oldKey;
};
constexpr EventTable Tables[] = {
    { Kind::PowerEvents, "Power_Event", "RelNo, Dates" },
    { Kind::AlarmEvents, "Alarm_Event", "RelNo, GasNo, Dates, Alarm_Type" },
    { Kind::TroubleEvents, "Trouble_Event", "RelNo, GasNo, Dates, Alarm_Type" },
};

// Decodes the image at path and stores every record in one store step, as a
// download does; the number of events the memory holds.
template <class Logs> int StoreIn(const QString& path, clsInstrument& instrument)
{
    Logs logs;
    logs.setInstruments(&instrument);
    EXPECT_TRUE(logs.ReadBinaryLog(path) || logs.AreaEmpty());
    EXPECT_TRUE(logs.UnreadRecords().empty());
    DbStoreStep step;
    EXPECT_TRUE(step.isOpen());
    int events = 0;
    for (auto* r : logs) {
        r->setInstrument(&instrument);
        events += r->DataCount();
        EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
    }
    EXPECT_TRUE(step.commit());
    return events;
}

int StoreArea(Kind area, const QString& path, clsInstrument& instrument)
{
    switch (area) {
    case Kind::PowerEvents: return StoreIn<clsPowerEvents>(path, instrument);
    case Kind::AlarmEvents: return StoreIn<clsAlarmEvents>(path, instrument);
    default: return StoreIn<clsTroubleEvents>(path, instrument);
    }
}

// Stores the memory: every event once; again: nothing more; over the rows an
// earlier version kept of it (one per date, or per gas, kind and date):
// the rest, and nothing more after that.
void ExpectEveryEventStoredOnce(const EventTable& t, const QByteArray& memory)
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
    const int events = StoreArea(t.area, path, instrument);
    EXPECT_EQ(db.Count(t.table), events) << "first download";
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(db.Count(t.table), events) << "the same memory again";
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("Delete From %1 Where SeqNo Not In (Select Min(SeqNo) From %1 Group By %2)")
                               .arg(QLatin1String(t.table), QLatin1String(t.oldKey))));
    }
    const int kept = db.Count(t.table);
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(db.Count(t.table), events) << "over the " << kept << " rows an earlier version kept";
    StoreArea(t.area, path, instrument);
    EXPECT_EQ(db.Count(t.table), events) << "and again";
    EXPECT_EQ(db.Count("Log_Head"), 1);
}

// The record numbered index at unit, its clock at date, written as the
// instrument writes it (the unit erased first).
void PutEvent(ImageBuilder& img, Kind area, int unit, int index, const ImageDate& date, int flag = -1)
{
    const MemoryArea& a = MemoryAreaOf(area);
    const qint64 at = a.first + unit * a.unit;
    img.Fill(at, a.unit, 0xFF);
    ImageHeader h;
    h.logNo = index & 0xFFFF;
    h.date = date;
    switch (area) {
    case Kind::PowerEvents:
        img.PutBytes(at, ImageBuilder::PowerBlock(index & 0xFFFF, date, flag >= 0 ? flag : index % 2));
        break;
    case Kind::AlarmEvents: img.PutBytes(at, ImageBuilder::EventBlock(h, { { 0x70, 2 }, { 0x70, 1 } })); break;
    default: img.PutBytes(at, ImageBuilder::EventBlock(h, { { 0x7F, 16 } })); break;
    }
}

constexpr ImageDate NoClock { 0, 0, 0, 0, 0, 0 };

} // namespace

// Memories of each event area as the instrument leaves them: a first round,
// full, gone round, its clock and count started again (dated from the reset
// value or undated), set back or reset by hand; with events of one second,
// and dates that read as no date.
TEST(OneRecordAreas, EveryEventOfAMemoryIsStoredOnce)
{
    struct Case {
        std::string name;
        std::function<void(ImageBuilder&)> build;
    };
    for (const EventTable& t : Tables) {
        QList<Case> cases;
        for (const AreaState& s : MemoryStates::Of(t.area))
            cases << Case { s.name, s.build };
        cases << Case { "ten events within one second", [&](ImageBuilder& img) {
                           for (int k = 0; k < 10; ++k)
                               PutEvent(img, t.area, k, 40 + k, ImageDate { 24, 3, 1, 12, 0, 0 });
                       } };
        cases << Case { "dates that read as none (month 13, all zero)", [&](ImageBuilder& img) {
                           for (int k = 0; k < 6; ++k)
                               PutEvent(img, t.area, k, 7 + k, k < 3 ? ImageDate { 24, 13, 1, 0, 0, 0 } : NoClock);
                       } };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.table) + ": " + c.name);
            ImageBuilder img;
            c.build(img);
            ExpectEveryEventStoredOnce(t, img.Bytes());
        }
    }
}

// An instrument drawn at random: switched on and off, its battery going flat
// (the clock and the count start again, the clock unset or at its reset
// value), its clock set by hand, writing round its area.
TEST(OneRecordAreas, InstrumentsDrawnAtRandom)
{
    for (const EventTable& t : Tables) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(t.table) + " seed " + std::to_string(seed));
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
                    clock = rng.bounded(2) ? std::nullopt : std::optional(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
                } else if (what == 1) {
                    clock = QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(rng.bounded(100000));
                }
                ImageDate date = NoClock;
                if (clock) {
                    date = ImageDate { clock->date().year() - 2000, clock->date().month(), clock->date().day(),
                        clock->time().hour(), clock->time().minute(), clock->time().second() };
                    *clock = clock->addSecs(rng.bounded(3)); // often within one second
                }
                PutEvent(img, t.area, unit, count++, date, int(rng.bounded(3)));
            }
            ExpectEveryEventStoredOnce(t, img.Bytes());
            if (HasFatalFailure() || HasFailure())
                return;
        }
    }
}
