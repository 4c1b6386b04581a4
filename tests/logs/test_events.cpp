/*
 * Exercises reading alarm, trouble and power events from a binary memory image and storing them in
 * the database. A typical test writes blocks into an ImageBuilder, saves the image beside the
 * TestDatabase, lets a collection class walk it, then calls Update on the records and checks the
 * tables with SQL. Alarm blocks are placed from 0x50000, the trouble block at 0x60000 and power
 * blocks from 0, in steps of 0x100. Event rows point through RelNo at the Log_Head row of their
 * log, which a repeated store must reuse. The last tests run Update inside a store step to check
 * what a rollback leaves behind.
 */
#include "Database.h"
#include "DbStatement.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "OleDate.h"
#include "TestDatabase.h"
#include "EventLogRecord.h"
#include "clsAlarmEvent.h"
#include "clsInstrument.h"
#include "clsPowerEvent.h"
#include "clsTroubleEvent.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The file name is fixed, so a second call in one test overwrites the earlier image; read each
// image before saving the next. The check is an EXPECT because gtest's ASSERT macros return
// without a value and cannot stand in a function returning QString.
QString SaveImage(const TestDatabase& db, const ImageBuilder& image)
{
    const QString path = db.path() + "/ZD4400.DAT";
    EXPECT_TRUE(image.Save(path));
    return path;
}

} // namespace

// Covers the decoding of the two-byte events and the walk over a block that is not in use. The
// block at 0x50100 begins EE FF and yields no record, yet the one at 0x50200 is still found, so an
// unused block does not end the walk.
TEST(AlarmEvents, WalkDecodesUsedBlocksInOrder)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    ImageBuilder image;
    ImageHeader h;
    h.endTag = 0x08;
    // 0xDDDD has its top bit set: it must come back as 56797, so the range is read as an unsigned
    // 16-bit value and not as a negative one.
    h.range[0] = 0xDDDD;
    h.range[5] = 500;
    h.gases = {ImageGasBlock(), ImageGasBlock()};
    h.gases[1].tag = 0x43;  // a bar-hole tag leaves Sampling alone in an event block
    h.gases[1].name = "O2";
    image.PutBytes(0x50000, ImageBuilder::EventBlock(h, {{0x70, 2}, {0x7F, 0}, {0x6F, 200}}));
    image.PutBytes(0x50100, QByteArray("\xEE\xFF", 2));
    ImageHeader h2;
    h2.date.day = 6;
    image.PutBytes(0x50200, ImageBuilder::EventBlock(h2, {}));

    clsAlarmEvents events;
    ASSERT_TRUE(events.ReadBinaryLog(SaveImage(db, image)));
    ASSERT_EQ(events.Count(), 2);
    clsAlarmEvent* first = events.Item(1);
    // Keys are the block's decimal address followed by " L": 0x50000 is 327680 and 0x50200 is
    // 328192. Item counts from 1, while the event entries inside a record count from 0.
    EXPECT_EQ(first->Key(), "327680 L");
    EXPECT_EQ(events.Item(2)->Key(), "328192 L");
    // A block with a header and no events still makes a record, so DataCount may be 0 on a record
    // the walk delivers.
    EXPECT_EQ(events.Item(2)->DataCount(), 0);
    ASSERT_EQ(first->DataCount(), 3);
    // The events carry no time of their own here; the three entries share the date of the block
    // header, whose default in ImageBuilder this literal has to match.
    const double date = DateToOle(QDateTime(QDate(2013, 10, 5), QTime(14, 3, 9)));
    // The gas number is the first byte less 0x70: 0x70 gives 0, 0x7F gives 15 and 0x6F gives -1.
    // The code falls from -102 by the second byte, so 2 gives -104 and 0 gives -102, while 200
    // lies outside the known codes and gives -101.
    struct {
        int gasNo, code;
    } expected[] = {{0, -104}, {15, -102}, {-1, -101}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->GasNo(i), expected[i].gasNo) << i;
        EXPECT_EQ(first->Events(i), expected[i].code) << i;
        EXPECT_DOUBLE_EQ(first->Dates(i), date) << i;
    }
    // Reading leaves the log's name and folder empty in the record; the name "Alarm Events" and
    // the dashes for the folder appear in the stored row.
    EXPECT_EQ(first->GasBaseInfo(BaseInfoItem::Names).toString(), "");
    EXPECT_EQ(first->GasBaseInfo(BaseInfoItem::FolderID).toString(), "");
    EXPECT_EQ(first->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 0);
    EXPECT_EQ(first->GasBaseInfo(BaseInfoItem::LEL_lo).toInt(), 56797);
    EXPECT_EQ(first->GasBaseInfo(BaseInfoItem::vol_hi).toInt(), 500);
    EXPECT_TRUE(IsVariantNull(first->GasBaseInfo(BaseInfoItem::Last)));
    // No trend folders for event logs.
    EXPECT_TRUE(QDir(DataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// A block whose events reach its end without the FF terminator keeps the events that were
// complete. It is also listed in UnreadRecords, and the read as a whole still succeeds.
TEST(AlarmEvents, ABlockWithoutEndCostsOnlyItsCutEvent)
{
    TestDatabase db;
    ImageBuilder image;
    ImageHeader h;
    image.PutBytes(0x50000, ImageBuilder::EventBlock(h, {{0x70, 1}}));
    // The second block's events run to its end without FF.
    QByteArray full = ImageBuilder::EventBlock(h, {}, false);
    // Pairs are added until the block is at least 256 bytes long, and left(256) then trims it to
    // exactly one block. Without the trim an odd header length would spill a byte into the next
    // block.
    while (full.size() < 256)
        full.append("\x71\x02", 2);
    image.PutBytes(0x50100, full.left(256));
    image.PutBytes(0x50200, ImageBuilder::EventBlock(h, {{0x70, 1}}));
    clsAlarmEvents events;
    EXPECT_TRUE(events.ReadBinaryLog(SaveImage(db, image)));
    ASSERT_EQ(events.Count(), 3) << "the walk goes on past the cut block";
    EXPECT_GT(events.Item(2)->DataCount(), 50);
    EXPECT_EQ(events.Item(3)->DataCount(), 1);
    ASSERT_EQ(events.UnreadRecords().size(), 1u);
    EXPECT_EQ(events.UnreadRecords()[0].address, 0x50100) << "the block whose events ran out";
    EXPECT_EQ(events.UnreadRecords()[0].reason, UnreadReason::CutAtEnd);
}

// Separates two outcomes a caller must not confuse: a missing or too short file makes
// ReadBinaryLog return false, whereas an erased image of full size returns true with no records.
TEST(AlarmEvents, MissingOrShortImageIsNoImage)
{
    TestDatabase db;
    clsAlarmEvents alarms;
    EXPECT_FALSE(alarms.ReadBinaryLog(db.path() + "/none.DAT"));
    // Opening the path for reading must not leave an empty file behind, which a later run could
    // take for an image.
    EXPECT_FALSE(QFile::exists(db.path() + "/none.DAT"));
    ImageBuilder shortImage(0x100);
    const QString path = db.path() + "/short.DAT";
    ASSERT_TRUE(shortImage.Save(path));
    clsPowerEvents power;
    EXPECT_FALSE(power.ReadBinaryLog(path));
    EXPECT_EQ(power.Count(), 0);
    // An erased image decodes to nothing, successfully.
    ImageBuilder erased;
    const QString blank = db.path() + "/blank.DAT";
    ASSERT_TRUE(erased.Save(blank));
    EXPECT_TRUE(alarms.ReadBinaryLog(blank));
    EXPECT_TRUE(power.ReadBinaryLog(blank));
    EXPECT_EQ(alarms.Count() + power.Count(), 0);
}

// Two blocks with different hours belong to one log and share one Log_Head row. Storing the same
// image a second time must find that row and the existing events, update the row's date and add
// nothing.
TEST(EventStore, AlarmEventsStoredOnceUnderOneRedatedRow)
{
    TestDatabase db;
    clsInstrument instrument;
    instrument.setRomNumber(7);
    ImageBuilder image;
    ImageHeader h;
    // An empty user ID is stored as 16 dashes, as the check on the UserID column shows.
    h.userID = "";
    h.stationID = "ST'1";   // a quote is data, not SQL
    image.PutBytes(0x50000, ImageBuilder::EventBlock(h, {{0x70, 2}, {0x7F, 3}, {0x70, 2}}));
    ImageHeader later = h;
    later.date.hour = 15;
    image.PutBytes(0x50100, ImageBuilder::EventBlock(later, {{0x70, 5}}));
    const QString path = SaveImage(db, image);

    // Each call reads the image into new objects, so the second store cannot lean on anything the
    // first records remembered; duplicates have to be recognised from the database.
    auto store = [&] {
        clsAlarmEvents events;
        events.setInstruments(&instrument);
        EXPECT_TRUE(events.ReadBinaryLog(path));
        for (int i = 1; i <= events.Count(); ++i)
            EXPECT_TRUE(events.Item(i)->Update()) << events.Item(i)->LastError().toStdString();
    };
    store();
    auto head = db.Rows("Select SeqNo, Names, Types, FolderID, UserID, StationID, RomNum, LogNo From Log_Head");
    ASSERT_EQ(head.size(), 1);
    EXPECT_EQ(head[0][0].toInt(), 1);
    EXPECT_EQ(head[0][1].toString(), "Alarm Events");
    EXPECT_EQ(head[0][2].toInt(), 5);
    EXPECT_EQ(head[0][3].toString(), "-----");
    EXPECT_EQ(head[0][4].toString(), QString(16, '-'));
    EXPECT_EQ(head[0][5].toString(), "ST'1");
    EXPECT_EQ(head[0][6].toInt(), 7);
    EXPECT_EQ(head[0][7].toInt(), 1);
    auto rows = db.Rows("Select SeqNo, RelNo, GasNo, GasName, Alarm_Type From Alarm_Event Order By SeqNo");
    ASSERT_EQ(rows.size(), 4); // the repeated event of the first block is an event of its own
    EXPECT_EQ(rows[0][0].toInt(), 1);
    // The stored gas name joins the name and range of the block's gas list. Gas number 15 has no
    // such entry and is stored as "Body".
    EXPECT_EQ(rows[0][3].toString(), "CH4(1000%LEL)");
    EXPECT_EQ(rows[1][2].toInt(), 15);
    EXPECT_EQ(rows[1][3].toString(), "Body");
    // The same rule as in the decoding test: second byte 2 gives -104 and 5 gives -107. Row 3 is
    // the event of the second block, so rows are numbered in walk order.
    EXPECT_EQ(rows[2][4].toInt(), -104);
    EXPECT_EQ(rows[3][4].toInt(), -107);
    for (const auto& r : rows)
        EXPECT_EQ(r[1].toInt(), 1);

    // Again: the row is re-dated, nothing is added.
    {
        DbConnection c;
        QSqlQuery q(c.db());
        // The date is pushed far back first because two stores within the same second would
        // otherwise write equal dates, and the check for re-dating could not tell them apart.
        ASSERT_TRUE(q.exec("Update Log_Head Set Dates='2000-01-01 00:00:00'"));
    }
    store();
    EXPECT_EQ(db.Count("Alarm_Event"), 4);
    EXPECT_EQ(db.Count("Log_Head"), 1);
    EXPECT_NE(db.Rows("Select Dates From Log_Head")[0][0].toString(), "2000-01-01 00:00:00");
}

// The block holds the same event twice. Both must be stored on the first pass, as repeats within
// one block are separate events, while the second pass must add none of the three again.
TEST(EventStore, TroubleEventsOfANewRowSkipTheDuplicateTest)
{
    TestDatabase db;
    clsInstrument instrument;
    ImageBuilder image;
    ImageHeader h;
    image.PutBytes(0x60000, ImageBuilder::EventBlock(h, {{0x71, 16}, {0x71, 16}, {0x7F, 32}}));
    const QString path = SaveImage(db, image);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            DbConnection c;
            QSqlQuery q(c.db());
            ASSERT_TRUE(q.exec("Update Log_Head Set Dates='2000-01-01 00:00:00'"));
        }
        clsTroubleEvents events;
        events.setInstruments(&instrument);
        ASSERT_TRUE(events.ReadBinaryLog(path));
        ASSERT_EQ(events.Count(), 1);
        EXPECT_EQ(events.Item(1)->Key(), "393216 L");
        EXPECT_TRUE(events.Item(1)->Update());
    }
    auto rows = db.Rows("Select GasName, Alarm_Type From Trouble_Event Order By SeqNo");
    ASSERT_EQ(rows.size(), 3);
    // Trouble codes do not follow the alarm rule of one step per value: 16 gives -130 and 32 gives
    // -150, a difference of 20 for 16 steps.
    EXPECT_EQ(rows[0][1].toInt(), -130);
    EXPECT_EQ(rows[2][0].toString(), "Body");
    EXPECT_EQ(rows[2][1].toInt(), -150);
    auto head = db.Rows("Select Names, Types, LogNo, Dates From Log_Head");
    ASSERT_EQ(head.size(), 1);
    EXPECT_NE(head[0][3].toString(), "2000-01-01 00:00:00");  // re-dated by the second store
    EXPECT_EQ(head[0][0].toString(), "Trouble Events");
    EXPECT_EQ(head[0][1].toInt(), 6);
    // This instrument was given no ROM number, and LogNo stays null; in the alarm test, with ROM
    // number 7 set, it was 1.
    EXPECT_TRUE(head[0][2].isNull());
}

// Update returns true when there is nothing to store, so true does not prove that a row was
// written. Only a real failure, here a missing database file, gives false.
TEST(EventStore, NothingToStoreAndMarkedRecords)
{
    TestDatabase db;
    clsInstrument instrument;
    clsAlarmEvent empty;
    empty.setInstrument(&instrument);
    EXPECT_TRUE(empty.Update());
    EXPECT_EQ(db.Count("Log_Head"), 0);

    // A record marked in error without a row of its kind stores nothing.
    ImageBuilder image;
    image.PutBytes(0x50000, ImageBuilder::EventBlock(ImageHeader(), {{0x70, 2}}));
    clsAlarmEvents events;
    events.setInstruments(&instrument);
    ASSERT_TRUE(events.ReadBinaryLog(SaveImage(db, image)));
    events.Item(1)->setError(true);
    EXPECT_TRUE(events.Item(1)->Update());
    EXPECT_EQ(db.Count("Log_Head"), 0);
    EXPECT_EQ(db.Count("Alarm_Event"), 0);

    // Without a database file the store fails and creates none.
    DatabasePath = db.path() + "/missing.mdb";
    clsTroubleEvent trouble;
    // One event is needed to reach the database at all; a record without events returns true
    // early, as the empty one above does.
    trouble.setDataCount(1);
    trouble.setInstrument(&instrument);
    EXPECT_FALSE(trouble.Update());
    EXPECT_FALSE(QFile::exists(DatabasePath));
}

// ReLoad fills a record from the Log_Head row its SeqNo names. Null columns become fixed defaults,
// and columns that hold a value, such as StationID, come through unchanged.
TEST(EventStore, ReloadTakesHeaderAndDefaultsForNulls)
{
    TestDatabase db;
    clsInstrument instrument;
    ImageBuilder image;
    image.PutBytes(0x50000, ImageBuilder::EventBlock(ImageHeader(), {{0x70, 2}}));
    clsAlarmEvents events;
    events.setInstruments(&instrument);
    ASSERT_TRUE(events.ReadBinaryLog(SaveImage(db, image)));
    ASSERT_TRUE(events.Item(1)->Update());
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set FolderID=Null, Gas1Enable=Null, Gas1MaxDate=Null, Names=Null"));
    }
    clsAlarmEvent shown;
    shown.setSeqNo(1);
    ASSERT_TRUE(shown.ReLoad());
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::Names).toString(), "Name None");
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::FolderID).toString(), "00/00");
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::StationID).toString(), "STATION");
    EXPECT_EQ(shown.GasListInfo(0, GasInfoItem::Name).toString(), "CH4");
    EXPECT_TRUE(shown.GasListInfo(0, GasInfoItem::Enable).toBool());
    // The default is the OLE date -101: day 0 is 30 December 1899, and 101 days earlier is 20
    // September 1899.
    EXPECT_EQ(OleToDateTime(shown.GasSlot(0).MaxDate).date(), QDate(1899, 9, 20));
    // A SeqNo without a row changes nothing.
    shown.setSeqNo(99);
    // A SeqNo that matches no row is not an error: ReLoad returns true and the values of the
    // previous load stay, so the return value does not tell whether a row was found.
    ASSERT_TRUE(shown.ReLoad());
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::Names).toString(), "Name None");
}

// The classes differ for an index out of range: Dates gives the current time for trouble events
// but 0 for power events. The tolerance of 1/1440 day is one minute.
TEST(EventAccessors, RangesOfTheEntryTables)
{
    clsTroubleEvent t;
    EXPECT_DOUBLE_EQ(t.DateTimes(-1), 0.0);
    EXPECT_NEAR(t.Dates(-1), OleNow(), 1.0 / 1440);
    EXPECT_NEAR(t.Dates(1024), OleNow(), 1.0 / 1440);
    // A count above 1024 is cut to 1024, but a negative one is kept, as the power event below
    // shows with -1; Update treats that as nothing to store.
    t.setDataCount(5000);
    EXPECT_EQ(t.DataCount(), 1024);
    t.setDataCount(3);
    EXPECT_EQ(t.DataCount(), 3);

    clsPowerEvent p;
    p.setLogCnt(1024, 5);
    EXPECT_EQ(p.LogCnt(1024), 0);
    EXPECT_DOUBLE_EQ(p.Dates(-1), 0.0);
    p.setDataCount(2000);
    EXPECT_EQ(p.DataCount(), 1024);
    p.setDataCount(-1);
    EXPECT_EQ(p.DataCount(), -1);
    EXPECT_TRUE(p.Update());  // nothing to store, no instrument needed

    // The table holds 1,025 events; one more is an error.
    clsAlarmEvent a;
    QByteArray block(2, '\x70');
    for (int i = 0; i < 1025; ++i) {
        // The position restarts at 0 so that each call decodes the same two bytes; the 1,025
        // successes then measure the table's room and not the length of the block.
        int16_t pos = 0;
        ASSERT_TRUE(a.SetData(block, pos)) << i;
    }
    int16_t pos = 0;
    EXPECT_FALSE(a.SetData(block, pos));
}

// A full power area whose log counter went round 65535: the event counted
// FF FF is an event, not erased bytes, where its neighbours count to it.
// Without them (or without a date), a block that begins FF FF is named.
TEST(PowerEvents, ALogCounterOfFFFFAmongCountedEventsIsAnEvent)
{
    TestDatabase db;
    // Spaces the events one hour apart from 1 June: k = 100 falls on day 5 at 04:00. The dates
    // rise with k, in step with the counter.
    const auto dated = [](int k) { return ImageDate { 24, 6, 1 + k / 24, k % 24, 0, 0 }; };
    ImageBuilder image;
    // counted 65,435 up to 65,535 and on from 0, the newest at unit 59
    for (int k = 0; k < 256; ++k)
        image.PutBytes((60 + k) % 256 * 0x100, ImageBuilder::PowerBlock((65435 + k) & 0xFFFF, dated(k), k % 2));
    // Event k = 100 counts 65435 + 100 = 65535 and lies in unit (60 + 100) % 256 = 160, which is
    // address 0xA000. Its neighbours count 65534 and 0.
    const qint64 allOnes = (60 + 100) % 256 * 0x100;
    // A power-off is any flag but 1: the one that counts 65,535 is an event
    // whatever its flag says, also undated (its clock at zero, as are its
    // neighbours').
    for (const int flag : { 0, 1, 2, 7, 0xFF, -1 }) {
        SCOPED_TRACE(flag);
        ImageBuilder flagged = image;
        if (flag < 0) {
            // Bytes 2 to 7 of a power block hold the date and byte 8 the flag. The case -1 clears
            // the dates of the event and both neighbours and leaves the flag as built, which is 0
            // for k = 100.
            for (const qint64 at : { allOnes - 0x100, allOnes, allOnes + 0x100 })
                flagged.PutBytes(at + 2, QByteArray(6, '\0'));
        } else {
            flagged.PutBytes(allOnes + 8, QByteArray(1, char(flag)));
        }
        clsPowerEvents power;
        ASSERT_TRUE(power.ReadBinaryLog(SaveImage(db, flagged)));
        EXPECT_EQ(power.Count(), 256);
        EXPECT_TRUE(power.UnreadRecords().empty());
        const clsPowerEvent* event = power.Item(QString::number(allOnes) + " L");
        ASSERT_TRUE(event);
        EXPECT_EQ(event->LogCnt(0), 65535);
        EXPECT_EQ(event->Flags(0), flag == 1);
    }
    const struct {
        const char* name;
        std::function<void(ImageBuilder&)> change;
    } named[] = {
        { "no neighbour counts to it",
            [&](ImageBuilder& img) {
                img.PutBytes(allOnes - 0x100, ImageBuilder::PowerBlock(0x1234, dated(99), 0));
                img.PutBytes(allOnes + 0x100, ImageBuilder::PowerBlock(0x2345, dated(101), 0));
            } },
        { "its date does not read",
            [&](ImageBuilder& img) { img.PutBytes(allOnes + 3, QByteArray(1, char(13))); } },
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.name);
        ImageBuilder changed = image;
        c.change(changed);
        clsPowerEvents power;
        EXPECT_TRUE(power.ReadBinaryLog(SaveImage(db, changed)));
        EXPECT_EQ(power.Count(), 255);
        ASSERT_EQ(power.UnreadRecords().size(), 1u);
        EXPECT_EQ(power.UnreadRecords()[0].address, allOnes);
        EXPECT_EQ(power.UnreadRecords()[0].reason, UnreadReason::ErasedStart);
    }
}

// Takes four power blocks through reading, two stores and a reload. The gap between 0x0200 and
// 0xFF00 is erased and must be passed over, so the last block of the area is still found.
TEST(PowerEvents, WalkAndStore)
{
    TestDatabase db;
    ImageBuilder image;
    ImageDate on;
    ImageDate off = on;
    off.minute = 30;
    image.PutBytes(0x0000, ImageBuilder::PowerBlock(0x1234, on, 1));
    image.PutBytes(0x0100, ImageBuilder::PowerBlock(0xFF00, off, 0));   // FF 00 is a used block
    image.PutBytes(0x0200, ImageBuilder::PowerBlock(0x00FF, off, 2));   // same second as the one before
    ImageDate bad;
    bad.month = 13;
    // Unlike a block beginning FF FF, one with an ordinary counter is kept when its date does not
    // read; the event then gets 1 January 1900, checked below.
    image.PutBytes(0xFF00, ImageBuilder::PowerBlock(1, bad, 0xFF));
    const QString path = SaveImage(db, image);

    clsInstrument instrument;
    instrument.setSerialNo("SN9");
    auto store = [&] {
        clsPowerEvents power;
        EXPECT_TRUE(power.ReadBinaryLog(path));
        EXPECT_EQ(power.Count(), 4);
        for (int i = 1; i <= power.Count(); ++i) {
            power.Item(i)->setInstrument(&instrument);
            // The serial number is noted before Update to show that the instrument's SN9 goes into
            // the row alone and does not overwrite what the record holds.
            const QString held = power.Item(i)->GasBaseInfo(BaseInfoItem::SerialNo).toString();
            EXPECT_NE(held, "SN9");
            EXPECT_TRUE(power.Item(i)->Update());
            // The row takes the instrument's identity; the record keeps its own.
            EXPECT_EQ(power.Item(i)->GasBaseInfo(BaseInfoItem::SerialNo).toString(), held);
        }
        return power.Count();
    };
    {
        clsPowerEvents power;
        ASSERT_TRUE(power.ReadBinaryLog(path));
        ASSERT_EQ(power.Count(), 4);
        EXPECT_EQ(power.Item(1)->Key(), "0 L");
        EXPECT_EQ(power.Item(2)->Key(), "256 L");
        EXPECT_EQ(power.Item(4)->Key(), "65280 L");
        EXPECT_EQ(power.Item(1)->LogCnt(0), 4660);
        EXPECT_TRUE(power.Item(1)->Flags(0));
        EXPECT_FALSE(power.Item(2)->Flags(0));
        EXPECT_FALSE(power.Item(3)->Flags(0));
        EXPECT_EQ(OleToDateTime(power.Item(4)->Dates(0)), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    }
    store();
    auto head = db.Rows("Select SeqNo, Names, Types, SerialNo, UserID, FolderID, Gas1Name, Gas1Full From Log_Head");
    ASSERT_EQ(head.size(), 1);
    EXPECT_EQ(head[0][1].toString(), "Power Events");
    EXPECT_EQ(head[0][2].toInt(), 7);
    EXPECT_EQ(head[0][3].toString(), "SN9");
    EXPECT_EQ(head[0][4].toString(), QString(16, '-'));
    EXPECT_EQ(head[0][5].toString(), "-----");
    EXPECT_EQ(head[0][6].toString(), " ");
    // A power log has no gas data, so the gas columns of its head get placeholders: a single space
    // for the name and -101 for the numbers.
    EXPECT_EQ(head[0][7].toDouble(), -101.0);
    auto rows = db.Rows("Select SeqNo, RelNo, LogCnt, Power_Type From Power_Event Order By SeqNo");
    ASSERT_EQ(rows.size(), 4); // two events of one second are two events
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i][0].toInt(), i + 1);
    EXPECT_EQ(rows[0][2].toInt(), 4660);
    // Power_Type stores a true flag as -1 and a false one as 0, so a query for 1 would find no
    // power-on event.
    EXPECT_EQ(rows[0][3].toInt(), -1);
    EXPECT_EQ(rows[1][3].toInt(), 0);
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Update Log_Head Set Dates='2000-01-01 00:00:00'"));
    }
    store();
    EXPECT_EQ(db.Count("Power_Event"), 4);
    EXPECT_EQ(db.Count("Log_Head"), 1);
    EXPECT_NE(db.Rows("Select Dates From Log_Head")[0][0].toString(), "2000-01-01 00:00:00");

    // The reload of the power log keeps gas slot 4 as it was.
    clsPowerEvent shown;
    // Marks the slot before the load. Slot 3 is overwritten with the placeholders from the row,
    // while slot 4 must still hold this text afterwards.
    shown.GasSlot(4).Name = "KEEP";
    shown.setSeqNo(1);
    ASSERT_TRUE(shown.ReLoad());
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::Names).toString(), "Power Events");
    EXPECT_EQ(shown.GasBaseInfo(BaseInfoItem::SerialNo).toString(), "SN9");
    EXPECT_EQ(shown.GasListInfo(3, GasInfoItem::Name).toString(), " ");
    EXPECT_FLOAT_EQ(shown.GasListInfo(3, GasInfoItem::Twa).toFloat(), -101.0f);
    EXPECT_EQ(shown.GasSlot(4).Name, "KEEP");
    // ReLoad brings back the header only; the four stored events are not loaded into the record.
    EXPECT_EQ(shown.DataCount(), 0);
}

namespace {

// Two alarm-event records of one log, read from a memory image.
void ReadTwoAlarmEvents(TestDatabase& db, clsAlarmEvents& events)
{
    ImageBuilder image;
    ImageHeader h;
    image.PutBytes(0x50000, ImageBuilder::EventBlock(h, {{0x70, 2}}));
    ImageHeader later = h;
    later.date.hour = 15;
    image.PutBytes(0x50100, ImageBuilder::EventBlock(later, {{0x70, 5}}));
    ASSERT_TRUE(events.ReadBinaryLog(SaveImage(db, image)));
    ASSERT_EQ(events.Count(), 2);
}

} // namespace

// Within a store step the records of one log share what they learnt of their
// Log_Head row, but not past a record that went back: the row it made went
// with it, and the next record makes it anew.
TEST(EventStore, StepForgetsTheRowOfARecordThatWentBack)
{
    TestDatabase db;
    clsInstrument instrument;
    clsAlarmEvents events;
    events.setInstruments(&instrument);
    ASSERT_NO_FATAL_FAILURE(ReadTwoAlarmEvents(db, events));
    {
        // The step encloses the transactions of the single records, and the inner block ends
        // before the counts below, so they see the state after commit.
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        {
            // a record that made its row, then failed: its savepoint goes back
            DbConnection c;
            // Never committed on purpose: leaving the scope undoes the head row just made, while
            // the enclosing step stays open.
            DbTransaction tx(c.db());
            bool newHead = false;
            EXPECT_GT(EventKindLogHead(c.db(), *events.Item(1), 5, "Alarm Events", true, newHead, nullptr, nullptr), 0);
            EXPECT_TRUE(newHead);
        }
        // If the step still remembered the undone row, this Update would store its event under a
        // SeqNo that no longer exists; the query on RelNo at the end would count it.
        EXPECT_TRUE(events.Item(1)->Update()) << events.Item(1)->LastError().toStdString();
        EXPECT_TRUE(events.Item(2)->Update()) << events.Item(2)->LastError().toStdString();
        EXPECT_TRUE(step.commit());
    }
    EXPECT_EQ(db.Count("Log_Head"), 1);
    EXPECT_EQ(db.Count("Alarm_Event"), 2);
    EXPECT_EQ(db.Rows("Select Count(*) From Alarm_Event Where RelNo Not In (Select SeqNo From Log_Head)")[0][0].toInt(), 0)
        << "every row stands under a stored head";
}

// The numbers a step's records take are counted on from the step's own rows:
// a record that took one and went back leaves no gap, the next takes it.
TEST(EventStore, ARecordThatWentBackLeavesNoGapInTheNumbers)
{
    TestDatabase db;
    clsInstrument instrument;
    clsAlarmEvents events;
    events.setInstruments(&instrument);
    ASSERT_NO_FATAL_FAILURE(ReadTwoAlarmEvents(db, events));
    {
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        EXPECT_TRUE(events.Item(1)->Update()) << events.Item(1)->LastError().toStdString();
        {
            // a record that wrote a row under the next number, then failed:
            // its savepoint goes back
            DbConnection c;
            DbTransaction tx(c.db());
            const int32_t seq = StepNextSeqNo(c.db(), QStringLiteral("Alarm_Event"));
            // The first record stored one event as number 1, so the next number is 2, counted from
            // a row the step has not committed yet.
            EXPECT_EQ(seq, 2);
            DbStatement insert(c.db(), QStringLiteral("Insert Into Alarm_Event(SeqNo,RelNo) Values (?,0)"));
            insert.addBindValue(seq);
            EXPECT_TRUE(insert.exec());
            // Reports the number as used, so the step would go on to 3. The rollback must undo
            // this note together with the row, or the second record would be stored as 3 and leave
            // a gap.
            StepSeqNoTaken(c.db(), QStringLiteral("Alarm_Event"), seq);
        }
        EXPECT_TRUE(events.Item(2)->Update()) << events.Item(2)->LastError().toStdString();
        EXPECT_TRUE(step.commit());
    }
    const auto rows = db.Rows("Select SeqNo From Alarm_Event Order By SeqNo");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[1][0].toInt(), 2) << "the number the record gave back is taken again";
}
