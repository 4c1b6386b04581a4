/*
 * Simulates the instrument's log writer over its page ring and keeps, beside the bytes, a record
 * of what was really logged. Samples gather into per-gas runs of equal words; runs and events
 * become records, which pass with headers and summaries through one writing routine that picks the
 * page, erases it and notes who wrote each byte. Those ownership marks later tell whether a log's
 * pieces survive in the ring or were erased or overwritten. A log must be begun before samples,
 * events need a sample before them, and closing or battery death ends it before another may begin.
 */
#include "InstrumentModel.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace instrument {

namespace {

    // High byte first: 1000 (0x03E8) goes out as 03 E8.
    void putWord(QByteArray& b, quint16 w)
    {
        b.append(char(w >> 8));
        b.append(char(w & 0xFF));
    }

    // Cuts or pads with spaces to exactly size bytes, so the fields after it keep their offsets
    // whatever the text's length.
    QByteArray text(const QByteArray& t, int size)
    {
        QByteArray b = t.left(size);
        b.append(QByteArray(size - b.size(), ' '));
        return b;
    }

    const QDateTime& clockOrigin()
    {
        static const QDateTime origin(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
        return origin;
    }

} // namespace

// Takes the longest gas, because runs are flushed per gas and the word lists of an open log can
// differ in length.
qint64 ModelLog::Samples() const
{
    qint64 n = 0;
    for (const auto& w : words)
        n = std::max<qint64>(n, qint64(w.size()));
    return n;
}

// The year keeps two digits only, so a clock past 2099 starts again at 00.
QByteArray ClockDateBytes(qint64 seconds)
{
    const QDateTime t = clockOrigin().addSecs(seconds);
    QByteArray b;
    b.append(char(t.date().year() % 100));
    b.append(char(t.date().month()));
    b.append(char(t.date().day()));
    b.append(char(t.time().hour()));
    b.append(char(t.time().minute()));
    b.append(char(t.time().second()));
    return b;
}

namespace {
    // Fails on a wrong length and on bytes that make no date, such as the zero bytes of a lost
    // clock (month 0) or the DD filler of an empty summary entry.
    bool dateOf(const QByteArray& b, QDate& d, QTime& t)
    {
        if (b.size() != 6)
            return false;
        d = QDate(2000 + quint8(b[0]) % 100, quint8(b[1]), quint8(b[2]));
        t = QTime(quint8(b[3]), quint8(b[4]), quint8(b[5]));
        return d.isValid() && t.isValid();
    }
} // namespace

QString DateBytesText(const QByteArray& bytes)
{
    QDate d;
    QTime t;
    if (!dateOf(bytes, d, t))
        return QStringLiteral("1900-01-01 00:00:00");
    return QDateTime(d, t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Counts days from 1899-12-30 with the time as a fraction of a day; 2.0 is therefore 1900-01-01,
// the same fallback date as in DateBytesText.
double DateBytesOle(const QByteArray& bytes)
{
    QDate d;
    QTime t;
    if (!dateOf(bytes, d, t))
        return 2.0;
    return double(QDate(1899, 12, 30).daysTo(d)) + t.msecsSinceStartOfDay() / 86400000.0;
}

// The special words must be tested before scaling, or they would come out as large readings. An
// ordinary word is divided by a power of ten: 209 with point 1 gives 20.9.
float WordValue(quint16 word, int point)
{
    if (word == 0xDDDD)
        return -121;
    if (word == 0xFEFE)
        return -118;
    if (word == 0xFFFF)
        return -101;
    return float(double(word) / std::pow(10.0, point));
}

// Each range of statuses maps to a descending block of codes: 60 gives -170 - 12 = -182, the code
// Event tests for to recognise a station event. Numbers between the ranges give -101.
int InstrumentModel::StatusCode(int v)
{
    if (v >= 0 && v <= 5)
        return -102 - v;
    if (v >= 6 && v <= 10)
        return -193 - (v - 6);
    if (v >= 16 && v <= 23)
        return -130 - (v - 16);
    if (v >= 32 && v <= 40)
        return -150 - (v - 32);
    if (v >= 48 && v <= 60)
        return -170 - (v - 48);
    return -101;
}

InstrumentModel::InstrumentModel(const Setup& setup)
    : m_setup(setup)
    , m_ring(kRingBytes, char(0xFF))
    , m_owner(kRingBytes, -1)
    , m_pos((setup.startPage % kRingPages) * kPageBytes)
    , m_clock(setup.clock)
    , m_nextNumber(setup.firstNumber)
{
    if (m_setup.gases.empty() || m_setup.gases.size() > 4)
        throw std::invalid_argument("1 to 4 gases");
}

// A lost clock still counts on in m_clock; only the bytes written are zero.
QByteArray InstrumentModel::ClockBytes() const
{
    return m_clockLost ? QByteArray(6, '\0') : ClockDateBytes(m_clock);
}

// The fields have fixed widths, so the number and interval passed here do not affect the size.
int InstrumentModel::HeaderBytes() const
{
    return HeaderOf(0, 1).size();
}

// The size depends only on the gas count and the end tag: 60 bytes, 26 per gas, 1 or 14 for the
// end tag and 7 to finish. One gas without range words makes 94, four with them 185, so a header
// fits in a page, as Put demands.
QByteArray InstrumentModel::HeaderOf(quint16 number, int interval) const
{
    QByteArray h("\xEE\xEE", 2);
    putWord(h, number);
    h.append('\0'); // an interval trend
    h.append(text(m_setup.user, 16));
    h.append(text(m_setup.station, 16));
    h.append('\0');
    h.append(text(m_setup.serial, 20));
    putWord(h, quint16(interval));
    for (size_t g = 0; g < m_setup.gases.size(); ++g) {
        const GasSetup& gas = m_setup.gases[g];
        h.append(char(0x02 + g));
        h.append(text(gas.name, 10));
        putWord(h, gas.fullScale);
        putWord(h, 1);
        h.append(char(gas.flags));
        putWord(h, quint16(gas.fullScale / 10)); // warning
        putWord(h, quint16(gas.fullScale / 5)); // alarm
        putWord(h, 0xDDDD); // STEL
        putWord(h, 0xDDDD); // TWA
        putWord(h, 100); // ratio
    }
    if (m_setup.rangeWords) {
        h.append('\x08');
        for (int i = 0; i < 6; ++i)
            putWord(h, quint16(10 * i));
        h.append('\0');
    } else {
        h.append('\x09');
    }
    h.append(ClockBytes());
    h.append('\0'); // lunch break
    return h;
}

// A gas without readings fills the same 19 bytes as one with them, which keeps the length equal to
// SummaryBytes().
QByteArray InstrumentModel::SummaryOf(const ModelLog& log) const
{
    QByteArray s("\xEE\xEE", 2);
    putWord(s, m_setup.numberInSummary ? log.number : 0);
    const QByteArray none(6, char(0xDD));
    for (size_t g = 0; g < m_stats.size(); ++g) {
        const Stat& st = m_stats[g];
        s.append(char(0x20 + g));
        if (st.n == 0) {
            putWord(s, 0xFFFF);
            putWord(s, 0xFFFF);
            s.append(none);
            putWord(s, 0xFFFF);
            s.append(none);
            continue;
        }
        // Adding half the count rounds to nearest: sum 7 over 2 samples gives (7 + 1) / 2 = 4.
        putWord(s, quint16((st.sum + st.n / 2) / st.n));
        putWord(s, st.max);
        s.append(st.maxDate);
        putWord(s, st.min);
        s.append(st.minDate);
    }
    s.append('\x26');
    s.append(ClockBytes());
    return s;
}

// Call it only while a page is entered. Where the last page was filled exactly, m_pos already
// stands at the next start and this would skip a page.
void InstrumentModel::NextPage()
{
    m_pos = ((m_pos / kPageBytes + 1) * kPageBytes) % kRingBytes;
    m_entered = false;
}

// Erases at a page's start, before its first byte. With the sector eraser, page 16 clears pages 16
// to 31, and pages 17 to 31 then clear nothing, since that would be repeated work on memory
// already erased. The owners are reset along with the bytes, so older logs lose those pieces.
void InstrumentModel::Enter()
{
    const int page = m_pos / kPageBytes;
    const int pages = m_setup.eraser == Eraser::Pages ? 1 : page % kSectorPages == 0 ? kSectorPages : 0;
    std::fill(m_ring.begin() + page * kPageBytes, m_ring.begin() + (page + pages) * kPageBytes, char(0xFF));
    std::fill(m_owner.begin() + page * kPageBytes, m_owner.begin() + (page + pages) * kPageBytes, -1);
    m_entered = true;
}

// Writes one unbroken piece and returns its ring offset. A piece that exactly fills the page stays
// in it (offset 250 plus 6 bytes); one byte more moves it to the next page.
int InstrumentModel::Put(const QByteArray& bytes, bool atPageStart)
{
    if (bytes.size() > kPageBytes)
        throw std::invalid_argument("a piece longer than a page");
    if (m_entered && (atPageStart || m_pos % kPageBytes + bytes.size() > kPageBytes))
        NextPage();
    if (!m_entered)
        Enter();
    const int at = m_pos;
    std::copy(bytes.begin(), bytes.end(), m_ring.begin() + at);
    ++m_pieces;
    std::fill(m_owner.begin() + at, m_owner.begin() + at + bytes.size(), m_pieces);
    m_pos += int(bytes.size());
    m_written += bytes.size();
    // A page filled to its end is left at once, but the next one is not erased until something is
    // written there, so old data in it stays readable until then.
    if (m_pos % kPageBytes == 0) {
        m_pos %= kRingBytes;
        m_entered = false;
    }
    // Pieces are credited to the open log, so m_current has to be set before the header is put and
    // cleared only after the summary.
    if (m_current >= 0)
        m_logs[m_current].pieces.push_back(Piece { at, int(bytes.size()), m_pieces });
    return at;
}

void InstrumentModel::Begin(const LogSetup& log)
{
    if (m_current >= 0)
        throw std::logic_error("a log is open");
    if (log.interval < 1 || log.interval > 900)
        throw std::invalid_argument("interval 1 to 900 s");
    ModelLog l;
    l.index = int(m_logs.size());
    l.number = m_nextNumber++;
    l.interval = log.interval;
    l.gases = m_setup.gases;
    l.startDate = ClockBytes();
    l.words.resize(m_setup.gases.size());
    m_logs.push_back(l);
    m_current = int(m_logs.size()) - 1;
    m_log = log;
    m_hasData = false;
    m_ticks = 0;
    m_runs.assign(m_setup.gases.size(), Run());
    m_stats.assign(m_setup.gases.size(), Stat());
    // The header may share a page only with a summary written just before it, and only if the
    // setup allows; even then Put moves it on when it does not fit.
    Put(HeaderOf(l.number, l.interval), log.headerAtPageStart || !m_afterSummary);
    m_afterSummary = false;
}

void InstrumentModel::BeginData()
{
    if (m_current < 0 || m_hasData)
        throw std::logic_error("no log open, or its data begun");
    m_hasData = true;
    Put(QByteArray("\xEE\xEE", 2), m_log.dataOnNextPage);
}

// The marker and the first record go out as one piece, so a page end cannot part them.
void InstrumentModel::WriteRecord(const QByteArray& record)
{
    if (!m_hasData) {
        m_hasData = true;
        Put(QByteArray("\xEE\xEE", 2) + record, m_log.dataOnNextPage);
        return;
    }
    Put(record);
}

// Writes word, gas tag and count: three samples of 100 on gas 1 become 00 64 81 03. The samples
// enter the log's truth only here, so runs still held when the battery dies are never counted as
// stored.
void InstrumentModel::FlushGas(int g)
{
    Run& r = m_runs[g];
    if (r.count == 0)
        return;
    const char rec[4] = { char(r.word >> 8), char(r.word & 0xFF), char(0x80 | g), char(r.count) };
    WriteRecord(QByteArray(rec, 4));
    auto& words = m_logs[m_current].words[g];
    words.insert(words.end(), r.count, r.word);
    r.count = 0;
}

void InstrumentModel::Flush()
{
    if (m_current < 0)
        return;
    for (int g = 0; g < Gases(); ++g)
        FlushGas(g);
}

// The clock moves first, so a peak is dated at the end of its interval. A gas missing from words
// reads 0.
void InstrumentModel::Sample(const std::vector<quint16>& words)
{
    if (m_current < 0)
        throw std::logic_error("no log open");
    m_clock += m_logs[m_current].interval;
    ++m_ticks;
    // The date bytes only where a peak takes them (most samples make none).
    QByteArray now;
    auto date = [&]() -> const QByteArray& {
        if (now.isEmpty())
            now = ClockBytes();
        return now;
    };
    for (int g = 0; g < Gases(); ++g) {
        quint16 w = g < int(words.size()) ? words[g] : 0;
        // A word the walk would take for erased memory or a marker is no reading.
        if ((w >> 8) == 0xFF || w == 0xEEEE)
            w = 0xFEFE;
        // The two special words stay out of the statistics but are still recorded in the runs. The
        // strict comparisons below keep the date of the first of several equal peaks.
        if (w != 0xDDDD && w != 0xFEFE) {
            Stat& st = m_stats[g];
            if (st.n == 0 || w > st.max) {
                st.max = w;
                st.maxDate = date();
            }
            if (st.n == 0 || w < st.min) {
                st.min = w;
                st.minDate = date();
            }
            st.sum += w;
            ++st.n;
        }
        Run& r = m_runs[g];
        // The count has one byte in the record, so a run is split at 255: 300 equal samples make
        // runs of 255 and 45.
        if (r.count > 0 && (r.word != w || r.count == 255))
            FlushGas(g);
        r.word = w;
        ++r.count;
    }
}

void InstrumentModel::Event(int gas, int status, int offset, const QByteArray& station)
{
    if (m_current < 0 || m_ticks == 0)
        throw std::logic_error("an event needs a sample before it");
    ModelLog& log = m_logs[m_current];
    if (offset < 0 || offset >= log.interval)
        throw std::invalid_argument("offset within the interval");
    // Before any data exists, the runs of all gases go first, so the data opens with values and
    // not with the event.
    if (!m_hasData)
        Flush();
    std::vector<int> concerned;
    if (gas == 15)
        for (int g = 0; g < Gases(); ++g)
            concerned.push_back(g);
    else if (gas >= 0 && gas < Gases())
        concerned.push_back(gas);
    else
        throw std::invalid_argument("a gas of the log");
    // The held samples must precede the event, and its time is reckoned from the flushed words:
    // after 5 samples at 60 s, offset 10 gives second 310.
    for (int g : concerned)
        FlushGas(g);
    QByteArray rec;
    putWord(rec, quint16(offset));
    rec.append(char(gas));
    rec.append(char(status));
    const int code = StatusCode(status);
    if (code == -182)
        rec.append(text(station, 16));
    WriteRecord(rec);
    // As the decoder merges them: one entry per instant, a second event of
    // the same gas at the same instant an entry of its own.
    const qint64 second = qint64(log.words[concerned.front()].size()) * log.interval + offset;
    for (int g : concerned) {
        EventEntry* into = nullptr;
        // A code of -101 marks the gas's place in an entry as free; if none is free at this
        // second, a new entry is added.
        for (auto& e : log.events)
            if (e.second == second && e.code[g] == -101)
                into = &e;
        if (!into) {
            log.events.push_back(EventEntry { second });
            into = &log.events.back();
        }
        into->code[g] = code;
        into->common = code == -182 ? text(station, 16) : QByteArray();
    }
}

// The runs are flushed before the summary so that it follows the last record. The values kept in
// the log use the same rounding and the same FFFF for no readings as SummaryOf, and must stay in
// step with it.
void InstrumentModel::Close()
{
    if (m_current < 0)
        throw std::logic_error("no log open");
    Flush();
    ModelLog& log = m_logs[m_current];
    for (const Stat& st : m_stats) {
        log.avgWords.push_back(st.n ? quint16((st.sum + st.n / 2) / st.n) : 0xFFFF);
        log.maxWords.push_back(st.n ? st.max : 0xFFFF);
        log.minWords.push_back(st.n ? st.min : 0xFFFF);
    }
    log.lastDate = ClockBytes();
    const QByteArray summary = SummaryOf(log);
    Put(summary);
    log.closed = true;
    m_current = -1;
    m_afterSummary = true;
}

// The held runs are dropped unwritten; Begin resets them for the next log.
void InstrumentModel::BatteryDies()
{
    if (m_current < 0)
        return;
    m_logs[m_current].ended = true;
    m_current = -1;
    m_afterSummary = false;
    // It starts again at a page of its own.
    if (m_entered)
        NextPage();
}

QByteArray InstrumentModel::Image() const
{
    QByteArray image(kImageBytes, char(0xFF));
    std::copy(m_ring.begin(), m_ring.end(), image.begin() + kRingFirst);
    return image;
}

// Four bytes is the size of a value run, the shortest record. With 2 bytes left in the page, only
// the next page's start is returned.
std::vector<qint64> InstrumentModel::NextWrites() const
{
    std::vector<qint64> places;
    if (m_entered && kPageBytes - m_pos % kPageBytes >= 4)
        places.push_back(kRingFirst + m_pos);
    const int next = m_entered ? ((m_pos / kPageBytes + 1) * kPageBytes) % kRingBytes : m_pos;
    places.push_back(kRingFirst + next);
    return places;
}

// Compares piece serials and not contents, so bytes overwritten by an identical piece still count
// as lost.
bool InstrumentModel::Holds(const ModelLog&, const Piece& p) const
{
    return std::all_of(m_owner.begin() + p.offset, m_owner.begin() + p.offset + p.size,
        [&](qint64 written) { return written == p.serial; });
}

bool InstrumentModel::HeaderInMemory(const ModelLog& log) const
{
    return !log.pieces.empty() && Holds(log, log.pieces.front());
}

bool InstrumentModel::WholeInMemory(const ModelLog& log) const
{
    return !log.pieces.empty()
        && std::all_of(log.pieces.begin(), log.pieces.end(), [&](const Piece& p) { return Holds(log, p); });
}

// The last piece is the summary of a closed log, otherwise the latest piece written for it.
bool InstrumentModel::EndInMemory(const ModelLog& log) const
{
    return !log.pieces.empty() && Holds(log, log.pieces.back());
}

} // namespace instrument
