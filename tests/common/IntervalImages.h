#pragma once
// Interval-trend rings for the decoder and store tests: segments and records
// written one after another as the instrument writes them, and a small
// two-gas log of chosen length.
#include "ImageBuilder.h"

#include <QByteArray>
#include <QDateTime>

// Writes segments and records into the interval ring one after another:
// nothing crosses a page end (the rest of the page stays FF), and the ring
// wraps from its last page to its first.
// freesPages: the writer frees one page at a time, each erased right before
// its first byte is written, so a ring that went round keeps no erased page,
// only the erased rest of the page it writes in.
struct RingWriter {
    ImageBuilder& image;
    qint64 address;
    bool freesPages = false;

    void Put(const QByteArray& bytes)
    {
        const qint64 pageEnd = (address | 0xFF) + 1;
        if (address + bytes.size() > pageEnd)
            address = pageEnd;
        if (address >= 0x50000)
            address = 0x40000;
        if (freesPages && address % 0x100 == 0)
            image.Fill(address, 0x100, 0xFF);
        image.PutBytes(address, bytes);
        address += bytes.size();
        if (address >= 0x50000)
            address = 0x40000;
    }
    // count one-sample value runs of gas, filling whole pages.
    void Runs(int gas, int count, int word)
    {
        for (int i = 0; i < count; ++i)
            Put(ImageBuilder::ValueRun(gas, 1, word));
    }
    void NextPage() { address = ((address | 0xFF) + 1) >= 0x50000 ? 0x40000 : (address | 0xFF) + 1; }
};

inline ImageHeader twoGasHeader()
{
    ImageHeader h;
    h.gases = {ImageGasBlock(), ImageGasBlock()};
    h.gases[0].name = "CH4";
    h.gases[0].flags = 0x11;  // %LEL, one decimal
    h.gases[1].tag = 0x03;
    h.gases[1].name = "O2";
    h.gases[1].flags = 0x01;  // vol%, one decimal
    h.interval = 60;
    return h;
}

inline QByteArray trailer(double lastOffsetDays = 0)
{
    Q_UNUSED(lastOffsetDays);
    ImageTrailerGas g0;
    g0.average = 50;
    g0.maximum = 100;
    g0.minimum = 0;
    ImageTrailerGas g1;
    g1.tag = 0x21;
    g1.average = 209;
    g1.maximum = 0xFEFE;
    g1.maxDate = QByteArray(6, char(0xDD));
    g1.minimum = 0xDDDD;
    return ImageBuilder::Trailer({g0, g1}, ImageDate{13, 10, 5, 15, 0, 0}.Bytes());
}

// One two-gas log: per step a run of each gas and an event of gas 1; with
// the trailer once it has ended. value shifts gas 1's readings.
inline void PutLog(RingWriter& w, int steps, bool ended, int value = 100, const ImageHeader& header = twoGasHeader())
{
    w.Put(header.Bytes());
    w.Put(ImageBuilder::DataMarker());
    for (int i = 0; i < steps; ++i) {
        w.Put(ImageBuilder::ValueRun(0, 2, value + i));
        w.Put(ImageBuilder::ValueRun(1, 2, 209));
        w.Put(ImageBuilder::Event(0, 2, 10));
    }
    if (ended)
        w.Put(trailer());
}

// A two-gas log as the instrument writes it: numbered as the writer counts,
// closed by its own summary (its peaks at its start, its end where its
// samples end).
inline void PutOwnLog(RingWriter& w, int steps, bool ended, int number, ImageHeader header = twoGasHeader())
{
    header.logNo = number;
    PutLog(w, steps, false, 100, header);
    if (!ended)
        return;
    const ImageDate& d = header.date;
    const QDateTime start(QDate(2000 + d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
    const QDateTime end = start.addSecs(qint64(2) * steps * header.interval);
    const ImageDate last { end.date().year() - 2000, end.date().month(), end.date().day(), end.time().hour(),
        end.time().minute(), end.time().second() };
    ImageTrailerGas g0, g1;
    g0.maxDate = g0.minDate = g1.maxDate = g1.minDate = d.Bytes();
    g1.tag = 0x21;
    w.Put(ImageBuilder::Trailer({ g0, g1 }, last.Bytes()));
}

inline QByteArray LogImage(int steps, bool ended, int value = 100, const ImageHeader& header = twoGasHeader())
{
    ImageBuilder img;
    RingWriter w{img, 0x40000};
    PutLog(w, steps, ended, value, header);
    return img.Bytes();
}

