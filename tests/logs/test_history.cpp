// Calibration and bump-test histories: decoding the history area of a memory
// image, storing one Log_Head row per instrument and kind, reloading.
#include "Database.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "OleDate.h"
#include "SerialLog.h"
#include "TestDatabase.h"
#include "clsHistorys.h"
#include "clsInstrument.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kHistoryArea = 0x70000;

ImageHeader historyHeader(int flags = 0x11, int day = 5)
{
    ImageHeader h;
    h.serialNo = QStringLiteral("ZD001");
    h.gases = { ImageGasBlock() };
    h.gases[0].flags = flags; // decimals 1, %LEL
    h.date.day = day;
    return h;
}

// A page: header, two unread bytes, the records, FF.
void putPage(ImageBuilder& img, qint64 address, const ImageHeader& h, const QByteArray& records)
{
    const qint64 after = img.PutLogHeader(address, h);
    img.PutBytes(after, QByteArray("\x00\x00", 2) + records + QByteArray("\xFF", 1));
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        image = db.filePath("ZD4400.DAT");
        instrument.setRomNumber(1234);
    }

    bool decode(const ImageBuilder& img, clsHistorys& col)
    {
        EXPECT_TRUE(img.Save(image));
        col.setInstruments(&instrument);
        return col.ReadBinaryLog(image);
    }
    void storeAll(clsHistorys& col)
    {
        for (clsHistory* r : col) {
            r->setInstrument(&instrument);
            EXPECT_TRUE(r->HistoryUpdate()) << r->LastError().toStdString();
        }
    }
    int count(const QString& sql)
    {
        DbConnection c;
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(sql));
        return q.next() ? q.value(0).toInt() : -1;
    }

    TestDatabase db;
    QString image;
    clsInstrument instrument;
};

} // namespace

// A record that no stored row would keep is named and its neighbours are
// stored: one of a gas the header has no block for, one of the sixth
// channel, which no column keeps.
TEST_F(HistoryTest, ARecordNoRowKeepsIsNamed)
{
    ImageBuilder img;
    // header of one gas (94 bytes), two unread bytes, then the records
    putPage(img, kHistoryArea, historyHeader(),
        QByteArray::fromHex("6000640050"
                            "6100100020"
                            "6500300040"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    ASSERT_EQ(col.UnreadRecords().size(), 2u);
    EXPECT_EQ(col.UnreadRecords()[0].address, kHistoryArea + 101);
    EXPECT_EQ(col.UnreadRecords()[0].reason, UnreadReason::UnknownGas);
    EXPECT_EQ(col.UnreadRecords()[0].detail, "2");
    EXPECT_EQ(col.UnreadRecords()[1].address, kHistoryArea + 106);
    EXPECT_EQ(col.UnreadRecords()[1].reason, UnreadReason::UnkeptHistoryGas);
    EXPECT_EQ(col.UnreadRecords()[1].detail, "6");
    storeAll(col);
    EXPECT_EQ(count("Select Count(*) From cHistory Where Gas1Before = 10 And Gas1After = 8"), 1);
}

TEST_F(HistoryTest, BumpRecordValuesAndKeys)
{
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(),
        QByteArray::fromHex("70006400"
                            "5A01"));
    putPage(img, 0x7FF00, historyHeader(0x11, 6),
        QByteArray::fromHex("70006400"
                            "5A00"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    ASSERT_EQ(col.Count(), 2);
    clsHistory* r = col.Item(1);
    EXPECT_EQ(r->Key(), "458752 L");
    EXPECT_EQ(col.Item(2)->Key(), "524032 L");
    EXPECT_EQ(r->Dcount(), 1);
    EXPECT_FLOAT_EQ(r->Before(0, 0), 10.0f);
    EXPECT_FLOAT_EQ(r->After(0, 0), 9.0f);
    EXPECT_FLOAT_EQ(r->Judge(0, 0), 2.0f);
    EXPECT_EQ(r->GasName(0, 0), "CH4");
    EXPECT_EQ(r->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 1);
    EXPECT_FLOAT_EQ(col.Item(2)->Judge(0, 0), 1.0f);
    EXPECT_TRUE(IsVariantNull(r->GasBaseInfo(BaseInfoItem::Last)));
}

TEST_F(HistoryTest, RecordsOfAPage)
{
    ImageHeader two = historyHeader(0x10);
    two.gases = { ImageGasBlock(), ImageGasBlock() };
    two.gases[0].tag = 0x03; // slots 1 and 2
    two.gases[1].tag = 0x04;
    two.gases[1].name = "O2";
    ImageBuilder img;
    // Calibration of gases 1 and 2, a bump record for gas 0 (no header block:
    // passed over, yet its kind decides), EE EE skipped, then a second value
    // for gas 1 that stands.
    putPage(img, kHistoryArea, two,
        QByteArray::fromHex("6100010002"
                            "6200030004"
                            "700000000001"
                            "EEEE"
                            "6100050006"));
    // Sentinels whatever the decimals; a page with no record is a calibration.
    putPage(img, kHistoryArea + 0x100, historyHeader(), QByteArray::fromHex("60FFFFFEFE"));
    putPage(img, kHistoryArea + 0x200, historyHeader(), QByteArray());
    img.PutBytes(kHistoryArea + 0x300,
        historyHeader().Bytes()
            + QByteArray::fromHex("0000"
                                  "60DDDD0000"
                                  "FF"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    ASSERT_EQ(col.Count(), 4);

    clsHistory* mixed = col.Item(1);
    EXPECT_EQ(mixed->Dcount(), 1);
    EXPECT_EQ(mixed->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 0)
        << "the last record decoded or passed over decides the kind";
    EXPECT_FLOAT_EQ(mixed->Before(1, 0), 5.0f);
    EXPECT_FLOAT_EQ(mixed->After(1, 0), 6.0f);
    EXPECT_FLOAT_EQ(mixed->Before(2, 0), 3.0f);
    EXPECT_EQ(mixed->GasName(2, 0), "O2");
    EXPECT_FLOAT_EQ(mixed->Before(0, 0), -101.0f);
    EXPECT_FLOAT_EQ(mixed->Judge(1, 0), 0.0f);

    EXPECT_FLOAT_EQ(col.Item(2)->Before(0, 0), -101.0f);
    EXPECT_FLOAT_EQ(col.Item(2)->After(0, 0), -118.0f);
    EXPECT_EQ(col.Item(3)->Dcount(), 0);
    EXPECT_EQ(col.Item(3)->GasBaseInfo(BaseInfoItem::Sampling).toInt(), 0);
    EXPECT_FLOAT_EQ(col.Item(4)->Before(0, 0), -121.0f);
}

TEST_F(HistoryTest, BadPageIsAnErrorAndTheWalkGoesOn)
{
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(),
        QByteArray::fromHex("6000640050"
                            "6600000000"));
    putPage(img, kHistoryArea + 0x100, historyHeader(0x11, 7), QByteArray::fromHex("6000640050"));
    // Records that never meet FF before the page ends.
    img.PutBytes(kHistoryArea + 0x200, historyHeader().Bytes());
    img.Fill(
        kHistoryArea + 0x200 + historyHeader().Bytes().size(), 0x100 - historyHeader().Bytes().size(), 0x00);
    putPage(img, kHistoryArea + 0x300, historyHeader(0x11, 8), QByteArray::fromHex("6000640050"));
    clsHistorys col;
    EXPECT_TRUE(decode(img, col)) << "a bad page costs only itself";
    ASSERT_EQ(col.UnreadRecords().size(), 2u);
    EXPECT_EQ(col.UnreadRecords()[0].address, kHistoryArea);
    EXPECT_EQ(col.UnreadRecords()[1].address, kHistoryArea + 0x200);
    ASSERT_EQ(col.Count(), 4);
    EXPECT_TRUE(col.Item(1)->Error());
    EXPECT_FALSE(col.Item(2)->Error());
    EXPECT_TRUE(col.Item(3)->Error());
    EXPECT_FALSE(col.Item(4)->Error());
    EXPECT_EQ(col.Item(4)->Dcount(), 1);

    storeAll(col);
    // The entry decoded before the fault on page 1 is kept; page 3 had none.
    EXPECT_EQ(count("Select Count(*) From cHistory"), 3);
}

// A bump page at the end of the area whose last record is cut: the entry
// decoded before it is stored, and the serial log says what was cut.
TEST_F(HistoryTest, CutLastRecordKeepsTheEntriesBeforeIt)
{
    ImageBuilder img;
    const qint64 page = 0x7FF00;
    qint64 at = img.PutLogHeader(page, historyHeader());
    const QByteArray first = QByteArray::fromHex("700064005A01");
    img.PutBytes(at, QByteArray("\x00\x00", 2) + first);
    at += 2 + first.size();
    // The same record again up to the page's end (one entry); then a
    // record of gas 1 that the page end cuts.
    while (page + 0x100 - at >= 6) {
        img.PutBytes(at, first);
        at += 6;
    }
    img.Fill(at, page + 0x100 - at, 0x70);
    clsHistorys col;
    EXPECT_TRUE(decode(img, col));
    ASSERT_EQ(col.UnreadRecords().size(), 1u);
    EXPECT_EQ(col.UnreadRecords()[0].address, page);
    ASSERT_EQ(col.Count(), 1);
    clsHistory* r = col.Item(1);
    EXPECT_TRUE(r->Error());
    EXPECT_EQ(r->Dcount(), 1);
    storeAll(col);
    EXPECT_EQ(count("Select Count(*) From Bump"), 1);
    EXPECT_EQ(count("Select Count(*) From Log_Head Where Types=10"), 1);
    QFile log(SerialLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("<<< history page 7FF00 cut: 1 entries kept >>>"));
}

TEST_F(HistoryTest, StoresOneRowPerInstrumentAndKindOnce)
{
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(0x11, 5), QByteArray::fromHex("6000640050"));
    putPage(img, kHistoryArea + 0x100, historyHeader(0x11, 6), QByteArray::fromHex("6000650051"));
    putPage(img, kHistoryArea + 0x200, historyHeader(0x11, 7), QByteArray::fromHex("700064005A01"));
    {
        clsHistorys col;
        ASSERT_TRUE(decode(img, col));
        storeAll(col);
    }
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(count("Select SeqNo From Log_Head Where Types=3 And Names='Calibration Histories' "
                    "And FolderID='-----' And Sampling=0 And RomNum=1234"),
        1);
    EXPECT_EQ(count("Select SeqNo From Log_Head Where Types=10 And Names='Bump Test' And Sampling=1"), 2);
    EXPECT_EQ(count("Select Count(*) From cHistory Where RelNo=1"), 2);
    EXPECT_EQ(count("Select Count(*) From Bump Where RelNo=2 And Gas1Judge=2"), 1);
    EXPECT_EQ(count("Select Max(SeqNo) From cHistory"), 2);
    // Slots without a header block: blank name and unit, -101, False.
    EXPECT_EQ(
        count("Select Count(*) From Log_Head Where Gas2Name=' ' And Gas2Point=-101 And Gas2Enable=0"), 2);
    EXPECT_EQ(count("Select Count(*) From cHistory Where Gas2Name='' And Gas2Before=-101"), 2);

    clsHistorys again;
    ASSERT_TRUE(decode(img, again));
    storeAll(again);
    EXPECT_EQ(count("Select Count(*) From Log_Head"), 2);
    EXPECT_EQ(count("Select Count(*) From cHistory"), 2);
    EXPECT_EQ(count("Select Count(*) From Bump"), 1);
    EXPECT_EQ(count("Select SeqNo From Log_Head Where Types=10"), 2);
}

// Within a store step a record whose row would be written as it stands
// leaves it; the row is always the last stored record's, also when the
// record before it went back.
TEST_F(HistoryTest, AStepsRowIsTheLastStoredRecordsEvenAfterOneWentBack)
{
    SetOleNowOverride([] { return 46000.5; });
    const auto restore = qScopeGuard([] { SetOleNowOverride({}); });
    ImageBuilder img;
    const int flags[] = { 0x11, 0x11, 0x12, 0x10, 0x10 }; // the decimals change the row
    for (int i = 0; i < 5; ++i)
        putPage(img, kHistoryArea + i * 0x100, historyHeader(flags[i], 5 + i),
            QByteArray::fromHex("60006400") + QByteArray(1, char(0x50 + i)));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    ASSERT_EQ(col.Count(), 5);
    for (clsHistory* r : col)
        r->setInstrument(&instrument);
    auto renameDetails = [](const char* from, const char* to) {
        DbConnection c;
        QSqlQuery q(c.db());
        return q.exec(QStringLiteral("Alter Table %1 Rename To %2").arg(from, to));
    };
    const QString row = "Select * From Log_Head";

    // each record on its own: the first and third, then the fifth
    EXPECT_TRUE(col.Item(1)->HistoryUpdate());
    EXPECT_TRUE(col.Item(3)->HistoryUpdate());
    const QList<QVariantList> third = db.Rows(row);
    EXPECT_TRUE(col.Item(5)->HistoryUpdate());
    const QList<QVariantList> fifth = db.Rows(row);
    ASSERT_EQ(third.size(), 1);
    ASSERT_NE(third, fifth);
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Delete From Log_Head") && q.exec("Delete From cHistory"));
    }

    // the same in one step: the second record's row is the first's; the
    // third's differs; the fourth writes the fifth's row, then goes back
    // (its details cannot be stored)
    {
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        EXPECT_TRUE(col.Item(1)->HistoryUpdate());
        EXPECT_TRUE(col.Item(2)->HistoryUpdate());
        EXPECT_TRUE(col.Item(3)->HistoryUpdate());
        EXPECT_EQ(db.Rows(row), third);
        ASSERT_TRUE(renameDetails("cHistory", "cHistoryAway"));
        EXPECT_FALSE(col.Item(4)->HistoryUpdate());
        ASSERT_TRUE(renameDetails("cHistoryAway", "cHistory"));
        EXPECT_EQ(db.Rows(row), third);
        EXPECT_TRUE(col.Item(5)->HistoryUpdate()) << col.Item(5)->LastError().toStdString();
        EXPECT_TRUE(step.commit());
    }
    EXPECT_EQ(db.Rows(row), fifth);
    EXPECT_EQ(count("Select Count(*) From cHistory"), 4);
}

TEST_F(HistoryTest, DetailRowNumbersAre32Bit)
{
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into cHistory (SeqNo, RelNo) Values (40000, 999)"));
    }
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(), QByteArray::fromHex("6000640050"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);
    EXPECT_EQ(count("Select Max(SeqNo) From cHistory"), 40001);
}

TEST_F(HistoryTest, FailedStoreKeepsTheStoredRows)
{
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(0x11, 5), QByteArray::fromHex("6000640050"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);

    ImageBuilder next;
    putPage(next, kHistoryArea, historyHeader(0x11, 6), QByteArray::fromHex("6000640050"));
    clsHistorys later;
    ASSERT_TRUE(decode(next, later));
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Alter Table cHistory Rename To cHistoryAway"));
    }
    later.Item(1)->setInstrument(&instrument);
    EXPECT_FALSE(later.Item(1)->HistoryUpdate());
    EXPECT_EQ(count("Select Count(*) From Log_Head Where SeqNo=1 And Types=3"), 1);
}

TEST_F(HistoryTest, ReloadNewestFirstWithTitles)
{
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(0x11, 5), QByteArray::fromHex("6000640050"));
    putPage(img, kHistoryArea + 0x100, historyHeader(0x11, 7), QByteArray::fromHex("6000650051"));
    putPage(img, kHistoryArea + 0x200, historyHeader(0x11, 6), QByteArray::fromHex("6000660052"));
    putPage(img, kHistoryArea + 0x300, historyHeader(0x11, 8), QByteArray::fromHex("700064005A01"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    storeAll(col);

    clsHistory view;
    view.setSeqNo(1);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.DataCount(), 3);
    EXPECT_EQ(OleToDateTime(view.Dates(0)).date().day(), 7);
    EXPECT_EQ(OleToDateTime(view.Dates(2)).date().day(), 5);
    EXPECT_FLOAT_EQ(view.Before(0, 0), 10.1f);
    EXPECT_EQ(view.GasName(0, 0), "CH4(100.0%LEL)");
    EXPECT_FLOAT_EQ(view.Judge(0, 0), 0.0f);
    EXPECT_EQ(view.GasBaseInfo(BaseInfoItem::SerialNo).toString(), "ZD001");
    EXPECT_EQ(view.GasListInfo(0, GasInfoItem::Point).toInt(), 1);

    view.setSeqNo(2);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.DataCount(), 1);
    EXPECT_FLOAT_EQ(view.Judge(0, 0), 2.0f);

    // A history without rows shows none, not the previous one's.
    view.setSeqNo(77);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.DataCount(), 0);
    EXPECT_FLOAT_EQ(view.Before(0, 0), -101.0f);
}

TEST_F(HistoryTest, EntriesGrowPastThreeHundredAndOne)
{
    {
        DbConnection c;
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("Insert Into Log_Head (SeqNo, Types) Values (1, 3)"));
        DbTransaction tx(c.db());
        q.prepare("Insert Into cHistory (SeqNo, RelNo, Dates, Gas1Before) Values (?, 1, ?, ?)");
        for (int i = 0; i < 350; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(DbDate(40000.0 + i));
            q.addBindValue(i);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(tx.commit());
    }
    clsHistory view;
    view.setSeqNo(1);
    ASSERT_TRUE(view.ReLoad());
    EXPECT_EQ(view.DataCount(), 350);
    EXPECT_FLOAT_EQ(view.Before(0, 349), 0.0f);
    EXPECT_FLOAT_EQ(view.Before(0, 0), 349.0f);
}

// The instrument writing a bump-test page when the memory was read: its
// bytes up to each length short of the header's end tag written, the rest
// erased. The header cannot be read: the page is named and makes no row (no
// "Calibration Histories" of dashes); the whole page beside it is stored.
// Read whole later, it is the one row of its kind.
TEST_F(HistoryTest, APageWhoseHeaderIsBeingWrittenMakesNoRow)
{
    ImageHeader h = historyHeader(0x11, 9);
    h.gases = { ImageGasBlock(), ImageGasBlock(), ImageGasBlock() };
    h.gases[1].tag = 0x03;
    h.gases[2].tag = 0x04;
    const QByteArray page = ImageBuilder::HistoryBlock(h, QByteArray::fromHex("700064005A01"));
    const int endTag = 60 + 3 * 26;
    ASSERT_EQ(static_cast<quint8>(page[endTag]), 0x09);
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(), QByteArray::fromHex("6000640050"));
    const QList<QVariantList> whole { { 3, 1, "ZD001" } };
    const QString rows = "Select Types, (Select Count(*) From cHistory Where RelNo=h.SeqNo) + (Select Count(*) "
                         "From Bump Where RelNo=h.SeqNo), SerialNo From Log_Head h Order By SeqNo";
    for (int written = 2; written <= endTag; ++written) {
        SCOPED_TRACE(written);
        img.PutBytes(kHistoryArea + 0x100, page.left(written) + QByteArray(0x100 - written, char(0xFF)));
        clsHistorys col;
        ASSERT_TRUE(decode(img, col));
        ASSERT_EQ(col.UnreadRecords().size(), 1u);
        EXPECT_EQ(col.UnreadRecords()[0].address, kHistoryArea + 0x100);
        storeAll(col);
        ASSERT_EQ(db.Rows(rows), whole);
    }
    img.PutBytes(kHistoryArea + 0x100, page);
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    EXPECT_TRUE(col.UnreadRecords().empty());
    storeAll(col);
    EXPECT_EQ(db.Rows(rows), (QList<QVariantList> { { 3, 1, "ZD001" }, { 10, 1, "ZD001" } }));
}

// What an earlier version of this program stored for a page whose header it
// could not read: a row of a history kind with log number 0, every
// identifier blank (dashes) and no entry. No log owns such a row; the next
// history stored removes it. Every other row stays: one that holds entries,
// one of an instrument's own identifiers, one with a log number, one of
// another kind.
TEST_F(HistoryTest, ARowNoHeaderOwnedGoesWhenAHistoryIsStored)
{
    const QString user(16, '-'), station(16, '-'), serial(20, '-');
    struct Row {
        int seqNo, types, logNo;
        QString serialNo;
        int entries;
        bool kept;
    };
    const Row rows[] = {
        { 1, 3, 0, serial, 0, false }, // as an unread header left it
        { 2, 10, 0, serial, 0, false },
        { 3, 3, 0, serial, 1, true }, // it holds an entry
        { 4, 10, 0, serial, 1, true },
        { 5, 3, 0, "ZD777", 0, true }, // an instrument's own
        { 6, 3, 5, serial, 0, true }, // a header's log number
        { 7, 5, 0, serial, 0, true }, // alarm events
        { 8, 1, 0, serial, 0, true }, // an interval trend
    };
    {
        DbConnection c;
        QSqlQuery q(c.db());
        for (const Row& r : rows) {
            q.prepare("Insert Into Log_Head (SeqNo, Names, Dates, LogNo, UserID, StationID, SerialNo, Types, "
                      "RomNum, Interval, Sampling, FolderID, Dcount) Values (?, ?, ?, ?, ?, ?, ?, ?, 1234, 0, ?, "
                      "'-----', 0)");
            for (const QVariant& v : QVariantList { r.seqNo,
                     r.types == 10 ? "Bump Test" : "Calibration Histories", DbDate(45000.25), r.logNo, user,
                     station, r.serialNo, r.types, r.types == 10 ? 1 : 0 })
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << r.seqNo;
            for (int e = 0; e < r.entries; ++e) {
                q.prepare(QStringLiteral("Insert Into %1 (SeqNo, RelNo, Dates) Values (?, ?, ?)")
                              .arg(r.types == 10 ? "Bump" : "cHistory"));
                q.addBindValue(r.seqNo);
                q.addBindValue(r.seqNo);
                q.addBindValue(DbDate(45000.0));
                ASSERT_TRUE(q.exec()) << r.seqNo;
            }
        }
    }
    ImageBuilder img;
    putPage(img, kHistoryArea, historyHeader(), QByteArray::fromHex("700064005A01"));
    clsHistorys col;
    ASSERT_TRUE(decode(img, col));
    {
        DbStoreStep step;
        ASSERT_TRUE(step.isOpen());
        storeAll(col);
        ASSERT_TRUE(step.commit());
    }
    QList<QVariantList> expected;
    for (const Row& r : rows)
        if (r.kept)
            expected << QVariantList { r.seqNo };
    expected << QVariantList { 9 }; // the bump history stored
    EXPECT_EQ(db.Rows("Select SeqNo From Log_Head Order By SeqNo"), expected);
    EXPECT_EQ(count("Select Count(*) From Bump Where RelNo=9"), 1);
}
