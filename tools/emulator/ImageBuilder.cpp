/*
 * Turns log fields into the byte layouts of the memory image and writes them at given addresses.
 * The static pieces (runs, events, trailers, blocks) only return bytes, which the caller joins in
 * log order and places with PutBytes; the Put methods change the image itself. Nothing here
 * remembers a write position, so the caller carries the address on, helped by what PutLogHeader
 * returns. Words go high byte first throughout, and each address written must lie inside the
 * image.
 */
#include "ImageBuilder.h"

#include "modBinaryDump.h"

#include <QDateTime>
#include <QFile>

namespace {

void appendWord(QByteArray& out, int word)
{
    out.append(static_cast<char>((word >> 8) & 0xFF));
    out.append(static_cast<char>(word & 0xFF));
}

// Takes exactly n bytes whatever the text: a longer one is cut, a shorter one filled up with
// blanks. The fields after it depend on that, since they are found by position.
void appendText(QByteArray& out, const QString& text, int n)
{
    QByteArray t = text.toLatin1().left(n);
    t.append(QByteArray(n - t.size(), ' '));
    out.append(t);
}

} // namespace

QByteArray ImageDate::Bytes() const
{
    QByteArray b;
    // Each part is stored as a plain binary byte, not as decimal digits: year 13 becomes 0D.
    for (int v : {year, month, day, hour, minute, second})
        b.append(static_cast<char>(v & 0xFF));
    return b;
}

ImageDate ImageDate::After(qint64 seconds) const
{
    // the instrument's clock knows no daylight saving
    const QDateTime t = QDateTime(QDate(2000 + year, month, day), QTime(hour, minute, second), Qt::UTC).addSecs(seconds);
    // The year goes back to two digits, so 99 rolls over to 0. For example, 13-12-31 23:59:30 plus
    // 60 seconds gives 14-01-01 00:00:30.
    return ImageDate { t.date().year() % 100, t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
        t.time().second() };
}

// The length varies with the gases and the end tag: 60 bytes up to the interval, 26 for each gas,
// then end tag, date and lunch break. One gas with end tag 09 makes 60 + 26 + 8 = 94 bytes; an end
// tag that carries the range words adds 13.
QByteArray ImageHeader::Bytes() const
{
    QByteArray b;
    b.append("\xEE\xEE", 2);
    appendWord(b, logNo);
    b.append(static_cast<char>(kind));
    appendText(b, userID, 16);
    appendText(b, stationID, 16);
    b.append(char(0));
    appendText(b, serialNo, 20);
    appendWord(b, interval);
    for (const ImageGasBlock& g : gases) {
        b.append(static_cast<char>(g.tag));
        appendText(b, g.name, 10);
        appendWord(b, g.fullScale);
        appendWord(b, g.step);
        b.append(static_cast<char>(g.flags));
        appendWord(b, g.warning);
        appendWord(b, g.alarm);
        appendWord(b, g.stel);
        appendWord(b, g.twa);
        appendWord(b, g.ratio);
    }
    b.append(static_cast<char>(endTag));
    if (endTag == 0x08 || endTag == 0x28 || endTag == 0x48) {
        for (int w : range)
            appendWord(b, w);
        b.append(char(0));
    }
    b.append(date.Bytes());
    b.append(static_cast<char>(lunchBreak));
    return b;
}

ImageBuilder::ImageBuilder(qint64 size)
    : m_bytes(static_cast<qsizetype>(size), static_cast<char>(0xFF))
{
}

void ImageBuilder::PutByte(qint64 address, int value)
{
    m_bytes[static_cast<qsizetype>(address)] = static_cast<char>(value & 0xFF);
}

void ImageBuilder::PutBytes(qint64 address, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_bytes[static_cast<qsizetype>(address) + i] = bytes[i];
}

void ImageBuilder::PutWord(qint64 address, int word)
{
    PutByte(address, word >> 8);
    PutByte(address + 1, word);
}

void ImageBuilder::PutText(qint64 address, const QString& text, int n)
{
    QByteArray b;
    appendText(b, text, n);
    PutBytes(address, b);
}

void ImageBuilder::Fill(qint64 address, qint64 count, int value)
{
    for (qint64 i = 0; i < count; ++i)
        PutByte(address + i, value);
}

qint64 ImageBuilder::PutLogHeader(qint64 address, const ImageHeader& header)
{
    const QByteArray b = header.Bytes();
    PutBytes(address, b);
    return address + b.size();
}

QByteArray ImageBuilder::DataMarker()
{
    return QByteArray("\xEE\xEE", 2);
}

// Bit 7 of the third byte marks a run of equal samples; Event leaves it clear. Gas 3, count 5 and
// word 300 give 01 2C 83 05. The count has one byte, so a run holds 255 samples at most.
QByteArray ImageBuilder::ValueRun(int gas, int count, int word)
{
    QByteArray b;
    appendWord(b, word);
    b.append(static_cast<char>(0x80 | (gas & 0x0F)));
    b.append(static_cast<char>(count));
    return b;
}

QByteArray ImageBuilder::Event(int gas, int status, int offset)
{
    QByteArray b;
    appendWord(b, offset);
    b.append(static_cast<char>(gas & 0x0F));
    b.append(static_cast<char>(status));
    return b;
}

QByteArray ImageBuilder::StationEvent(int gas, int offset, const QString& station)
{
    QByteArray b = Event(gas, 60, offset);
    appendText(b, station, 16);
    return b;
}

QByteArray ImageBuilder::Trailer(const QList<ImageTrailerGas>& gases, const QByteArray& last, int endTag)
{
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. With one gas the trailer is 4 + 19 + 1 + 6 = 30 bytes.
    QByteArray b("\xEE\xEE\x00\x00", 4);
    for (const ImageTrailerGas& g : gases) {
        b.append(static_cast<char>(g.tag));
        appendWord(b, g.average);
        appendWord(b, g.maximum);
        b.append(g.maxDate.left(6));
        appendWord(b, g.minimum);
        b.append(g.minDate.left(6));
    }
    b.append(static_cast<char>(endTag));
    b.append(last.left(6));
    return b;
}

// Works on whole runs without expanding them. With interval 60, the runs (3, 10) and (2, 50) give
// 5 samples and a sum of 130, so an average of 26; the maximum 50 begins at sample 3 and is dated
// start + 240 s, the minimum 10 start + 60 s, the end start + 300 s.
QByteArray ImageBuilder::TrendSummary(const ImageHeader& header, const QList<QPair<int, int>>& runs)
{
    qint64 samples = 0, sum = 0, maxAt = 0, minAt = 0;
    int max = 0, min = 0xFFFF;
    for (const auto& [count, word] : runs) {
        if (count <= 0)
            continue;
        // The strict comparisons, here and for the minimum, keep the date of the first run that
        // reached the value when a later one equals it.
        if (word > max) {
            max = word;
            maxAt = samples;
        }
        if (word < min) {
            min = word;
            minAt = samples;
        }
        sum += static_cast<qint64>(count) * word;
        samples += count;
    }
    ImageTrailerGas g;
    g.average = samples == 0 ? 0 : static_cast<int>(sum / samples);
    g.maximum = max;
    g.maxDate = header.date.After((maxAt + 1) * header.interval).Bytes();
    // 0xFFFF is still the starting value when no sample lowered it, as with no runs at all; the
    // minimum is then written as 0.
    g.minimum = min == 0xFFFF ? 0 : min;
    g.minDate = header.date.After((minAt + 1) * header.interval).Bytes();
    return Trailer({ g }, header.date.After(samples * header.interval).Bytes());
}

bool ImageBuilder::Save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too, although the file has by then been truncated and partly
    // written.
    return f.write(m_bytes) == m_bytes.size();
}

void ImageBuilder::PutAlarmTrend(int slot, const ImageHeader& header)
{
    QList<int> words;
    // A sawtooth that differs from slot to slot: in slot 2, sample 142 is 996 and sample 143 is
    // 1003 % 1000 = 3.
    for (int k = 0; k < 720; ++k)
        words << (k * 7 + slot) % 1000;
    PutAlarmTrend(slot, header, words);
}

void ImageBuilder::PutAlarmTrend(int slot, const ImageHeader& header, const QList<int>& words)
{
    const qint64 base = MemoryAreaOf(MemoryAreaKind::AlarmTrends).UnitAt(slot);
    PutLogHeader(base, header);
    for (int k = 0; k < 720 && k < words.size(); ++k) {
        // Samples start at a fixed 384 bytes into the slot, however long the header is, and take
        // 16 bytes each: sample 2 lies at base + 416.
        const qint64 s = base + 384 + 16 * k;
        PutByte(s, 0);
        PutByte(s + 1, 0x01);
        PutWord(s + 2, words[k]);
        Fill(s + 4, 12, 0);
    }
}

QByteArray ImageBuilder::Sample(int index)
{
    // The index stands in bytes 2 and 3 of a 19-byte record; the rest is zero.
    QByteArray s(2, '\0');
    s.append(static_cast<char>(index >> 8));
    s.append(static_cast<char>(index & 0xFF));
    s.append(QByteArray(15, '\0'));
    return s;
}

QByteArray ImageBuilder::HistoryBlock(const ImageHeader& header, const QByteArray& record)
{
    return header.Bytes() + QByteArray(2, '\0') + record + QByteArray(1, '\xFF');
}

QByteArray ImageBuilder::EventBlock(const ImageHeader& header, const QList<QPair<int, int>>& events, bool terminate)
{
    QByteArray b = header.Bytes();
    b.append("\x00\x00", 2);
    for (const auto& e : events) {
        b.append(static_cast<char>(e.first));
        b.append(static_cast<char>(e.second));
    }
    // Without the end mark the block stays open, so that further event pairs can follow it.
    if (terminate)
        b.append('\xFF');
    return b;
}

QByteArray ImageBuilder::PowerBlock(int counter, const ImageDate& date, int flag)
{
    QByteArray b;
    b.append(static_cast<char>(counter >> 8));
    b.append(static_cast<char>(counter & 0xFF));
    b.append(date.Bytes());
    b.append(static_cast<char>(flag));
    return b;
}
