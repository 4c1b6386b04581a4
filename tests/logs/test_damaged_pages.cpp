// Damaged memories: erased bytes where records were written. Every used page
// of the trend areas is read by a log or named; a damaged memory never stores
// as if it were whole.
#include "Database.h"
#include "Globals.h"
#include "ImageBuilder.h"
#include "IntervalImages.h"
#include "LogCollectionContract.h"
#include "TestDatabase.h"
#include "TrendDataFile.h"
#include "clsAlarms.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr qint64 kArea = 0x40000;
constexpr qint64 kPage = 0x100;
constexpr int kPages = 256;

// What a store left of one log: its row and its file.
struct StoredLog {
    int dcount = 0;
    int lunchBreak = 0;
    QByteArray file;
    bool operator==(const StoredLog&) const = default;
};

struct Outcome {
    QMap<QString, StoredLog> logs; // by name
    std::vector<UnreadRecord> named;
};

// Decodes the image into a fresh database and stores every log.
Outcome decodeAndStore(const QByteArray& image)
{
    TestDatabase db;
    EXPECT_TRUE(db.ok());
    clsInstrument instrument;
    instrument.setRomNumber(4711);
    const QString path = db.filePath("ZD4400.DAT");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
    f.close();
    clsIntervals logs;
    logs.setInstruments(&instrument);
    const bool read = logs.ReadBinaryLog(path);
    EXPECT_TRUE(read || logs.AreaEmpty()) << logs.DecodeError().toStdString();
    Outcome out;
    out.named = logs.UnreadRecords();
    for (clsInterval* r : logs) {
        r->setInstrument(&instrument);
        EXPECT_TRUE(r->Update()) << r->LastError().toStdString();
    }
    for (const QVariantList& row : db.Rows("Select Names, Dcount, LunchBreak, FolderID From Log_Head")) {
        StoredLog s;
        s.dcount = row[1].toInt();
        s.lunchBreak = row[2].toInt();
        QFile t(TrendFilePath(row[3].toString(), row[0].toString()));
        if (t.open(QIODevice::ReadOnly))
            s.file = t.readAll();
        out.logs.insert(row[0].toString(), s);
    }
    return out;
}

// A log of the given records: gas 0 and gas 1 in turn, one event; closed
// with its summary unless open.
void putLog(RingWriter& w, int minute, int records, bool closed)
{
    ImageHeader h = twoGasHeader();
    h.date.minute = minute;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; i < records; ++i) {
        w.Put(ImageBuilder::ValueRun(i % 2, 1, i % 2 ? 209 : 100 + (i / 40) % 7));
        if (i == 5)
            w.Put(ImageBuilder::Event(0, 2, 10));
    }
    if (closed)
        w.Put(trailer());
}

// Two logs in the first 8 pages, the newest still open.
QByteArray twoLogMemory()
{
    ImageBuilder img;
    RingWriter w { img, kArea };
    putLog(w, 1, 200, true);
    putLog(w, 2, 200, false);
    EXPECT_EQ(w.address >> 8, (kArea + 7 * kPage) >> 8) << "ends in the eighth page";
    return img.Bytes();
}

// A ring that has wrapped: one erased page, behind it what is left of a log
// written over, then four logs, the newest open up to the erased page.
constexpr qint64 kGap = 0x4A000;
QByteArray wrappedRing()
{
    ImageBuilder img;
    RingWriter w { img, kGap + kPage };
    for (int i = 0; i < 90; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 100));
    for (int n = 0; n < 3; ++n)
        putLog(w, 10 + n, 4000, true);
    ImageHeader h = twoGasHeader();
    h.date.minute = 20;
    w.Put(h.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; w.address != kGap; ++i)
        w.Put(ImageBuilder::ValueRun(i % 2, 1, 100 + (i / 30) % 5));
    return img.Bytes();
}

int usedPages(const QByteArray& image)
{
    int used = 0;
    for (int i = 0; i < kPages; ++i)
        used += image.mid(static_cast<int>(kArea + i * kPage), kPage).count(char(0xFF)) != kPage;
    return used;
}

// Whether the image is itself a sound memory: one run of erased pages at
// most and no page that begins erased while it holds data. Such a memory
// cannot be told from one written that way.
bool looksSound(const QByteArray& image)
{
    int runs = 0;
    bool all = true;
    auto erased = [&](int i) {
        return image.mid(static_cast<int>(kArea + (i % kPages) * kPage), kPage).count(char(0xFF)) == kPage;
    };
    for (int i = 0; i < kPages; ++i) {
        const QByteArray page = image.mid(static_cast<int>(kArea + i * kPage), kPage);
        if (page.left(4) == QByteArray(4, char(0xFF)) && !erased(i))
            return false;
        all = all && erased(i);
        runs += erased(i) && !erased(i + kPages - 1);
    }
    return runs <= 1 || all;
}

} // namespace

// A damaged page start (four erased bytes) and a whole erased page at each used
// page of a two-log memory and of a full wrapped ring: every case stores each
// log whole or names at least one record; none would let the instrument be
// cleared with a log lost or cut short unseen.
TEST(DamagedPages, EveryCaseStoresWholeOrNamesARecord)
{
    // Some five hundred stores: their databases and files live in memory
    // where the machine has a memory file system, so the syncs cost nothing.
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restoreTmp = qScopeGuard([&] {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    int whole = 0, named = 0, sound = 0, cases = 0;
    struct Memory {
        const char* what;
        QByteArray image;
        int logs;
        int used;
    };
    const Memory memories[] = {
        { "two logs in 8 pages", twoLogMemory(), 2, 8 },
        { "a full wrapped ring", wrappedRing(), 4, 255 },
    };
    for (const Memory& m : memories) {
        SCOPED_TRACE(m.what);
        const Outcome reference = decodeAndStore(m.image);
        ASSERT_TRUE(reference.named.empty());
        ASSERT_EQ(reference.logs.size(), m.logs);
        for (const StoredLog& s : reference.logs) {
            EXPECT_EQ(s.lunchBreak & kPartialLogMark, 0);
            EXPECT_GT(s.file.size(), 0);
        }
        EXPECT_EQ(usedPages(m.image), m.used);
        for (int i = 0; i < kPages; ++i) {
            const qint64 page = kArea + i * kPage;
            if (m.image.mid(static_cast<int>(page), kPage).count(char(0xFF)) == kPage)
                continue;
            for (const int erased : { 4, static_cast<int>(kPage) }) {
                SCOPED_TRACE(
                    QStringLiteral("%1 erased bytes at 0x%2").arg(erased).arg(page, 0, 16).toStdString());
                QByteArray image = m.image;
                image.replace(static_cast<int>(page), erased, QByteArray(erased, char(0xFF)));
                const Outcome o = decodeAndStore(image);
                ++cases;
                const bool stored = o.logs == reference.logs;
                if (!o.named.empty()) {
                    ++named;
                } else if (stored) {
                    ++whole;
                } else {
                    // Only a memory that reads as sound may store less without
                    // a word: what it holds is all it says, and each log it
                    // holds is stored as a log of its own, none marked cut.
                    EXPECT_TRUE(looksSound(image)) << "a log lost or cut unseen";
                    ++sound;
                    for (const StoredLog& s : o.logs)
                        EXPECT_EQ(s.lunchBreak & kPartialLogMark, 0);
                }
                // Whatever was stored of a log that is not whole is marked partial.
                for (auto it = o.logs.cbegin(); it != o.logs.cend(); ++it) {
                    const auto ref = reference.logs.constFind(it.key());
                    if (ref != reference.logs.cend() && !(*ref == *it) && !o.named.empty())
                        EXPECT_EQ(it->lunchBreak & kPartialLogMark, kPartialLogMark)
                            << it.key().toStdString();
                }
            }
        }
    }
    std::cout << "damaged-page table: " << cases << " cases, " << whole << " store every log whole, " << named
              << " name a record, " << sound << " read as a sound memory of shorter logs" << std::endl;
}
