#pragma once
// A memory image with every log kind in it, laid out the way the instrument
// keeps them (each area filled from its start, so the fast transfer fetches
// all of it; each area's headers numbered as the writer counts, 1, 2, ...;
// an alarm trend's number names its slot), for the download-road test and
// the decode benchmark.
#include "ImageBuilder.h"

#include <QByteArray>
#include <QList>
#include <QPair>

struct RoadImage {
    int powerEvents = 6;
    int alarmTrends = 3; // slots 0 .. n-1 of the ring
    int snapShots = 2;
    int leakChecks = 2;
    int intervalLogs = 2;
    int intervalPages = 2; // pages of each interval log
    int alarmEventBlocks = 3;
    int troubleEventBlocks = 2;
    int calPages = 2;
    int bumpPages = 1;

    // Every area in full use.
    static RoadImage Full()
    {
        RoadImage r;
        r.powerEvents = 256;
        r.alarmTrends = 10;
        r.snapShots = 128;
        r.leakChecks = 128;
        r.intervalLogs = 16;
        r.intervalPages = 16;
        r.alarmEventBlocks = 256;
        r.troubleEventBlocks = 256;
        r.calPages = 128;
        r.bumpPages = 128;
        return r;
    }

    static constexpr int kAlarmEventsPerBlock = 2;

    // The one instrument every log belongs to.
    static QString Serial() { return QStringLiteral("ZD001"); }
    static QString Station() { return QStringLiteral("ST-1"); }
    static QString User() { return QStringLiteral("U-1"); }

    // Distinct dates: one day per kind, the index as hour, minute and second.
    static ImageDate DateOf(int kindDay, int i)
    {
        return ImageDate { 13, 10, kindDay, (i / 60) % 24, i % 60, i % 60 };
    }

    static ImageHeader Header(const ImageDate& date)
    {
        ImageHeader h;
        h.serialNo = Serial();
        h.stationID = Station();
        h.userID = User();
        h.gases = { ImageGasBlock() };
        h.gases[0].flags = 0x11; // one decimal, %LEL
        h.interval = 10;
        h.date = date;
        return h;
    }

    // Where a record of n bytes goes: records never cross a page end.
    static qint64 Place(qint64 a, int n) { return ImageBuilder::Place(a, n); }
    static constexpr int kTrailerSize = 30;

    // Samples written to each interval log's trend data file: one-sample runs
    // up to where the trailer still fits into the log's pages.
    int IntervalSamples() const
    {
        const qint64 end = static_cast<qint64>(intervalPages) * 0x100;
        qint64 a = Header(DateOf(4, 0)).Bytes().size() + 2;
        int n = 0;
        for (;;) {
            const qint64 after = Place(a, 4) + 4;
            if (Place(after, kTrailerSize) + kTrailerSize > end)
                return n;
            a = after;
            ++n;
        }
    }

    QByteArray Build() const
    {
        ImageBuilder img;
        // the i-th header of an area, numbered as the writer counts
        const auto numbered = [](int day, int i) {
            ImageHeader h = Header(DateOf(day, i));
            h.logNo = i + 1;
            return h;
        };
        for (int i = 0; i < powerEvents; ++i)
            img.PutBytes(i * 0x100, ImageBuilder::PowerEvent(i, DateOf(1, i), i % 2 == 0));
        for (int slot = 0; slot < alarmTrends && slot < 10; ++slot) {
            ImageHeader h = Header(DateOf(2, slot));
            h.logNo = slot;
            img.PutAlarmTrend(slot, h);
        }
        for (int i = 0; i < snapShots + leakChecks; ++i) {
            ImageHeader h = numbered(3, i);
            h.lunchBreak = i < snapShots ? i % 2 : 2 + i % 2;
            img.PutBytes(img.PutLogHeader(0x30000 + i * 0x100, h), ImageBuilder::Sample(i));
        }
        for (int l = 0; l < intervalLogs; ++l) {
            const qint64 start = 0x40000 + static_cast<qint64>(l) * intervalPages * 0x100;
            const qint64 end = start + static_cast<qint64>(intervalPages) * 0x100;
            // each log begins after the one before it ends
            ImageHeader h = numbered(4, 0);
            h.logNo = l + 1;
            h.date = h.date.After(static_cast<qint64>(l) * (IntervalSamples() + 1) * h.interval);
            qint64 a = img.PutLogHeader(start, h);
            auto put = [&](const QByteArray& b) {
                a = Place(a, static_cast<int>(b.size()));
                img.PutBytes(a, b);
                a += b.size();
            };
            put(ImageBuilder::DataMarker());
            QList<QPair<int, int>> runs;
            for (int n = 0; n < IntervalSamples(); ++n) {
                runs.append({ 1, 100 + n % 50 });
                put(ImageBuilder::ValueRun(0, 1, runs.last().second));
            }
            put(ImageBuilder::TrendSummary(h, runs));
            Q_ASSERT(a <= end);
            Q_UNUSED(end);
        }
        for (int i = 0; i < alarmEventBlocks; ++i)
            img.PutBytes(0x50000 + i * 0x100, ImageBuilder::EventBlock(numbered(5, i), { { 0x70, 2 }, { 0x70, 1 } }));
        for (int i = 0; i < troubleEventBlocks; ++i)
            img.PutBytes(0x60000 + i * 0x100, ImageBuilder::EventBlock(numbered(6, i), { { 0x71, 16 } }));
        for (int i = 0; i < calPages + bumpPages; ++i) {
            const QByteArray record
                = i < calPages ? QByteArray::fromHex("6000640050") : QByteArray::fromHex("700064005A01");
            img.PutBytes(0x70000 + i * 0x100, ImageBuilder::HistoryBlock(numbered(7, i), record));
        }
        return img.Bytes();
    }
};
