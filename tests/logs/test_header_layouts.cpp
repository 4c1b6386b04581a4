// The header layouts of each log area: every gas tag group and end tag that
// an area's logs are written with is read and its log stored; a header whose
// tags no layout of its area has is named and stores nothing. The snapshot
// area alone has the tag group 32-37 and the end tags 38 and 39.
#include "Database.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "LogCollectionContract.h"
#include "TestDatabase.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct LayoutOutcome {
    int rows = 0; // Log_Head rows the store added
    std::vector<qint64> named;
};

// Decodes the image saved at path and stores every record.
template <class Logs, class Store>
LayoutOutcome walkAndStore(TestDatabase& db, const QString& path, Store store)
{
    clsInstrument instrument;
    instrument.setRomNumber(4400);
    const int before = db.Count("Log_Head");
    Logs logs;
    logs.setInstruments(&instrument);
    EXPECT_TRUE(logs.ReadBinaryLog(path)) << logs.DecodeError().toStdString();
    LayoutOutcome out;
    for (const UnreadRecord& r : logs.UnreadRecords())
        out.named.push_back(r.address);
    for (auto* r : logs) {
        r->setInstrument(&instrument);
        EXPECT_TRUE(store(*r)) << r->LastError().toStdString();
    }
    out.rows = db.Count("Log_Head") - before;
    return out;
}

const auto update = [](auto& r) { return r.Update(); };

struct LayoutKind {
    const char* name;
    qint64 header; // where the log's header stands
    bool tags32; // the area's layouts have tags 32-37 and end tags 38, 39
    std::function<void(ImageBuilder&, const ImageHeader&)> put;
    std::function<LayoutOutcome(TestDatabase&, const QString&)> run;
};

const LayoutKind kinds[] = {
    { "interval trend", 0x40000, false,
        [](ImageBuilder& img, const ImageHeader& h) {
            RingWriter w { img, 0x40000 };
            PutLog(w, 3, true, 100, h);
        },
        [](TestDatabase& db, const QString& p) { return walkAndStore<clsIntervals>(db, p, update); } },
    { "alarm trend", 0x10000, false,
        [](ImageBuilder& img, ImageHeader h) {
            h.logNo = 0; // its samples in its own slot
            img.PutAlarmTrend(0, h);
        },
        [](TestDatabase& db, const QString& p) { return walkAndStore<clsAlarms>(db, p, update); } },
    { "snapshot", 0x30000, true,
        [](ImageBuilder& img, const ImageHeader& h) {
            img.PutBytes(img.PutLogHeader(0x30000, h), ImageBuilder::Sample(7));
        },
        [](TestDatabase& db, const QString& p) { return walkAndStore<clsSnapShots>(db, p, update); } },
    { "alarm events", 0x50000, false,
        [](ImageBuilder& img, const ImageHeader& h) {
            img.PutBytes(0x50000, ImageBuilder::EventBlock(h, { { 0x70, 2 } }));
        },
        [](TestDatabase& db, const QString& p) { return walkAndStore<clsAlarmEvents>(db, p, update); } },
    { "trouble events", 0x60000, false,
        [](ImageBuilder& img, const ImageHeader& h) {
            img.PutBytes(0x60000, ImageBuilder::EventBlock(h, { { 0x71, 16 } }));
        },
        [](TestDatabase& db, const QString& p) { return walkAndStore<clsTroubleEvents>(db, p, update); } },
    { "calibration history", 0x70000, false,
        [](ImageBuilder& img, const ImageHeader& h) {
            img.PutBytes(0x70000, ImageBuilder::HistoryBlock(h, QByteArray::fromHex("6000640050")));
        },
        [](TestDatabase& db, const QString& p) {
            return walkAndStore<clsHistorys>(db, p, [](clsHistory& r) { return r.HistoryUpdate(); });
        } },
};

} // namespace

// Each area's log with two gas blocks of each tag group (slots 0 and 1) and
// each end tag: stored where a layout of its area has both, named (and no
// row) where none has them. Each case is another instrument, so the kinds
// that keep one row per instrument add a row too.
TEST(HeaderLayouts, EachAreaReadsTheLayoutsItsLogsAreWrittenWith)
{
    TestDatabase db;
    ASSERT_TRUE(db.ok());
    const QString path = db.filePath("ZD4400.DAT");
    int n = 0;
    for (const LayoutKind& kind : kinds) {
        for (const int group : { 0x02, 0x42, 0x22, 0x32 }) {
            for (const int end : { 0x08, 0x28, 0x48, 0x09, 0x29, 0x49, 0x38, 0x39, 0x3A, 0x00 }) {
                SCOPED_TRACE(QStringLiteral("%1: gas tags %2, end tag %3")
                                 .arg(QLatin1String(kind.name))
                                 .arg(group, 2, 16, QLatin1Char('0'))
                                 .arg(end, 2, 16, QLatin1Char('0'))
                                 .toStdString());
                ImageHeader h = twoGasHeader();
                h.serialNo = QStringLiteral("SN%1").arg(++n);
                h.gases[0].tag = group;
                h.gases[1].tag = group + 1;
                h.endTag = end;
                h.range[0] = 12;
                ImageBuilder img;
                kind.put(img, h);
                ASSERT_TRUE(img.Save(path));
                const bool listedEnd = end == 0x08 || end == 0x28 || end == 0x48 || end == 0x09 || end == 0x29
                    || end == 0x49 || (kind.tags32 && (end == 0x38 || end == 0x39));
                const bool read = listedEnd && (group != 0x32 || kind.tags32);
                const LayoutOutcome o = kind.run(db, path);
                if (read) {
                    EXPECT_EQ(o.rows, 1);
                    EXPECT_EQ(o.named, std::vector<qint64>());
                } else {
                    EXPECT_EQ(o.rows, 0);
                    EXPECT_EQ(o.named.empty() ? -1 : o.named[0], kind.header) << "named first";
                }
            }
        }
    }
}
