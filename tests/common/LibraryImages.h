#pragma once
// Memory images of one instrument with a chosen mix of logs, and the seven
// store steps of a download that put them into the database, for the log
// library's tests and benchmark: every row comes from the store code.
#include "ImageBuilder.h"

#include "Database.h"
#include "clsAlarmEvent.h"
#include "clsAlarms.h"
#include "clsHistorys.h"
#include "clsInstrument.h"
#include "clsInterval.h"
#include "clsPowerEvent.h"
#include "clsSnapShots.h"
#include "clsTroubleEvent.h"

#include <QList>

struct LibraryImage {
    QString serial = QStringLiteral("ZD001");
    QString station = QStringLiteral("ST-1");
    QString user = QStringLiteral("U-1");
    int year = 13, month = 10;
    int second = 0; // second of every log's start (two instruments may share one)

    // Power events at these hours of day 3, switching on and off in turn (on first).
    QList<int> powerHours;
    // Snapshots and leak checks at these hours of day 3 (minute = position).
    QList<int> snapHours, leakHours;
    int alarmTrends = 0; // 720 samples each; slot i on day 2, hour i
    int intervalLogs = 0; // day 4 on, hour i % 24
    int barHoles = 0; // day 5, hour i
    int alarmEventBlocks = 0; // two events each; day 6
    int troubleEventBlocks = 0; // day 7
    int calPages = 0; // day 8
    int bumpPages = 0; // day 9

    ImageDate Date(int day, int hour, int minute) const
    {
        return ImageDate { year, month, day, hour % 24, minute % 60, second };
    }

    ImageHeader Header(const ImageDate& date) const
    {
        ImageHeader h;
        h.serialNo = serial;
        h.stationID = station;
        h.userID = user;
        h.gases = { ImageGasBlock() };
        h.gases[0].flags = 0x11; // one decimal, %LEL
        h.interval = 10;
        h.date = date;
        return h;
    }

    QByteArray Build() const
    {
        ImageBuilder img;
        for (int i = 0; i < powerHours.size() && i < 256; ++i)
            img.PutBytes(i * 0x100, ImageBuilder::PowerEvent(i, Date(3, powerHours[i], 0), i % 2 == 0));
        for (int slot = 0; slot < alarmTrends && slot < 10; ++slot) {
            ImageHeader h = Header(Date(2, slot, 0));
            h.logNo = slot;
            img.PutAlarmTrend(slot, h);
        }
        const int samples = static_cast<int>(snapHours.size() + leakHours.size());
        for (int i = 0; i < samples && i < 256; ++i) {
            const bool leak = i >= snapHours.size();
            const int hour = leak ? leakHours[i - snapHours.size()] : snapHours[i];
            ImageHeader h = Header(Date(3, hour, i));
            h.lunchBreak = leak ? 2 + i % 2 : i % 2;
            img.PutBytes(img.PutLogHeader(0x30000 + i * 0x100, h), ImageBuilder::Sample(i));
        }
        // Interval trends and bar holes share the ring, one page each.
        const int trends = intervalLogs + barHoles;
        for (int l = 0; l < trends && l < 128; ++l) {
            const bool bar = l >= intervalLogs;
            qint64 a = 0x40000 + static_cast<qint64>(l) * 0x100; // one page each
            ImageHeader h = Header(bar ? Date(5, l - intervalLogs, 0) : Date(4 + l / 24, l % 24, 0));
            if (bar)
                h.gases[0].tag = 0x42;
            a = img.PutLogHeader(a, h);
            auto put = [&](const QByteArray& b) {
                a = ImageBuilder::Place(a, static_cast<int>(b.size()));
                img.PutBytes(a, b);
                a += b.size();
            };
            put(ImageBuilder::DataMarker());
            for (int n = 0; n < 20; ++n)
                put(ImageBuilder::ValueRun(0, 1, 100 + n));
            ImageTrailerGas g;
            g.average = 110;
            g.maximum = 119;
            g.minimum = 100;
            put(ImageBuilder::Trailer({ g }, h.date.Bytes()));
        }
        for (int i = 0; i < alarmEventBlocks; ++i)
            img.PutBytes(0x50000 + i * 0x100, ImageBuilder::EventBlock(Header(Date(6, i / 60, i % 60)), { { 0x70, 2 }, { 0x70, 1 } }));
        for (int i = 0; i < troubleEventBlocks; ++i)
            img.PutBytes(0x60000 + i * 0x100, ImageBuilder::EventBlock(Header(Date(7, i / 60, i % 60)), { { 0x71, 16 } }));
        for (int i = 0; i < calPages + bumpPages; ++i) {
            const bool cal = i < calPages;
            const QByteArray record = cal ? QByteArray::fromHex("6000640050") : QByteArray::fromHex("700064005A01");
            img.PutBytes(0x70000 + i * 0x100, ImageBuilder::HistoryBlock(Header(Date(cal ? 8 : 9, i / 60, i % 60)), record));
        }
        return img.Bytes();
    }

    // Writes the image to path and runs the seven store steps of a download
    // on it into DatabasePath. False when a step fails.
    bool Store(const QString& path) const
    {
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(Build()) != ImageBuilder::kImageSize)
                return false;
        }
        clsInstrument instrument;
        instrument.setSerialNo(serial);
        instrument.setStationID(station);
        instrument.setUserID(user);
        instrument.setRomNumber(4400);
        auto step = [&](auto logs, auto store) {
            logs.setInstruments(&instrument);
            logs.ReadBinaryLog(path);
            DbStoreStep s;
            bool all = s.isOpen();
            for (auto* r : logs) {
                r->setInstrument(&instrument);
                all = store(*r) && all;
            }
            return s.commit() && all;
        };
        auto update = [](auto& r) { return r.Update(); };
        bool ok = step(clsIntervals(), update);
        ok = step(clsSnapShots(), update) && ok;
        ok = step(clsAlarms(), update) && ok;
        ok = step(clsAlarmEvents(), update) && ok;
        ok = step(clsTroubleEvents(), update) && ok;
        ok = step(clsHistorys(), [](clsHistory& r) { return r.HistoryUpdate(); }) && ok;
        ok = step(clsPowerEvents(), update) && ok;
        return ok;
    }
};
