/*
 * Builds images of a ring of pages in which interval logs were written one after another, and
 * works out beside them what a reader should find. MakeRecipe turns a family name and a seed into
 * a recipe; RingScenario draws lengths, plans and records from it and sends them through
 * WriteHeader, WriteRecord and WriteSummary to one PageWriter. That writer erases a page as it
 * enters it and counts the erasures, which later tells which logs still stand. A plan builds on
 * the log before it, so logs have to be made oldest first.
 */
#include "RingLayouts.h"

#include "OleDate.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace RingLayouts {

namespace {

    // Clocks in this code are seconds since 2000-01-01 in UTC, so no daylight saving change can
    // shift a date.
    const QDateTime& Epoch()
    {
        static const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
        return epoch;
    }

    // High byte first: 0x1234 becomes 12 34.
    void putWord(QByteArray& b, quint16 w)
    {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }

    void putDate(QByteArray& b, const DateBytes& d)
    {
        for (const quint8 x : d)
            b.append(char(x));
    }

    // The text padded (or cut) to n bytes with pad.
    QByteArray field(const QByteArray& text, int n, char pad)
    {
        QByteArray b = text.left(n);
        while (b.size() < n)
            b.append(pad);
        return b;
    }

    // Words that stand for no measured value. SummaryBytes keeps them out of averages and peaks,
    // and expect() does not count them as values.
    bool fillWord(quint16 w)
    {
        return w == 0xDDDD || w == 0xFEFE || w == 0xFFFF;
    }

    // The decimals scale a measured word only: 209 with point 1 is 20.9, while a fill word gives
    // its fixed negative number whatever the point.
    float wordValue(quint16 w, int point)
    {
        if (w == 0xDDDD)
            return -121.0f;
        if (w == 0xFEFE)
            return -118.0f;
        if (w == 0xFFFF)
            return -101.0f;
        return float(double(w) / std::pow(10.0, point));
    }

    // Pages forward from one address to the other, going round the area's end: from the last page
    // to the first is 1. The second modulo keeps the result from going negative; a whole lap
    // counts as 0.
    int pageDistance(qint64 from, qint64 to)
    {
        return int(((PageOf(to) - PageOf(from)) % kAreaSize + kAreaSize) % kAreaSize / kPageSize);
    }

} // namespace

// Bytes are year since 2000, month, day, hour, minute, second. A clock below zero is written as
// 2000-01-01, and BadMonth spoils only the month, so the other five bytes stay right.
DateBytes DateOf(qint64 clock, ClockBytes how)
{
    if (how == ClockBytes::Zero)
        return DateBytes {};
    const QDateTime t = Epoch().addSecs(std::max<qint64>(clock, 0));
    DateBytes d { quint8(t.date().year() - 2000), quint8(t.date().month()), quint8(t.date().day()),
        quint8(t.time().hour()), quint8(t.time().minute()), quint8(t.time().second()) };
    if (how == ClockBytes::BadMonth)
        d[1] = 32;
    return d;
}

// Undoes DateOf. Zero bytes (month 0) and month 32 give nullopt, which is how OleOf and DateText
// recognise a date that cannot be read.
std::optional<qint64> ClockOf(const DateBytes& d)
{
    const int year = 2000 + d[0] % 100;
    if (!QDate::isValid(year, d[1], d[2]) || d[3] > 23 || d[4] > 59 || d[5] > 59)
        return std::nullopt;
    return Epoch().secsTo(QDateTime(QDate(year, d[1], d[2]), QTime(d[3], d[4], d[5]), QTimeZone::utc()));
}

// An unreadable date keeps the value 2.0, the same day that DateText spells out, so the two agree.
double OleOf(const DateBytes& d)
{
    double ole = 2.0; // 1900-01-01 00:00:00
    if (ClockOf(d))
        DateSerialOle(2000 + d[0] % 100, d[1], d[2], d[3], d[4], d[5], ole);
    return ole;
}

QString DateText(const DateBytes& d)
{
    if (!ClockOf(d))
        return QStringLiteral("1900-01-01 00:00:00");
    return Epoch().addSecs(*ClockOf(d)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Four bytes: the word, the gas byte, the count. A run has bit 0x80 in its gas byte, so word
// 0x0123 of gas 2, three times, is 01 23 82 03 when gasBits is 0. A station event has 60 in place
// of the count and 16 bytes of text behind it, 20 bytes in all.
QByteArray Record::Bytes() const
{
    QByteArray b;
    putWord(b, word);
    if (kind == Run)
        b.append(char(0x80 | gasBits | gas));
    else
        b.append(char(gasBits | gas));
    b.append(char(kind == Station ? 60 : count));
    if (kind == Station)
        b.append(field(text, 16, ' '));
    return b;
}

// The fixed part takes 60 bytes and a gas block 26, then come the end tag, the range words if
// there are some, six date bytes and the lunch byte. Two gases without range words make 60 + 52 +
// 8 = 120 bytes. PageWriter::Put needs the whole header to fit in one page.
QByteArray LogPlan::HeaderBytes() const
{
    QByteArray b("\xEE\xEE", 2);
    putWord(b, logNo);
    b.append(char(kind));
    b.append(field(user, 16, '\0'));
    b.append(field(station, 16, ' '));
    b.append(char(byte37));
    b.append(field(serial, 20, ' '));
    putWord(b, interval);
    for (const HeaderGas& g : gases) {
        b.append(char(g.tag));
        b.append(field(g.name, 10, ' '));
        putWord(b, g.full);
        putWord(b, g.step);
        b.append(char(g.flags));
        putWord(b, g.warning);
        putWord(b, g.alarm);
        putWord(b, g.stel);
        putWord(b, g.twa);
        putWord(b, g.ratio);
    }
    b.append(char(endTag));
    // Only these three end tags bring range words, so the place of the date depends on the tag.
    if (endTag == 0x08 || endTag == 0x28 || endTag == 0x48) {
        for (const quint16 w : range)
            putWord(b, w);
        b.append(char(rangeByte13));
    }
    putDate(b, DateOf(startClock, clockBytes));
    b.append(char(lunch));
    return b;
}

// Sample 1 lies one interval after the start. With start 1000, interval 60 and a jump of 180 after
// sample 2, sample 2 is at 1120 and sample 3 at 1180 + 180 = 1360. A negative jumpAtSample, also
// the -2 of a jump not placed yet, means no jump.
qint64 WrittenLog::ClockAt(qint64 sample) const
{
    qint64 c = plan.startClock + sample * plan.interval;
    if (plan.jumpAtSample >= 0 && sample > plan.jumpAtSample)
        c += plan.jump;
    return c;
}

namespace {

    // The samples of each gas slot, in order, from the records.
    std::array<std::vector<quint16>, 5> samplesOf(const WrittenLog& log)
    {
        // A run is spread out into its samples: word 7 with count 3 adds three entries. Slots
        // above 4 have no column and are left out.
        std::array<std::vector<quint16>, 5> s;
        for (const Record& r : log.records)
            if (r.kind == Record::Run && r.gas <= 4)
                s[r.gas].insert(s[r.gas].end(), r.count, r.word);
        return s;
    }

    // The header's last block of each slot: its decimals.
    std::array<int, 6> pointsOf(const LogPlan& plan)
    {
        std::array<int, 6> p {};
        for (const HeaderGas& g : plan.gases)
            p[g.Slot()] = g.Point();
        return p;
    }

    // A slot whose last header block has a blank name counts as not present, and expect() drops
    // its events.
    std::array<bool, 6> namedOf(const LogPlan& plan)
    {
        std::array<bool, 6> n {};
        for (const HeaderGas& g : plan.gases)
            n[g.Slot()] = !g.name.trimmed().isEmpty();
        return n;
    }

} // namespace

// Works from the records written so far, so it has to run after the log's last record. The result
// is 4 bytes, 19 for each block and 7 for the end: 49 bytes for two blocks.
QByteArray WrittenLog::SummaryBytes() const
{
    // Average, peaks and the sample of each peak, per slot, from the runs.
    struct Peaks {
        double sum = 0;
        // n counts real values only, for the average; count includes the fill words, because
        // sample positions go by it.
        qint64 n = 0, count = 0, maxAt = 0, minAt = 0;
        quint16 max = 0, min = 0;
    };
    std::array<Peaks, 5> peaks {};
    for (const Record& r : records) {
        if (r.kind != Record::Run || r.gas > 4 || r.count == 0)
            continue;
        Peaks& p = peaks[size_t(r.gas)];
        // Fill words move the position on without touching the peaks: two samples of 0xDDDD and
        // then a run of 50 put the maximum at sample 3.
        if (!fillWord(r.word)) {
            // The comparison is strict, so the first of equal peaks is kept. Runs 5 x 3, 9 x 2, 9
            // x 4 give maxAt 4.
            if (p.n == 0 || r.word > p.max) {
                p.max = r.word;
                p.maxAt = p.count + 1;
            }
            if (p.n == 0 || r.word < p.min) {
                p.min = r.word;
                p.minAt = p.count + 1;
            }
            p.sum += double(r.word) * r.count;
            p.n += r.count;
        }
        p.count += r.count;
    }
    const ClockBytes how = plan.clockBytes;
    QList<SummaryBlock> blocks;
    for (const HeaderGas& g : plan.gases) {
        const int slot = g.Slot();
        SummaryBlock b;
        // Slot 2 is tagged 0x22, or 0x62 in a bar-hole log. With odd tags the two ranges take
        // turns by the number of blocks so far, and a reader has to accept both.
        const quint8 base = plan.barHole ? 0x60 : 0x20;
        const quint8 other = plan.barHole ? 0x20 : 0x60;
        b.tag = quint8((plan.oddSummaryTags && (blocks.size() % 2 == 1) ? other : base) + slot);
        // The slot is tested first because slot 5 has no entry in peaks. A slot without one real
        // value gets FFFF words and a date beginning DD DD.
        const bool real = slot <= 4 && peaks[size_t(slot)].n > 0;
        if (!real) {
            b.avr = b.max = b.min = 0xFFFF;
            b.maxDate = b.minDate = DateBytes { 0xDD, 0xDD, 0, 0, 0, 0 };
        } else {
            const Peaks& p = peaks[size_t(slot)];
            // Runs weigh by their length: 10 x 3 and 20 x 1 average 50 / 4 = 12.5, which rounds to
            // 13.
            b.avr = quint16(std::lround(p.sum / double(p.n)));
            b.max = p.max;
            b.min = p.min;
            // Peak dates go through ClockAt, so a clock jump has to be placed before the summary
            // is made; closeLog sees to that.
            b.maxDate = DateOf(ClockAt(p.maxAt), how);
            b.minDate = DateOf(ClockAt(p.minAt), how);
        }
        blocks << b;
        if (plan.oddSummaryTags && blocks.size() == 1) {
            // A block whose tag names no gas: it keeps the gas before it.
            SummaryBlock again = b;
            again.tag = quint8(plan.logNo % 2 ? 0x30 : 0x10);
            // One above the first block, so the expected maximum shows which block counts:
            // expect() lets the later block of a gas overwrite the earlier one.
            if (real)
                again.max = quint16(b.max + 1);
            blocks << again;
        }
    }
    // The end date belongs to the last sample of the gas with the most samples, fill words
    // included.
    qint64 most = 0;
    for (const Peaks& p : peaks)
        most = std::max(most, p.count);
    QByteArray out("\xEE\xEE", 2);
    putWord(out, plan.summaryWord2);
    for (const SummaryBlock& b : blocks) {
        out.append(char(b.tag));
        putWord(out, b.avr);
        putWord(out, b.max);
        putDate(out, b.maxDate);
        putWord(out, b.min);
        putDate(out, b.minDate);
    }
    out.append(char(plan.summaryEnd));
    putDate(out, DateOf(ClockAt(most), how));
    return out;
}

const WrittenLog::Expected& WrittenLog::Expect() const
{
    // The cached result is made anew when a record is added or the log is closed. A change to the
    // plan alone goes unnoticed, so the plan must not change after the last call unless one of
    // these follows.
    const std::pair<qsizetype, bool> now { records.size(), closed };
    if (!m_expected || m_expectedFor != now) {
        m_expected = expect();
        m_expectedFor = now;
    }
    return *m_expected;
}

// Takes trend and events from the records, not from the image, so it does not repeat the work of
// the reader under test. The summary alone is read back from its bytes.
WrittenLog::Expected WrittenLog::expect() const
{
    Expected e;
    const auto samples = samplesOf(*this);
    const auto points = pointsOf(plan);
    const auto named = namedOf(plan);
    const double start = OleOf(DateOf(plan.startClock, plan.clockBytes));
    // The trend file: record n holds the n-th sample of every gas.
    qint64 length = 0;
    for (int g = 0; g < 5; ++g) {
        e.records = std::max(e.records, int(samples[g].size()));
        // A trend record is 28 bytes: an 8-byte date and five 4-byte values. The file ends right
        // behind the last value written, so three samples of gas 2 alone reach 2 * 28 + 12 + 8 =
        // 76 bytes.
        if (!samples[g].empty())
            length = std::max<qint64>(length, qint64(samples[g].size() - 1) * 28 + 12 + 4 * g);
    }
    e.file = QByteArray(length, '\0');
    for (int g = 0; g < 5; ++g)
        for (size_t i = 0; i < samples[g].size(); ++i) {
            const qint64 n = qint64(i) + 1;
            // Trend dates count on from the start by the interval and leave out a clock jump,
            // unlike ClockAt. With interval 60, sample 1440 lies one day after the start.
            const double date = start + double(n * plan.interval) / 86400.0;
            float v = wordValue(samples[g][i], points[g]);
            // A measured zero is stored as -100, because 0 is what the file holds where a gas has
            // no sample.
            if (v == 0.0f)
                v = -100.0f;
            std::memcpy(e.file.data() + (n - 1) * 28, &date, 8);
            std::memcpy(e.file.data() + (n - 1) * 28 + 8 + 4 * g, &v, 4);
        }
    // Events: one entry per instant, a second event of a gas at the same
    // instant an entry of its own.
    std::vector<std::pair<qint64, std::array<bool, 5>>> entries;
    // Samples written so far per gas. They place an event in seconds since the log's start: after
    // two samples at interval 60, offset 15 means 135.
    std::array<qint64, 5> counter {};
    for (const Record& r : records) {
        if (r.kind == Record::Run) {
            if (r.gas <= 4)
                counter[r.gas] += r.count;
            continue;
        }
        for (int g = 0; g < 5; ++g) {
            // Gas 15 addresses every gas slot at once; slots without a name get no event.
            if (!(r.gas == 15 || r.gas == g) || !named[g])
                continue;
            // Words up to 900 are taken as seconds as they stand. Larger ones are reduced by the
            // interval: 1000 at interval 300 gives 100.
            const qint64 offset = r.word > 900 ? r.word % plan.interval : r.word;
            const qint64 when = counter[g] * plan.interval + offset;
            auto it = std::find_if(entries.rbegin(), entries.rend(),
                [&](const auto& x) { return x.first == when && !x.second[g]; });
            if (it != entries.rend())
                it->second[g] = true;
            else {
                std::array<bool, 5> used {};
                used[g] = true;
                entries.push_back({ when, used });
            }
        }
    }
    e.events = int(entries.size());
    // The file length is rounded up to whole records, since the last one may be cut short: 76
    // bytes count as 3.
    e.dcount = (length + 27) / 28 + e.events;
    // The summary.
    bool hasValues = false;
    if (closed) {
        const QByteArray& s = summary;
        // Skips EE EE and the word after it, up to the first block's tag.
        int p = 4;
        int gas = 0;
        while (p < s.size() && quint8(s[p]) != 0x26 && quint8(s[p]) != 0x66) {
            const quint8 tag = quint8(s[p]);
            // A tag in neither range leaves gas as it was, so that block counts for the gas before
            // it.
            if (tag >= 0x20 && tag <= 0x25)
                gas = tag - 0x20;
            else if (tag >= 0x60 && tag <= 0x65)
                gas = tag - 0x60;
            auto word = [&](int at) { return quint16(quint8(s[p + at]) << 8 | quint8(s[p + at + 1])); };
            // Average, maximum and minimum sit at offsets 1, 3 and 11 of a block; the dates lie
            // between and behind them.
            for (const int at : { 1, 3, 11 })
                hasValues = hasValues || !fillWord(word(at));
            if (gas <= 4)
                e.max[gas] = wordValue(word(3), points[gas]);
            p += 19;
        }
        DateBytes last {};
        for (int i = 0; i < 6; ++i)
            last[i] = quint8(s[p + 1 + i]);
        e.last = last;
    }
    bool sampling = false;
    // The last tag from either range decides; a tag such as 0x22 changes nothing. A log that is
    // not closed has hasValues false, so there the tags alone settle withoutValues.
    for (const HeaderGas& g : plan.gases) {
        if (g.tag >= 0x02 && g.tag <= 0x07)
            sampling = false;
        else if (g.tag >= 0x42 && g.tag <= 0x47)
            sampling = true;
    }
    e.withoutValues = sampling && !hasValues;
    return e;
}

// Image and erase counts are borrowed, so both must outlive the writer.
PageWriter::PageWriter(QByteArray* image, qint64 at, std::vector<quint64>* eraseCount)
    : m_image(image)
    , m_at(at)
    , m_erase(eraseCount)
{
}

// Writes bytes as one piece that does not cross a page end, and returns where it went. With 12
// bytes left, a 20-byte station event goes to the next page and the 12 bytes stay as they are.
qint64 PageWriter::Put(const QByteArray& bytes)
{
    Q_ASSERT(bytes.size() <= kPageSize);
    if (m_at % kPageSize + bytes.size() > kPageSize)
        SkipToNextPage();
    const qint64 page = PageOf(m_at);
    // Entering a page wipes whatever an older log had there and raises its count. Survives
    // compares that count later.
    if (page != m_page) {
        std::memset(m_image->data() + page, 0xFF, kPageSize);
        ++(*m_erase)[(page - kAreaFirst) / kPageSize];
        m_page = page;
    }
    const qint64 at = m_at;
    std::memcpy(m_image->data() + at, bytes.constData(), size_t(bytes.size()));
    m_last = at + bytes.size() - 1;
    m_at += bytes.size();
    // A page filled to its last byte moves the position on at once, but the next page is erased
    // only when something is put there. Until then At() is on the new page and LastByte() on the
    // full one.
    if (m_at % kPageSize == 0)
        m_at = NextPage(m_at - kPageSize);
    return at;
}

void PageWriter::SkipToNextPage()
{
    // At the start of a page not entered yet there is nothing to skip; without this test a second
    // call would leave a whole page out.
    if (m_at % kPageSize != 0 || PageOf(m_at) == m_page)
        m_at = NextPage(PageOf(m_at));
}

void WriteHeader(PageWriter& w, WrittenLog& log)
{
    log.header = w.Put(log.plan.HeaderBytes());
    // Put erased the page if it entered it: the count now is the header's.
    log.end = w.LastByte() + 1;
}

// The first record of a log, and one that starts a new segment, gets EE EE in front. Marker and
// record go through Put as one piece, so a page end cannot part them.
void WriteRecord(PageWriter& w, WrittenLog& log, const Record& r)
{
    QByteArray bytes = r.Bytes();
    if (!log.segmentOpen || r.newSegment) {
        // Skips only while the writer is still on the header's page. If the header filled that
        // page, the position is on the next one already.
        if (!log.segmentOpen && log.plan.dataOnNextPage && PageOf(w.At()) == PageOf(log.header))
            w.SkipToNextPage();
        bytes.prepend("\xEE\xEE", 2);
        log.segmentOpen = true;
    }
    w.Put(bytes);
    log.records << r;
    if (r.kind == Record::Run)
        log.samples += r.count;
    log.end = w.LastByte() + 1;
}

void WriteSummary(PageWriter& w, WrittenLog& log)
{
    // The bytes are kept because expect() reads them once closed is set.
    log.summary = log.SummaryBytes();
    log.summaryAt = w.Put(log.summary);
    log.closed = true;
    log.end = w.LastByte() + 1;
}

// Replays the log at its own address in an otherwise erased image. Same plan, same records and
// same starting point give the same page breaks, so the log can be read without its neighbours.
QByteArray AloneImage(const WrittenLog& log)
{
    QByteArray image(kImageSize, char(0xFF));
    std::vector<quint64> erase(kPages, 0);
    PageWriter w(&image, log.header, &erase);
    WrittenLog again;
    again.plan = log.plan;
    WriteHeader(w, again);
    for (const Record& r : log.records)
        WriteRecord(w, again, r);
    if (log.closed)
        WriteSummary(w, again);
    return image;
}

// ---------------------------------------------------------------------------
// Scenarios

QString RingRecipe::Describe() const
{
    // Indexed by the enum's value, so the texts must keep the order of Clock; the three tables
    // below depend on their enums in the same way.
    static const char* clocks[] = { "right", "jump 3 min", "jump an hour", "jump a day", "jump a year",
        "set back a day", "set back to the previous start", "set back before older logs", "zero bytes",
        "reset at each start", "month 32" };
    static const char* numbers_[] = { "counting", "repeating", "wrapping" };
    static const char* headers_[] = { "after the summary", "at a page start", "mixed" };
    static const char* data_[] = { "on the header's page", "on the next page", "mixed" };
    return QStringLiteral(
        "family %1 seed %2: start page %3, %4 pages written, headers %5, data %6, logs of "
        "%7-%8 pages, newest %9 pages %10%11; clock %12 (%13); log numbers %14%15%16%17%18%19%20%21")
        .arg(family)
        .arg(seed)
        .arg(startPage)
        .arg(pagesWritten)
        .arg(QLatin1String(headers_[int(headers)]), QLatin1String(data_[int(data)]))
        .arg(minLogPages)
        .arg(maxLogPages)
        .arg(newestPages)
        .arg(newestClosed ? QStringLiteral("closed") : QStringLiteral("recording"))
        .arg(newestRoom >= 0 ? QStringLiteral(" (%1 bytes left aimed at)").arg(newestRoom) : QString())
        .arg(QLatin1String(clocks[int(clock)]))
        .arg(clockLog < 0 ? QStringLiteral("every log")
                          : QStringLiteral("log %1 back from the newest").arg(clockLog))
        .arg(QLatin1String(numbers_[int(numbers)]))
        .arg(stations ? QStringLiteral(", station events") : QString())
        .arg(segments ? QStringLiteral(", several segments") : QString())
        .arg(QStringLiteral("%1%2%3").arg(oddHeader ? QStringLiteral(", odd headers") : QString(),
            oddSummary ? QStringLiteral(", odd summaries") : QString(),
            oddRecords ? QStringLiteral(", odd records") : QString()))
        .arg(longRuns ? QStringLiteral(", long runs") : QString())
        .arg(barHole ? QStringLiteral(", bar-hole logs") : QString())
        .arg(markerishValues ? QStringLiteral(", EE in values") : QString())
        .arg(mixedClocks ? QStringLiteral(", every log's clock drawn") : QString());
}

PageWriter PageWriter::Over(QByteArray* image, std::vector<quint64>* eraseCount) const
{
    // Copies the position and the page already entered too. Otherwise the first Put on the new
    // image would erase the current page again.
    PageWriter w = *this;
    w.m_image = image;
    w.m_erase = eraseCount;
    return w;
}

bool RingScenario::coin(int perMille)
{
    // True in perMille of 1000 cases: coin(300) for draws 0 to 299. A coin behind a knob that is
    // off is not drawn, so turning a knob or adding a draw changes everything that follows for the
    // same seed.
    return std::uniform_int_distribution<int>(0, 999)(m_rng) < perMille;
}
int RingScenario::pick(int lo, int hi)
{
    // Both ends can be drawn.
    return std::uniform_int_distribution<int>(lo, hi)(m_rng);
}

// Writes the whole ring at once. The generator is seeded from the recipe alone, so equal recipes
// give equal images, and a negative start page counts back from the area's end.
RingScenario::RingScenario(const RingRecipe& recipe)
    : m_recipe(recipe)
    , m_rng(recipe.seed * 2654435761u + 12345u)
    , m_image(kImageSize, char(0xFF))
    , m_erase(kPages, 0)
    , m_writer(&m_image, kAreaFirst + qint64(((recipe.startPage % kPages) + kPages) % kPages) * kPageSize,
          &m_erase)
{
    // The logs' lengths first: the clock column counts back from the newest.
    QList<int> lengths;
    const int newestPages = std::clamp(recipe.newestPages, 1, kPages - 8);
    int total = newestPages;
    // The newest log's pages are set aside first, then older logs are drawn until one no longer
    // fits. With 20 pages, a newest of 5 and draws 8, 6, 4, the third would make 23, so two older
    // logs come before the newest.
    while (true) {
        const int p = pick(recipe.minLogPages, recipe.maxLogPages);
        if (total + p > recipe.pagesWritten)
            break;
        lengths << p;
        total += p;
    }
    lengths << newestPages;
    // Needed before the first planLog, which counts back from the newest log to find the one a
    // recipe singles out.
    m_plannedLogs = int(lengths.size());
    // Starts at least 4748 days after 2000-01-01, which leaves room to set the clock back by a day
    // or a year.
    m_clockOffset = qint64(13 * 365 + 3) * 86400 + qint64(pick(0, 300)) * 86400 + pick(0, 86399);
    for (int i = 0; i < lengths.size(); ++i) {
        const bool newest = i == lengths.size() - 1;
        // The log goes into the list before it is planned, because planLog looks it up there by
        // index.
        m_logs.push_back(WrittenLog {});
        m_logs.back().index = i;
        m_logs.back().plan = planLog(i);
        const bool close = newest ? recipe.newestClosed : !coin(recipe.olderUnclosed);
        writeLog(lengths[i], close, newest ? recipe.newestRoom : -1);
    }
}

// Draws one log's header and clock. It moves m_realTime and m_clockOffset on as it goes, so it
// must run once per log, in order, and after the log before has its last record.
LogPlan RingScenario::planLog(int index)
{
    const RingRecipe& r = m_recipe;
    WrittenLog& log = m_logs[size_t(index)];
    LogPlan p;
    // Wrapping starts close enough to 65535 for the number to pass it within the planned logs:
    // with ten logs and a draw of 4 the first is 65532 and the fifth is 0.
    if (index == 0)
        m_firstNo = r.numbers == Numbers::Wrapping ? quint16(65536 - pick(1, std::max(1, m_plannedLogs - 1)))
                                                   : quint16(pick(1, 4000));
    const WrittenLog* before = index > 0 ? &m_logs[size_t(index) - 1] : nullptr;
    switch (r.numbers) {
    case Numbers::Counting:
    case Numbers::Wrapping:
        p.logNo = before ? quint16(before->plan.logNo + 1) : m_firstNo;
        break;
    case Numbers::Repeating:
        // a writer that never counts, or one that sometimes does not
        p.logNo = !before ? m_firstNo : quint16(before->plan.logNo + (r.seed % 2 == 0 || coin(400) ? 0 : 1));
        break;
    }
    p.barHole = r.barHole && coin(300);
    p.steady = r.longRuns && (index == m_plannedLogs - 1 || coin(250));
    p.kind = p.barHole ? 0x40 : 0x00;
    // The kind byte now contradicts the gas tags, which still follow barHole.
    if (r.oddHeader && coin(200))
        p.kind = p.barHole ? 0x00 : 0x40;
    p.user = QByteArray("USER") + QByteArray::number(pick(1, 99));
    p.station = QByteArray("STATION-") + QByteArray::number(pick(1, 30));
    p.serial = QByteArray("ZD44A0012345");
    p.byte37 = quint8(pick(0, 255));
    p.interval = quint16(r.intervals[pick(0, int(r.intervals.size()) - 1)]);
    static const char* names[] = { "CH4", "O2", "H2S", "CO", "HC", "NH3" };
    QList<int> gasSlots { 0, 1, 2, 3, 4 };
    // Shuffling before the cut makes the choice of gases random; sorting afterwards brings back
    // rising slots unless odd headers are wanted.
    std::shuffle(gasSlots.begin(), gasSlots.end(), m_rng);
    gasSlots = gasSlots.mid(0, pick(1, 5));
    if (!r.oddHeader)
        std::sort(gasSlots.begin(), gasSlots.end());
    const quint8 base = p.barHole ? 0x42 : 0x02;
    for (const int s : gasSlots) {
        HeaderGas g;
        g.tag = quint8(base + s);
        if (r.oddHeader && coin(150))
            g.tag = quint8(0x22 + s); // a tag that leaves the kind as it is
        g.name = names[s];
        g.flags = quint8(pick(0, 2) | (pick(0, 3) << 4));
        g.full = quint16(pick(100, 9999));
        g.step = quint16(pick(1, 10));
        g.warning = quint16(pick(0, 500));
        g.alarm = quint16(g.warning + pick(0, 500));
        p.gases << g;
    }
    // A first tag such as 0x24 would not tell the kind of log, so it is moved into the log's own
    // range, here to 0x44. Later gases may keep their odd tags.
    if (p.barHole && (p.gases.front().tag & 0xF0) != 0x40)
        p.gases.front().tag = quint8(0x42 + p.gases.front().Slot()); // a bar-hole log says so
    if (!p.barHole && (p.gases.front().tag & 0xF0) != 0x00)
        p.gases.front().tag = quint8(0x02 + p.gases.front().Slot());
    if (r.oddHeader && coin(300)) {
        HeaderGas g; // the sixth slot, which no column keeps
        g.tag = quint8(base + 5);
        g.name = names[5];
        p.gases << g;
    }
    static const quint8 ends[] = { 0x09, 0x29, 0x49, 0x08, 0x28, 0x48 };
    // Half of these tags bring range words, so headers with and without them both turn up.
    p.endTag = ends[pick(0, 5)];
    if (r.oddEndTags && coin(200))
        p.endTag = coin(500) ? 0x00 : 0x11;
    for (auto& w : p.range)
        w = quint16(pick(0, 1000));
    p.rangeByte13 = quint8(pick(0, 255));
    p.lunch = quint8(index % 256);
    // dataNextPageLog counts back from the newest planned log, which is 0.
    p.dataOnNextPage = r.data == DataPlace::NextPage || (r.data == DataPlace::Mixed && coin(400))
        || index == m_plannedLogs - 1 - r.dataNextPageLog;
    p.oddSummaryTags = r.oddSummary && coin(500);
    p.summaryEnd = (r.oddSummary && coin(500)) ? 0x66 : 0x26;
    // Stays below 0xDDDD, so this word is neither a fill word nor EE EE.
    p.summaryWord2 = quint16(pick(0, 0xDDDC));

    // The clock: the time passes since the log before, whose own jump stays.
    if (before) {
        // The gas with the most samples tells how long the log before ran; the new log starts no
        // earlier than its end.
        const int most = before->Expect().records;
        m_realTime = std::max(m_realTime, before->startReal + qint64(most) * before->plan.interval);
        // A jump inside the log before keeps its effect only if samples came after it. A log left
        // open still has -2 here and passes nothing on.
        if (before->plan.jumpAtSample >= 0 && most > before->plan.jumpAtSample)
            m_clockOffset += before->plan.jump;
    }
    // Half the gaps are 5 to 600 seconds, a quarter last up to a day and a quarter one to five
    // days.
    m_realTime += coin(500) ? pick(5, 600) : coin(500) ? pick(600, 86400) : pick(86400, 5 * 86400);
    log.startReal = m_realTime;
    const bool struck = r.clockLog < 0 || index == m_plannedLogs - 1 - r.clockLog;
    Clock event = struck ? r.clock : Clock::Right;
    // Draws from 1 to BadMonth, so Right has to stay the enum's first value and BadMonth its last.
    if (r.mixedClocks)
        event = coin(500) ? Clock::Right : Clock(pick(1, int(Clock::BadMonth)));
    log.clock = event;
    // Set-backs and resets move m_clockOffset and so carry over to later logs. Zero and BadMonth
    // change only how this log's dates are written, and the clock beneath runs on.
    switch (event) {
    case Clock::SetBackDay:
        m_clockOffset -= 86400;
        break;
    case Clock::SetBackToPrevious:
        // The new log gets the same start clock as the one before: real time 5000 and a previous
        // start of 3000 give an offset of -2000. The first log has no predecessor and keeps its
        // clock.
        if (before)
            m_clockOffset = before->plan.startClock - m_realTime;
        break;
    case Clock::SetBackBeforeOlder:
        // Up to two days before the first log's start, so the dates go back past the logs between
        // as well.
        if (before)
            m_clockOffset = m_logs.front().plan.startClock - pick(1, 2 * 86400) - m_realTime;
        break;
    case Clock::ResetEachStart:
        m_clockOffset = -m_realTime;
        break;
    case Clock::Zero:
        p.clockBytes = ClockBytes::Zero;
        break;
    case Clock::BadMonth:
        p.clockBytes = ClockBytes::BadMonth;
        break;
    default:
        break;
    }
    // Date bytes cannot show a time before 2000, so a clock that fell below zero starts at
    // 2000-01-01.
    if (clockNow() < 0)
        m_clockOffset = -m_realTime;
    p.startClock = clockNow();
    static const qint64 jumps[] = { 180, 3600, 86400, 365 * 86400 };
    if (event >= Clock::Jump3Min && event <= Clock::JumpYear) {
        p.jump = jumps[int(event) - int(Clock::Jump3Min)] * (coin(500) ? 1 : -1);
        // A jump back past 2000-01-01 becomes a jump forward of the same size.
        if (p.startClock + p.jump < 0)
            p.jump = -p.jump;
        p.jumpAtSample = -2; // placed in the middle once the log's length is known
    }
    return p;
}

// Draws the log's next record; log.drawing keeps the turn, the last values and a pending EE pair
// between calls. With plain set the result is a run of four bytes that opens no segment and starts
// no EE pair, which aimRoom needs to reckon sizes.
Record RingScenario::nextRecord(WrittenLog& log, bool plain)
{
    const RingRecipe& r = m_recipe;
    if (log.drawing.gasSlots.empty())
        for (const HeaderGas& g : log.plan.gases)
            if (g.Slot() <= 4
                && std::find(log.drawing.gasSlots.begin(), log.drawing.gasSlots.end(), g.Slot())
                    == log.drawing.gasSlots.end())
                log.drawing.gasSlots.push_back(g.Slot());
    const std::vector<int>& gasSlots = log.drawing.gasSlots;
    Record rec;
    // Sets only bits 4 to 6, clear of the gas number below and the run bit above.
    if (r.oddRecords && coin(100))
        rec.gasBits = quint8(pick(1, 7) << 4);
    // Waiting for an open segment makes a log's first record a run, and an event must not come
    // between the two records of an EE pair.
    if (!plain && log.segmentOpen && !log.drawing.fake) {
        if (r.stations && coin(10)) {
            rec.kind = Record::Station;
            rec.gas = coin(500) ? 15 : gasSlots.front();
            // Stays within the interval and at most 900, so expect() takes it as it stands.
            rec.word = quint16(pick(0, std::min<int>(log.plan.interval - 1, 900)));
            rec.text = QByteArray("ST-") + QByteArray::number(pick(1, 99));
            return rec;
        }
        if (coin(30)) {
            // 60 is missing because that value marks a station event.
            static const int statuses[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22, 23, 32,
                33, 34, 35, 36, 37, 38, 39, 40, 48, 49, 50, 51, 52, 54, 55, 56, 57, 58, 59 };
            rec.kind = Record::Event;
            rec.gas = coin(200) ? 15 : gasSlots[pick(0, int(gasSlots.size()) - 1)];
            rec.count = quint8(statuses[pick(0, int(std::size(statuses)) - 1)]);
            rec.word = quint16(pick(0, std::min<int>(log.plan.interval - 1, 900)));
            if (r.oddRecords && coin(200))
                rec.word = quint16(pick(901, 0xDCFF)); // reduced by the interval
            return rec;
        }
    }
    rec.kind = Record::Run;
    // Gases take turns in header order: slots 0 and 2 give 0, 2, 0, 2.
    rec.gas = gasSlots[log.drawing.turn++ % gasSlots.size()];
    int& base = log.drawing.base[rec.gas];
    // Zero doubles as "not drawn yet", so a value that has drifted down to 0 starts afresh. The
    // upper limit of 9000 keeps ordinary values clear of the fill words and of 0xEE00.
    if (base == 0)
        base = pick(1, 3000);
    base = std::clamp(base + pick(-20, 20), 0, 9000);
    rec.word = quint16(base);
    if (coin(10))
        rec.word = coin(500) ? 0xDDDD : 0xFEFE;
    if (log.plan.steady)
        rec.count = quint8(coin(400) ? pick(100, 255) : pick(1, 12));
    else
        rec.count = quint8(coin(30) ? pick(20, 255) : pick(1, 4));
    if (r.oddRecords && coin(20))
        rec.count = 0; // a run that writes nothing
    // After a count of EE, a word 0xEE12 of gas 1 with count 40 reads EE EE 12 81 40 across the
    // record border. The low byte stops at ED so that the word itself is not EE EE.
    if (log.drawing.fake) {
        // EE EE across two records, a header's kind byte four bytes on
        rec.word = quint16(0xEE00 | pick(0, 0xED));
        rec.count = coin(500) ? 0x40 : 0x00;
        log.drawing.fake = false;
    } else if (r.markerishValues && !plain && coin(60)) {
        // Whoever writes this record must write the next one too while fake is set; writeLog and
        // AddRecords do so.
        rec.count = 0xEE;
        log.drawing.fake = true;
    }
    if (!plain && r.segments && log.segmentOpen && coin(15))
        rec.newSegment = true;
    return rec;
}

void RingScenario::writeLog(int pages, bool close, int room)
{
    WrittenLog& log = m_logs.back();
    const bool pageStart
        = m_recipe.headers == HeaderPlace::PageStart || (m_recipe.headers == HeaderPlace::Mixed && coin(400));
    if (pageStart)
        m_writer.SkipToNextPage();
    WriteHeader(m_writer, log);
    // Has to be read right after the header is written: a later lap raises the page's count, and
    // Survives tells by the difference.
    log.headerPageErase = m_erase[size_t((PageOf(log.header) - kAreaFirst) / kPageSize)];
    // Whole pages, then some of the last one.
    while (pageDistance(log.header, m_writer.At()) < pages - 1)
        WriteRecord(m_writer, log, nextRecord(log));
    if (room < 0) {
        // A record takes at least four bytes, so the remaining bytes divided by four is the most
        // that could fit; the loop also ends when the log would leave its last page.
        const int more = pick(0, (kPageSize - int(m_writer.At() % kPageSize)) / 4);
        for (int i = 0; i < more && pageDistance(log.header, m_writer.At()) < pages; ++i)
            WriteRecord(m_writer, log, nextRecord(log));
    }
    if (log.drawing.fake) // the run after a count EE stays with its pair
        WriteRecord(m_writer, log, nextRecord(log, true));
    // Comes before closing, so for a closed log room is the space its summary meets, not the space
    // left after it.
    if (room >= 0)
        aimRoom(log, room);
    if (close)
        closeLog(log);
}

// Writes records until the page holds room bytes after them (one to three
// more where the records' sizes cannot make it exact).
void RingScenario::aimRoom(WrittenLog& log, int room)
{
    room = std::clamp(room, 0, 252);
    // The outer modulo turns a page just filled, where the position is already on the next one,
    // into 0 instead of a whole page.
    auto left = [&] { return int(kPageSize - m_writer.At() % kPageSize) % kPageSize; };
    // The log needs at least one record, and a full page can offer room only after a record opens
    // the next one.
    if (!log.segmentOpen || (left() == 0 && room > 0))
        WriteRecord(m_writer, log, nextRecord(log, true));
    while (left() - room >= 34)
        WriteRecord(m_writer, log, nextRecord(log, true));
    // Closes the gap with records of four or six bytes. For 10 bytes too many, 10 % 4 is 2, so a
    // record with EE EE takes six and the next one four. Without segments two bytes remain.
    for (int d = left() - room; d >= 4; d = left() - room) {
        Record r = nextRecord(log, true);
        r.newSegment = d % 4 == 2 && m_recipe.segments; // two bytes more: EE EE in front
        WriteRecord(m_writer, log, r);
    }
}

void RingScenario::closeLog(WrittenLog& log)
{
    if (log.plan.jumpAtSample == -2)
        log.plan.jumpAtSample = std::max(1, log.Expect().records / 2);
    WriteSummary(m_writer, log);
}

// The header's page must not have been erased since. The writer comes to that page before the
// log's later ones, so it answers for the whole log.
bool RingScenario::Survives(const WrittenLog& log) const
{
    return log.header >= 0
        && m_erase[size_t((PageOf(log.header) - kAreaFirst) / kPageSize)] == log.headerPageErase;
}

bool RingScenario::Full() const
{
    // A page counts as written once it has been entered, even if it was not filled.
    return std::all_of(m_erase.begin(), m_erase.end(), [](quint64 n) { return n > 0; });
}

int RingScenario::RoomLeft() const
{
    // Goes by the last byte written, not by At(), which is on the next page once this one is full;
    // a full page gives 0.
    return int(kPageSize - 1 - LastByte() % kPageSize);
}

void RingScenario::AddRecords(int count)
{
    WrittenLog& log = m_logs.back();
    if (log.closed)
        return;
    // May write more than count, because an EE pair is finished first.
    for (int i = 0; i < count || log.drawing.fake; ++i)
        WriteRecord(m_writer, log, nextRecord(log));
}

void RingScenario::CloseNewest()
{
    if (!m_logs.back().closed)
        closeLog(m_logs.back());
}

void RingScenario::StartLog(int records, bool close)
{
    // Closing comes first: planLog takes the passing of time and a carried-over jump from the
    // finished log.
    CloseNewest();
    const int index = int(m_logs.size());
    m_logs.push_back(WrittenLog {});
    m_logs.back().index = index;
    m_logs.back().plan = planLog(index);
    WrittenLog& log = m_logs.back();
    if (m_recipe.headers == HeaderPlace::PageStart)
        m_writer.SkipToNextPage();
    WriteHeader(m_writer, log);
    log.headerPageErase = m_erase[size_t((PageOf(log.header) - kAreaFirst) / kPageSize)];
    AddRecords(records);
    if (close)
        closeLog(log);
}

// Tries on copies what the instrument could write next and lists the 512-byte blocks, counted from
// the image's start, whose bytes would change. The scenario itself stays as it is.
QList<int> RingScenario::NextStepBlocks() const
{
    QList<int> blocks;
    auto step = [&](const std::function<void(PageWriter&, WrittenLog&)>& write) {
        QByteArray image = m_image;
        std::vector<quint64> erase = m_erase;
        PageWriter w = m_writer.Over(&image, &erase);
        // A copy, since the write functions change the log they are given.
        WrittenLog log = Newest();
        write(w, log);
        for (qint64 a = kAreaFirst; a < kAreaFirst + kAreaSize; a += 512)
            if (std::memcmp(image.constData() + a, m_image.constData() + a, 512) != 0
                && !blocks.contains(int(a / 512)))
                blocks << int(a / 512);
    };
    const WrittenLog& newest = Newest();
    if (!newest.closed) {
        Record run;
        run.count = 1;
        // Brings slot 5, which has no column, to 0.
        run.gas = newest.plan.gases.front().Slot() % 5;
        step([&](PageWriter& w, WrittenLog& log) { WriteRecord(w, log, run); });
        if (newest.segmentOpen) {
            Record station;
            station.kind = Record::Station;
            station.gas = 15;
            step([&](PageWriter& w, WrittenLog& log) { WriteRecord(w, log, station); });
        }
        step([&](PageWriter& w, WrittenLog& log) { WriteSummary(w, log); });
    } else {
        // The newest log's own plan stands in for the next header, once right after the summary
        // and once at a page start.
        step([&](PageWriter& w, WrittenLog& log) { WriteHeader(w, log); });
        step([&](PageWriter& w, WrittenLog& log) {
            w.SkipToNextPage();
            WriteHeader(w, log);
        });
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

QString RingScenario::DescribeLog(const WrittenLog& log) const
{
    // Must keep the order of Clock, as in Describe.
    static const char* clocks[] = { "right", "moved 3 min", "moved an hour", "moved a day", "moved a year",
        "set back a day", "set back to the previous start", "set back before older logs", "zero bytes",
        "reset at its start", "month 32" };
    const WrittenLog::Expected& e = log.Expect();
    return QStringLiteral(
        "log %1 (no %2) header at 0x%3%4, %5 records %6 samples %7 events, data %8, %9, clock %10 "
        "(start %11%12)")
        .arg(log.index)
        .arg(log.plan.logNo)
        .arg(log.header, 0, 16)
        .arg(Survives(log) ? QString() : QStringLiteral(" (written over)"))
        .arg(log.records.size())
        .arg(e.records)
        .arg(e.events)
        .arg(log.plan.dataOnNextPage ? QStringLiteral("on the next page") : QStringLiteral("on its page"))
        .arg(log.closed ? QStringLiteral("closed (summary at 0x%1)").arg(log.summaryAt, 0, 16)
                        : QStringLiteral("not closed, ends 0x%1").arg(log.end, 0, 16))
        .arg(QLatin1String(clocks[int(log.clock)]))
        .arg(DateText(DateOf(log.plan.startClock, log.plan.clockBytes)))
        .arg(e.last ? QStringLiteral(", end ") + DateText(*e.last) : QString());
}

// ---------------------------------------------------------------------------
// Families

QStringList Families()
{
    // A name has to be one Tweak knows, or several joined by "+". "sound" matches no branch and
    // leaves the recipe as drawn.
    return { "sound", "old_layout", "header_after_summary", "data_next_page", "newest_room",
        "newest_page_full", "one_log_data_next_page", "newest_closed", "one_page_logs", "long_logs",
        "across_end", "oldest_behind_leftover", "not_full", "odd_header_tags", "odd_summary_tags",
        "odd_records", "long_runs", "bar_hole", "ee_in_values", "older_unclosed", "numbers_wrap",
        "numbers_repeat", "clock_jump_older", "clock_jump_newest", "clock_set_back", "clock_zero",
        "clock_reset", "clock_month_32", "clock_mixed",
        // clocks that cannot order the logs over layouts that bait a walk
        "clock_reset+newest_page_full", "clock_zero+newest_page_full",
        "long_runs+clock_set_back+newest_page_full", "clock_month_32+oldest_behind_leftover",
        "clock_reset+one_log_data_next_page" };
}

namespace {

    // Bytes left in the newest's page worth aiming at: a page full, less than a
    // record, a station event, a summary of one to six blocks, and more.
    constexpr int kRooms[] = { 0, 1, 2, 3, 4, 8, 12, 16, 19, 20, 21, 29, 31, 48, 50, 67, 69, 86, 88, 105, 107,
        124, 126, 200, 252 };

    // The family's own knobs on a drawn recipe.
    void Tweak(RingRecipe& r, const QString& family, quint32 seed, const std::function<int(int, int)>& pick)
    {
        if (family == "old_layout") {
            r.headers = HeaderPlace::PageStart;
            r.data = DataPlace::HeaderPage;
            r.stations = r.segments = false;
        } else if (family == "header_after_summary") {
            r.headers = HeaderPlace::AfterSummary;
            r.data = DataPlace::HeaderPage;
        } else if (family == "data_next_page") {
            r.data = DataPlace::NextPage;
        } else if (family == "newest_room") {
            r.newestClosed = false;
            // 37 and 253 share no factor, so 253 seeds in a row go through the rooms 0 to 252 once
            // each; seed 7 gives 259 % 253 = 6.
            r.newestRoom = int((seed * 37) % 253);
        } else if (family == "newest_page_full") {
            r.newestClosed = false;
            // 0 to 3 bytes, less than the smallest record, so the next one has to go to a new
            // page.
            r.newestRoom = int(seed % 4);
        } else if (family == "one_log_data_next_page") {
            // every log as the old layout but one, the newest's page full
            r.headers = HeaderPlace::PageStart;
            r.data = DataPlace::HeaderPage;
            r.stations = false;
            r.dataNextPageLog = pick(1, 6);
            r.newestClosed = false;
            r.newestRoom = int(seed % 4);
        } else if (family == "newest_closed") {
            r.newestClosed = true;
            // Summaries of one to six blocks take 30, 49, 68, 87, 106 and 125 bytes; kRooms has a
            // value just below and just above each of them.
            r.newestRoom = kRooms[pick(0, int(std::size(kRooms)) - 1)];
        } else if (family == "one_page_logs") {
            r.minLogPages = r.maxLogPages = 1;
            r.newestPages = 1;
        } else if (family == "long_logs") {
            r.minLogPages = 20;
            r.maxLogPages = 60;
            r.newestPages = pick(10, 80);
        } else if (family == "across_end") {
            // the newest log across the area's end: its header some pages before it
            r.newestPages = pick(2, 8);
            // A trial ring from page 0 shows where the newest header falls and how many pages the
            // log spans. This works because the start page takes part in no draw and only shifts
            // the ring.
            RingRecipe probe = r;
            probe.startPage = 0;
            const RingScenario dry(probe);
            const int header = int((PageOf(dry.Newest().header) - kAreaFirst) / kPageSize);
            const int span = int((PageOf(dry.LastByte()) - PageOf(dry.Newest().header) + kAreaSize)
                                 % kAreaSize / kPageSize)
                + 1;
            // With the header on page 50, a span of 4 and a draw of 2, the ring starts 52 pages
            // before the area's end. The header then lies two pages before the end and the log
            // goes on over pages 0 and 1.
            r.startPage = ((kPages - pick(1, std::max(1, span - 1)) - header) % kPages + kPages) % kPages;
        } else if (family == "oldest_behind_leftover") {
            // the page after the writer's holds an overwritten log's last bytes,
            // then the oldest header standing
            r.headers = HeaderPlace::AfterSummary;
            r.maxLogPages = 3;
            // Lengthens the newest log by up to seven pages until a trial ring shows the layout
            // wanted. If none does, newestPages stays as drawn.
            for (int more = 0; more < 8; ++more) {
                RingRecipe probe = r;
                probe.newestPages = r.newestPages + more;
                const RingScenario dry(probe);
                const qint64 behind = NextPage(PageOf(dry.LastByte()));
                const bool found
                    = std::any_of(dry.Logs().begin(), dry.Logs().end(), [&](const WrittenLog& log) {
                          // The header must still stand and must not open its page, so that older
                          // bytes lie in front of it.
                          return dry.Survives(log) && PageOf(log.header) == behind
                              && log.header % kPageSize != 0;
                      });
                if (found) {
                    r.newestPages = probe.newestPages;
                    break;
                }
            }
        } else if (family == "not_full") {
            r.pagesWritten = pick(10, 250);
        } else if (family == "odd_header_tags") {
            r.oddHeader = true;
        } else if (family == "odd_summary_tags") {
            r.oddSummary = true;
        } else if (family == "odd_records") {
            r.oddRecords = true;
        } else if (family == "long_runs") {
            r.longRuns = true;
            r.intervals = { 1, 60, 300, 600, 900 };
        } else if (family == "bar_hole") {
            r.barHole = true;
        } else if (family == "ee_in_values") {
            r.markerishValues = true;
        } else if (family == "older_unclosed") {
            r.olderUnclosed = 300;
        } else if (family == "numbers_wrap") {
            r.numbers = Numbers::Wrapping;
        } else if (family == "numbers_repeat") {
            r.numbers = Numbers::Repeating;
        } else if (family == "clock_jump_older") {
            r.clock = Clock(pick(int(Clock::Jump3Min), int(Clock::JumpYear)));
            r.clockLog = pick(1, 4);
        } else if (family == "clock_jump_newest") {
            r.clock = Clock(pick(int(Clock::Jump3Min), int(Clock::JumpYear)));
            r.clockLog = 0;
        } else if (family == "clock_set_back") {
            r.clock = Clock(pick(int(Clock::SetBackDay), int(Clock::SetBackBeforeOlder)));
            r.clockLog = pick(0, 3);
            r.intervals = { 60, 300, 900 };
            r.longRuns = pick(0, 1) == 1;
        } else if (family == "clock_zero") {
            r.clock = Clock::Zero;
            // One seed in three spoils a single log near the newest, the others spoil every log.
            r.clockLog = seed % 3 == 0 ? pick(0, 3) : -1;
        } else if (family == "clock_reset") {
            r.clock = Clock::ResetEachStart;
        } else if (family == "clock_month_32") {
            r.clock = Clock::BadMonth;
            r.clockLog = seed % 2 ? pick(0, 3) : -1;
        } else if (family == "clock_mixed") {
            r.mixedClocks = true;
        }
    }

} // namespace

RingRecipe MakeRecipe(const QString& family, quint32 seed)
{
    // The family's name goes into the seed, so families with the same seed number still draw
    // different recipes.
    std::mt19937 rng(seed * 7919u + quint32(qHash(family)));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RingRecipe r;
    r.family = family;
    r.seed = seed;
    r.startPage = pick(0, kPages - 1);
    r.pagesWritten = pick(270, 520);
    static const int longest[] = { 3, 8, 20, 40 };
    r.maxLogPages = longest[pick(0, 3)];
    r.newestPages = pick(1, 12);
    r.newestClosed = pick(0, 1) == 1;
    // About half the recipes aim at no particular room; a family may overrule this and the draws
    // above.
    r.newestRoom = pick(0, 1) ? -1 : kRooms[pick(0, int(std::size(kRooms)) - 1)];
    // "a+b": the tweaks of a, then those of b
    for (const QString& part : family.split(QLatin1Char('+')))
        Tweak(r, part, seed, pick);
    return r;
}

} // namespace RingLayouts
