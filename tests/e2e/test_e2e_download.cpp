// The road of a download from the instrument's memory to the database: the
// emulator serves an image with every log kind, the fast transfer fetches it
// over a pseudo-terminal, and the seven store steps run in the download's
// order, each a new collection through the decoder. Twice: the second run adds
// nothing.
#include "Database.h"
#include "EmulatorLink.h"
#include "Globals.h"
#include "ImageDecoder.h"
#include "RoadChecks.h"
#include "RoadImage.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "TrendDataFile.h"
#include "Zd4400Emulator.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"
#include "uclZdif.h"

#include <QDirIterator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

// One store step: a new collection of the kind given the image, then every
// record stored with the connected instrument.
template <typename Collection, typename Store>
int StoreStep(ImageDecoder& decoder, const QString& image, clsInstrument& instrument, Store store)
{
    auto logs = std::make_shared<Collection>();
    logs->setInstruments(&instrument);
    EXPECT_TRUE(decoder.ReadBinDump(image, logs)) << typeid(Collection).name();
    DbStoreStep step;
    EXPECT_TRUE(step.isOpen());
    for (int i = 1; i <= logs->Count(); ++i) {
        auto* r = logs->Item(i);
        r->setInstrument(&instrument);
        EXPECT_TRUE(store(*r)) << typeid(Collection).name() << " item " << i << ": "
                               << r->LastError().toStdString();
    }
    EXPECT_TRUE(step.commit());
    return logs->Count();
}

class DownloadRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        image = db.path() + "/ZD4400.DAT";
        instrument.setSerialNo(RoadImage::Serial());
        instrument.setStationID(RoadImage::Station());
        instrument.setUserID(RoadImage::User());
        instrument.setRomNumber(4400);

        ASSERT_TRUE(emu.Start());
        emu.SetMemory(spec.Build());
        SetUpEmulatorPort(link, emu);
        ASSERT_TRUE(OpenAndConnect(link));
    }

    // The download: transfer, then the seven store steps in their order.
    void Download()
    {
        ASSERT_TRUE(link.GetFastBinDump(image));
        ASSERT_EQ(ReadAll(image), emu.Memory()) << "every used area was fetched";
        auto update = [](auto& r) { return r.Update(); };
        counts = {
            StoreStep<clsIntervals>(decoder, image, instrument, update),
            StoreStep<clsSnapShots>(decoder, image, instrument, update),
            StoreStep<clsAlarms>(decoder, image, instrument, update),
            StoreStep<clsAlarmEvents>(decoder, image, instrument, update),
            StoreStep<clsTroubleEvents>(decoder, image, instrument, update),
            StoreStep<clsHistorys>(decoder, image, instrument, [](clsHistory& r) { return r.HistoryUpdate(); }),
            StoreStep<clsPowerEvents>(decoder, image, instrument, update),
        };
    }

    int Rows(const QString& sql) { return db.Rows(sql).value(0).value(0).toInt(); }

    // Record counts of the trend data files, by file name.
    QMap<QString, qint64> TrendFiles()
    {
        QMap<QString, qint64> out;
        QDirIterator it(DataFolder, { "*.Dat" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            out.insert(f.fileName(), TrendRecordCount(f.size()));
        }
        return out;
    }

    void ExpectStored()
    {
        const RoadImage& s = spec;
        ExpectLogHeadsOf(s, [this](const QString& sql) { return Rows(sql); });
        EXPECT_EQ(Rows("Select Count(*) From Log_Head"),
            s.intervalLogs + s.snapShots + s.leakChecks + s.alarmTrends + 5);
        EXPECT_EQ(Rows("Select Count(*) From Log_Head Where SerialNo<>'ZD001' Or StationID<>'ST-1' Or "
                       "UserID<>'U-1'"),
            0)
            << "every log belongs to the one instrument";
        EXPECT_EQ(db.Count("SnapShot"), s.snapShots);
        EXPECT_EQ(db.Count("Leak"), s.leakChecks);
        EXPECT_EQ(db.Count("Alarm_Event"), s.alarmEventBlocks * RoadImage::kAlarmEventsPerBlock);
        EXPECT_EQ(db.Count("Trouble_Event"), s.troubleEventBlocks);
        EXPECT_EQ(db.Count("cHistory"), s.calPages);
        EXPECT_EQ(db.Count("Bump"), s.bumpPages);
        EXPECT_EQ(db.Count("Power_Event"), s.powerEvents);
        EXPECT_EQ(db.Count("Alarm_Data"), 0);
        EXPECT_EQ(db.Count("Interval_Data"), 0);
        EXPECT_EQ(
            Rows("Select Dcount From Log_Head Where Types=1 Order By SeqNo Limit 1"), s.IntervalSamples());

        // The readings themselves: words of one decimal.
        EXPECT_EQ(db.Rows("Select Gas1val From SnapShot Order By SeqNo"),
            (QList<QVariantList> { { 0.0 }, { 0.1 } }));
        EXPECT_EQ(db.Rows("Select Gas1val, Mode From Leak Order By SeqNo"),
            (QList<QVariantList> { { 0.2, "PEAK" }, { 0.3, "BASE" } }));
        EXPECT_EQ(db.Rows("Select Gas1Before, Gas1After, Gas1Judge From Bump"),
            (QList<QVariantList> { { 10.0, 9.0, 2 } }));
        EXPECT_EQ(
            db.Rows("Select Count(*) From Power_Event Where Power_Type<>0"), (QList<QVariantList> { { 3 } }));

        const QMap<QString, qint64> files = TrendFiles();
        EXPECT_EQ(files.size(), s.intervalLogs + s.alarmTrends);
        for (auto it = files.begin(); it != files.end(); ++it)
            EXPECT_EQ(it.value(), it.key().startsWith("al") ? 720 : s.IntervalSamples())
                << it.key().toStdString();
    }

    TestDatabase db;
    RoadImage spec;
    QString image;
    clsInstrument instrument;
    Zd4400Emulator emu;
    uclZdif link;
    ImageDecoder decoder;
    QList<int> counts;
};

} // namespace

TEST_F(DownloadRoad, EveryLogKindStoredOnceFromTheWire)
{
    Download();
    {
        // Record 361 of the first alarm trend is the alarm moment: word 2520 % 1000.
        clsAlarm alarm;
        alarm.setSeqNo(Rows("Select Min(SeqNo) From Log_Head Where Types=2"));
        ASSERT_TRUE(alarm.ReLoad()) << alarm.LastError().toStdString();
        ASSERT_EQ(alarm.DataCount(), 720);
        EXPECT_FLOAT_EQ(alarm.value(0, 360), 52.0f);
        EXPECT_FLOAT_EQ(alarm.value(0, 0), 0.0f);
        clsInterval trend;
        trend.setSeqNo(Rows("Select Min(SeqNo) From Log_Head Where Types=1"));
        ASSERT_TRUE(trend.ReLoad()) << trend.LastError().toStdString();
        ASSERT_EQ(trend.DataCount(), spec.IntervalSamples());
        EXPECT_FLOAT_EQ(trend.GasValue(0, 1).toFloat(), 10.1f);
    }
    const RoadImage& s = spec;
    EXPECT_EQ(counts,
        (QList<int> { s.intervalLogs, s.snapShots + s.leakChecks, s.alarmTrends, s.alarmEventBlocks,
            s.troubleEventBlocks, s.calPages + s.bumpPages, s.powerEvents }));
    ExpectStored();
    const auto firstHeads = db.Rows("Select SeqNo, Types, Names From Log_Head Order By SeqNo");
    const auto firstFiles = TrendFiles();

    Download();
    ExpectStored();
    EXPECT_EQ(db.Rows("Select SeqNo, Types, Names From Log_Head Order By SeqNo"), firstHeads)
        << "a second download adds nothing";
    EXPECT_EQ(TrendFiles(), firstFiles);
}

// The alarm events and the history with a log in the last block of their
// second half while the first half holds the rest: the fast read brings every
// one of them into the database.
TEST_F(DownloadRoad, LogsInTheLastBlockOfASecondHalfAreStored)
{
    ImageBuilder img;
    img.Bytes() = spec.Build();
    img.PutBytes(0x5FF00, ImageBuilder::EventBlock(RoadImage::Header(RoadImage::DateOf(8, 1)), { { 0x70, 2 }, { 0x70, 1 } }));
    img.PutBytes(0x7FE00,
        ImageBuilder::HistoryBlock(RoadImage::Header(RoadImage::DateOf(9, 1)), QByteArray::fromHex("700064005A01")));
    emu.SetMemory(img.Bytes());

    Download();
    EXPECT_EQ(db.Count("Alarm_Event"), (spec.alarmEventBlocks + 1) * RoadImage::kAlarmEventsPerBlock);
    EXPECT_EQ(db.Count("Bump"), spec.bumpPages + 1);
    EXPECT_EQ(db.Count("cHistory"), spec.calPages);
}

// The instrument was writing a bump-test page's header when its memory was
// read (the first 100 bytes written, the rest erased): the download names
// the page and stores no row of it. The next download, with the page whole,
// stores it under the instrument's one bump-test row; a row that an earlier
// version of this program left for such a page (no entry, log number 0,
// every identifier blank) is not kept beside it.
TEST_F(DownloadRoad, AHistoryPageReadWhileItsHeaderIsWrittenIsStoredOnceWhole)
{
    ImageHeader h = RoadImage::Header(RoadImage::DateOf(9, 1));
    h.gases = { h.gases[0], h.gases[0], h.gases[0] };
    h.gases[1].tag = 0x03;
    h.gases[2].tag = 0x04;
    const QByteArray page = ImageBuilder::HistoryBlock(h, QByteArray::fromHex("700064005A01"));
    ASSERT_GT(page.size(), 100);
    const qint64 at = 0x70000 + (spec.calPages + spec.bumpPages) * 0x100;
    ImageBuilder img;
    img.Bytes() = spec.Build();
    img.PutBytes(at, page.left(100));
    emu.SetMemory(img.Bytes());
    Download();
    ExpectStored();
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where SerialNo<>'ZD001'"), 0);
    const QString dashes = "Select Count(*) From Log_Head Where SerialNo='--------------------'";
    EXPECT_EQ(Rows(dashes), 0);

    {
        DbConnection c;
        QSqlQuery q(c.db());
        q.prepare("Insert Into Log_Head (SeqNo, Names, Dates, LogNo, UserID, StationID, SerialNo, Types, RomNum, "
                  "Interval, Sampling, FolderID, Dcount, LunchBreak) Values ((Select Max(SeqNo) + 1 From Log_Head), "
                  "'Calibration Histories', ?, 0, '----------------', '----------------', "
                  "'--------------------', 3, 4400, 0, 0, '-----', 0, 0)");
        q.addBindValue(DbDate(45000.5));
        ASSERT_TRUE(q.exec());
    }
    ASSERT_EQ(Rows(dashes), 1);

    img.PutBytes(at, page);
    emu.SetMemory(img.Bytes());
    Download();
    EXPECT_EQ(db.Count("Bump"), spec.bumpPages + 1);
    EXPECT_EQ(db.Count("cHistory"), spec.calPages);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=10"), 1);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head Where Types=3"), 1);
    EXPECT_EQ(Rows(dashes), 0);
    EXPECT_EQ(Rows("Select Count(*) From Log_Head"),
        spec.intervalLogs + spec.snapShots + spec.leakChecks + spec.alarmTrends + 5);
}
