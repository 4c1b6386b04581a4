// The reply parser of the link control: one dispatch over the reply's code and
// verb. Values of read replies land in the bound instrument, write echoes are
// compared with it, command replies are judged by ACK.
#include "ReplyParse.h"

#include "Language.h"
#include "Numeric.h"
#include "OleDate.h"
#include "ResText.h"
#include "SerialLog.h"
#include "SmallRoutines.h"
#include "ValueCodes.h"
#include "clsInstrument.h"
#include "clsToken.h"
#include "uclZdif.h"

#include <QDate>

#include <functional>

std::optional<double> ReplyNumber(const QString& field)
{
    const QString t = field.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    // An empty field, a lone sign or a lone point comes through the loop without a digit.
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<uint32_t> ReplyHex(const QString& field)
{
    // Eight hex digits fill 32 bits exactly, so a longer field is refused before it can overflow.
    // The field is not trimmed: a blank in it fails the test below.
    if (field.isEmpty() || field.size() > 8)
        return std::nullopt;
    // Checked by hand because toUInt in base 16 would also take a 0x prefix.
    for (const QChar c : field) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
            return std::nullopt;
    }
    bool ok = false;
    const uint v = field.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return v;
}

bool IsValueOrStars(const QString& value)
{
    return value == QStringLiteral("*****") || ReplyNumber(value).has_value();
}

namespace {

// Ends a parse by the error rule: the result is what it was at that point.
struct ParseAbort { };

// Up to four digits are a 16-bit two's-complement number, more a 32-bit one.
int32_t HexValue(const QString& field, uint32_t v)
{
    // The width of the field decides the sign: "FFFF" gives -1, while "0FFFF" gives 65535.
    if (field.size() <= 4)
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    return static_cast<int32_t>(v);
}

// Typed view of the reply's fields. IsNumber and IsHex test without ending anything; the
// conversions throw ParseAbort, which ParseResponse catches. It holds only a reference, so the
// tokenizer must outlive it.
class ReplyFields {
public:
    explicit ReplyFields(const clsToken& tok)
        : m_tok(tok)
    {
    }
    int Count() const { return m_tok.TokenCount(); }
    QString T(int i) const { return m_tok.Tokens(i); }

    bool IsNumber(int i) const { return ReplyNumber(T(i)).has_value(); }
    bool IsHex(int i) const { return ReplyHex(T(i)).has_value(); }

    // Conversions; a value that cannot be made ends the parse.
    int16_t Dec(int i) const
    {
        const auto v = ReplyNumber(T(i));
        const auto r = v ? ToInt16(*v) : std::nullopt;
        if (!r)
            throw ParseAbort {};
        return *r;
    }
    int32_t LongDec(int i) const
    {
        const auto v = ReplyNumber(T(i));
        const auto r = v ? ToInt32(*v) : std::nullopt;
        if (!r)
            throw ParseAbort {};
        return *r;
    }
    int16_t Hex(int i) const
    {
        const auto v = ReplyHex(T(i));
        if (!v)
            throw ParseAbort {};
        // Longer fields come back as 32-bit numbers and may not fit: "8000" gives -32768, but
        // "08000" is 32768 and ends the parse.
        const int32_t x = HexValue(T(i), *v);
        if (x < -32768 || x > 32767)
            throw ParseAbort {};
        return static_cast<int16_t>(x);
    }
    int32_t LongHex(int i) const
    {
        const auto v = ReplyHex(T(i));
        if (!v)
            throw ParseAbort {};
        return HexValue(T(i), *v);
    }
    float Single(int i) const
    {
        // The limit is the largest finite float; a larger double has no float value to be narrowed
        // to.
        const auto v = ReplyNumber(T(i));
        if (!v || std::abs(*v) > 3.4028234663852886e38)
            throw ParseAbort {};
        return static_cast<float>(*v);
    }
    // Looks at the first character alone: "1" and "1.0" give 1, "0" gives 0.
    int16_t Flag(int i) const { return T(i).startsWith('1') ? 1 : 0; }

private:
    const clsToken& m_tok;
};

// Chooses the conversion for a row's field. SpecText stays a string and is dealt with before any
// conversion.
enum class Kind { Dec, Hex, LongHex, Flag, SpecText };

// One row of the one-field settings: R stores, W compares the echo.
struct SettingRow {
    const char* code;
    Kind kind;
    bool readAlways; // R gives True even when the field fails its test
    // The echo is then compared as the text "1" or "0" with whether the stored value is nonzero,
    // not with the value itself.
    bool wCompareAsFlag;
    // Empty in the SpecText row, as is set; calling either there would throw, so Settings must
    // handle that kind first.
    std::function<int32_t(const clsInstrument&)> get;
    std::function<void(clsInstrument&, int32_t)> set;
    // Drops the mark of a pending change once a read has stored the value; a write echo leaves the
    // mark as it is.
    std::function<void(clsInstrument&)> clearFlag;
};

// Builds a row for a 16-bit member. The change flag is passed by its own name because it does not
// follow from the member's: Intervals goes with Change_Interval.
#define ROW16(CODE, KIND, ALWAYS, ASFLAG, MEMBER, FLAG)                                                         \
    SettingRow                                                                                                  \
    {                                                                                                           \
        CODE, KIND, ALWAYS, ASFLAG, [](const clsInstrument& i) { return int32_t(i.MEMBER()); },                 \
            [](clsInstrument& i, int32_t v) { i.set##MEMBER(int16_t(v)); },                                     \
            [](clsInstrument& i) { i.set##FLAG(false); }                                                        \
    }

const std::vector<SettingRow>& SettingRows()
{
    // Built on the first call and shared from then on. CP is written out because its value is 32
    // bits wide and the macro would cut it to 16; UJ is written out because it holds text.
    static const std::vector<SettingRow> rows = {
        ROW16("AP", Kind::Dec, false, false, AlarmMode, Change_AlarmMode),
        ROW16("XP", Kind::Hex, false, false, Intervals, Change_Interval),
        ROW16("SD", Kind::Dec, false, true, DispCalLimit, Change_DispCalLimit),
        ROW16("SM", Kind::Dec, false, false, CalCheck, Change_CalCheck),
        ROW16("SC", Kind::Hex, false, false, CalLimit, Change_CalLimit),
        ROW16("XB", Kind::Hex, false, false, Confermation, Change_Confermation),
        ROW16("XW", Kind::Dec, false, false, LogOverWrite, Change_LogOverWrite),
        ROW16("XT", Kind::Hex, false, false, LcdBackLight, Change_LcdBackLight),
        ROW16("AF", Kind::Dec, false, false, AlarmOnOff, Change_AlarmOnOff),
        ROW16("SJ", Kind::Flag, false, true, AutoZero, Change_AutoZero),
        ROW16("SG", Kind::Flag, false, true, DemandZero, Change_DemandZero),
        ROW16("UQ", Kind::Dec, false, false, autoBackLight, Change_autoBackLight),
        ROW16("AM", Kind::Dec, false, false, StelTwaOnOff, Change_StelTwaOnOff),
        ROW16("AT", Kind::Dec, false, false, AlarmO2, Change_AlarmO2),
        SettingRow { "CP", Kind::LongHex, false, false, [](const clsInstrument& i) { return i.FlowLevel(); },
            [](clsInstrument& i, int32_t v) { i.setFlowLevel(v); },
            [](clsInstrument& i) { i.setChange_FlowLevel(false); } },
        ROW16("BJ", Kind::Flag, true, true, DispBumpLimit, Change_DispBumpLimit),
        ROW16("BK", Kind::Hex, true, false, BumpLimit, Change_BumpLimit),
        ROW16("BL", Kind::Dec, true, false, BumpCheck, Change_BumpCheck),
        ROW16("BV", Kind::Dec, true, false, BumpFunction, Change_BumpFunction),
        ROW16("LP", Kind::Dec, false, false, HcMode, Change_HCMode),
        SettingRow { "UJ", Kind::SpecText, false, false, nullptr, nullptr,
            [](clsInstrument& i) { i.setChange_SpecType(false); } },
    };
    return rows;
}

#undef ROW16

// Handles one reply. The group methods return whether they know the head, and the outcome goes to
// result, so "return true" with result still false means a known reply that failed. The frame and
// the fields are held by reference and must outlive the parser.
class Parser {
public:
    Parser(uclZdif& link, clsInstrument* inst, const QByteArray& frame, const QByteArray& head,
        const ReplyFields& f, char ch11)
        : m_link(link)
        , m_inst(inst)
        , m_frame(frame)
        , m_head(head)
        , f(f)
        , m_ch11(ch11)
    {
    }

    // Keeps its value when a conversion throws, so the place where a branch sets it matters: set
    // last, as in LS,R, an abort gives false; set first, as in EF,R, an abort leaves it true.
    bool result = false;

    // Returns false when the head is in no table of this parser.
    bool Dispatch();

private:
    clsInstrument& Inst() const
    {
        // Asked for only where a branch needs the instrument, so a reply such as RC,R can succeed
        // with none bound.
        if (!m_inst)
            throw ParseAbort {};
        return *m_inst;
    }
    void Log(const char* text) const { m_link.AddLog(QString::fromLatin1(text)); }
    bool Is(const char* h) const { return m_head == h; }
    // The reply carries the fields of the frame last sent (trailing blanks
    // aside) under the same head.
    bool EchoesLastSent() const
    {
        const QByteArray sent = uclZdif::StripControlChars(m_link.LastSent());
        const QByteArray reply = uclZdif::StripControlChars(m_frame);
        // Four characters in front and two at the end are cut off below, the same cut
        // ParseResponse makes; a shorter frame has nothing to compare.
        if (sent.size() < 6 || reply.size() < 6)
            return false;
        // The head stays in the text that is split, so comparing the pieces compares the heads
        // too. The checksum is left out, since differing blanks would change it.
        const QList<QByteArray> a = sent.mid(4, sent.size() - 6).split(',');
        const QList<QByteArray> b = reply.mid(4, reply.size() - 6).split(',');
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].trimmed() != b[i].trimmed())
                return false;
        return true;
    }

    bool Identity();
    bool Settings();
    bool Commands();
    bool Gas();
    bool Records();
    bool Sensors();
    bool Memory();
    void Record(int ch, bool calib);
    int16_t ListIndex(int i) const
    {
        // The index arrives in hex: "0A" is entry 10. One outside the list ends the parse before a
        // setter sees it.
        const int16_t idx = f.Hex(i);
        if (idx < 0 || idx >= clsInstrument::ListEntries)
            throw ParseAbort {};
        return idx;
    }

    uclZdif& m_link;
    clsInstrument* m_inst;
    const QByteArray& m_frame;
    const QByteArray m_head;
    const ReplyFields& f;
    const char m_ch11;
};

bool Parser::Dispatch()
{
    // Stops at the first group that claims the head, whether or not the reply was a good one;
    // false means that none knew it.
    return Identity() || Settings() || Commands() || Gas() || Records() || Sensors() || Memory();
}

bool Parser::Identity()
{
    if (Is("VP,R")) {
        if (!f.IsNumber(0))
            return true;
        Inst().setRomNumber(f.LongDec(0));
        result = true;
    } else if (Is("IN,R") || Is("HN,R")) {
        const QString v = f.T(0).trimmed();
        if (Is("IN,R")) {
            Inst().setSerialNo(v);
            Inst().setChange_SerialNo(false);
        } else {
            Inst().setDummySerial(v);
            Inst().setChange_DummySerial(false);
        }
        result = true;
    } else if (Is("IN,W") || Is("HN,W")) {
        const QString mine = Is("IN,W") ? Inst().SerialNo() : Inst().DummySerial();
        result = f.T(0).trimmed() == mine.trimmed();
    } else if (Is("XZ,R")) {
        // A single field is the user ID itself; otherwise the first field is a hex list index and
        // the second the entry stored there.
        if (f.Count() == 1) {
            Inst().setUserID(f.T(0).trimmed());
            Inst().setChange_UserID(false);
        } else {
            const int16_t idx = ListIndex(0);
            Inst().setUserList(idx, f.T(1));
            Inst().setChange_UserList(idx, false);
        }
        result = true;
    } else if (Is("XS,R")) {
        // Four stars in place of the index mark the station ID itself; anything else must be a
        // valid hex list index.
        if (f.T(0) == QStringLiteral("****")) {
            Inst().setStationID(f.T(1).trimmed());
            Inst().setChange_StationID(false);
        } else {
            const int16_t idx = ListIndex(0);
            Inst().setStationList(idx, f.T(1));
            Inst().setChange_StationList(idx, false);
        }
        result = true;
    } else if (Is("VS,R")) {
        if (!f.IsHex(0))
            return true;
        Inst().setSUM(f.T(0));
        result = true;
    } else if (Is("HC,R")) {
        // Twelve digits, two each for year, month, day, hour, minute and second: "240131235900" is
        // 31 January 2024, 23:59:00.
        const QString t = f.T(0);
        if (t.size() != 12)
            return true;
        // Each character is tested because toInt would also accept a sign, as in "+1".
        bool digits = true;
        for (const QChar c : t)
            digits = digits && c >= '0' && c <= '9';
        double date = 0;
        if (!digits
            || !DateSerialOle(2000 + t.mid(0, 2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt(),
                t.mid(6, 2).toInt(), t.mid(8, 2).toInt(), t.mid(10, 2).toInt(), date)) {
            Inst().setFailLine(QStringLiteral("HC,R"));
            m_link.AddLog(QStringLiteral("<<< improper date at HC >>> ") + t);
            return true;
        }
        Inst().setSysDate(date);
        // This computer's clock minus the instrument's, in days: positive when the instrument is
        // behind. Adding it to an instrument time gives the time here.
        Inst().setSysDateOffset(OleNow() - date);
        result = true;
    } else if (Is("HC,W")) {
        // The whole frame must match here, checksum and blanks included, unlike the looser test in
        // EchoesLastSent.
        result = m_frame == m_link.LastSent();
        if (!result)
            Log("<<< Response error >>>");
    } else if (Is("RC,R")) {
        if (!m_frame.contains("ZD-4400"))
            return true;
        result = true;
        // The state changes before the event is raised, so link work started by a handler already
        // finds the link connected. A repeated reply while connected succeeds without raising the
        // event again.
        if (m_link.ConnectState() != ConnectConnected) {
            m_link.setConnectState(ConnectConnected);
            m_link.RaiseOnConnect();
            WriteTimedLogLine(LoadResText(5514));
        }
    } else {
        return false;
    }
    return true;
}

bool Parser::Settings()
{
    const QByteArray code = m_head.left(2);
    const bool read = m_head.mid(2) == ",R";
    const bool write = m_head.mid(2) == ",W";
    for (const SettingRow& row : SettingRows()) {
        // A known code with another verb matches no row, so the loop runs out and the heads below
        // get their turn.
        if (code != row.code || !(read || write))
            continue;
        // Must come before the general path, which calls get and set; this row has neither.
        if (row.kind == Kind::SpecText) {
            const QString t = f.T(0);
            if (read) {
                if (t == "0" || t == "1") {
                    Inst().setSpecType(t);
                    row.clearFlag(Inst());
                    result = true;
                }
            } else {
                result = t == Inst().SpecType();
            }
            return true;
        }
        // The base of the row decides the test: "1F" passes for a Hex row and fails for a Dec one.
        const bool passes = row.kind == Kind::Hex || row.kind == Kind::LongHex ? f.IsHex(0) : f.IsNumber(0);
        if (read) {
            if (!passes) {
                // For BJ, BK, BL and BV an unreadable field still counts as a good reply, but
                // nothing is stored and the change flag stays.
                result = row.readAlways;
                return true;
            }
            int32_t v = 0;
            // Passing the test does not ensure a conversion: a hex field such as "12345" is too
            // large for 16 bits and throws here, before anything is stored and with result still
            // false.
            switch (row.kind) {
            case Kind::Dec: v = f.Dec(0); break;
            case Kind::Hex: v = f.Hex(0); break;
            case Kind::LongHex: v = f.LongHex(0); break;
            case Kind::Flag: v = f.Flag(0); break;
            case Kind::SpecText: break;
            }
            row.set(Inst(), v);
            row.clearFlag(Inst());
            result = true;
            return true;
        }
        // readAlways has no say for a write echo: an unreadable one fails for every row.
        if (!passes)
            return true;
        if (row.wCompareAsFlag) {
            // With 3 stored, for example, the echo must read "1"; with 0 stored it must read "0".
            const QString t = f.T(0).trimmed();
            result = t == (row.get(Inst()) != 0 ? QStringLiteral("1") : QStringLiteral("0"));
            return true;
        }
        int32_t v = 0;
        switch (row.kind) {
        case Kind::Dec: v = f.Dec(0); break;
        case Kind::Hex: v = f.Hex(0); break;
        case Kind::LongHex: v = f.LongHex(0); break;
        default: break;
        }
        // Numbers are compared, not texts, so in a Hex row "0010" and "10" both match a stored 16.
        result = v == row.get(Inst());
        return true;
    }

    if (Is("BU,R")) {
        if (f.Count() != 4)
            return true;
        // A value outside its range is skipped, leaving the stored one and its change flag, and
        // the reply still succeeds. A value that does not convert ends the parse as failed, with
        // the earlier ones already stored.
        clsInstrument& in = Inst();
        int16_t v = f.Dec(0);
        if (v >= 0 && v <= 3) {
            in.setBumpTime(v);
            in.setChange_BumpTime(false);
        }
        v = f.Dec(1);
        if (v >= 0 && v <= 4) {
            in.setBumpThreshold(v);
            in.setChange_BumpThreshold(false);
        }
        v = f.Dec(2);
        if (v >= 0 && v <= 1) {
            in.setBumpFailCalTime(v);
            in.setChange_BumpFailCalTime(false);
        }
        v = f.Dec(3);
        if (v >= 0 && v <= 1) {
            in.setBumpFailAfter(v);
            in.setChange_BumpFailAfter(false);
        }
        result = true;
    } else if (Is("WB,R")) {
        if (f.Count() != 3) {
            Log("<<< Format error >>>");
            return true;
        }
        // Same scheme as BU,R: for "1,5,0" the first and third values are stored, and the 5, above
        // the limit of 2, leaves BhTime alone.
        clsInstrument& in = Inst();
        int16_t v = f.Dec(0);
        if (v >= 0 && v <= 1) {
            in.setLcBhMode(v);
            in.setChange_LcBhMode(false);
        }
        v = f.Dec(1);
        if (v >= 0 && v <= 2) {
            in.setBhTime(v);
            in.setChange_BhTime(false);
        }
        v = f.Dec(2);
        if (v >= 0 && v <= 1) {
            in.setLcBuzzer(v);
            in.setChange_LcBuzzer(false);
        }
        result = true;
    } else {
        return false;
    }
    return true;
}

bool Parser::Commands()
{
    static const char* const ackHeads[] = { "XC,W", "XY,W", "UX,W", "RO,W", "DW,W", "UD,W", "UP,W", "SZ,W" };
    for (const char* h : ackHeads) {
        if (Is(h)) {
            // Nothing but the control byte counts here; the fields are not looked at.
            result = m_ch11 == LinkChar::ACK;
            if (!result)
                Log("<<< Response error >>>");
            return true;
        }
    }
    if (Is("XC,C") || Is("XY,C") || Is("UX,C")) {
        // The reply itself succeeds either way; whether the instrument confirmed the clear is
        // passed on separately, in ClearConfirmed.
        result = true;
        m_link.ClearConfirmed = m_ch11 == LinkChar::ACK;
        return true;
    }
    // Writes answered by an ACK or by their own frame echoed: a refusal
    // (NAK), or a reply that is not the answer to the write just sent, fails.
    static const char* const plainWrites[] = { "XS,W", "XZ,W", "BU,W", "WB,W", "UG,W", "BP,W", "GJ,W", "S2,W",
        "LS,W" };
    for (const char* h : plainWrites) {
        if (Is(h)) {
            result = m_ch11 == LinkChar::ACK || EchoesLastSent();
            if (!result)
                Log("<<< Response error >>>");
            return true;
        }
    }
    for (const char* h : { "UG,R", "BP,R" }) {
        if (Is(h)) {
            result = true;
            return true;
        }
    }
    // Takes the heads YA,R to YV,R as good replies without reading or storing a field.
    if (m_head.size() == 4 && m_head[0] == 'Y' && m_head[1] >= 'A' && m_head[1] <= 'V' && m_head.mid(2) == ",R") {
        result = true;
        return true;
    }
    return false;
}

bool Parser::Gas()
{
    if (Is("GJ,R")) {
        if (f.Count() != 5) {
            Log("<<< Format error >>>");
            return true;
        }
        // All five fields must be 25 characters long, although only the first is parsed and
        // stored.
        for (int i = 0; i < 5; ++i) {
            if (f.T(i).size() != 25)
                return true;
        }
        // Numbers that do not convert fail the reply, so it is asked again.
        if (!ParseGasInfoText(f.T(0), Inst(), 0))
            throw ParseAbort {};
        Inst().setChange_GasEnable(0, false);
        result = true;
        return true;
    }
    const QByteArray code = m_head.left(2);
    const bool point = code == "A1" || code == "A2" || code == "AS" || code == "AW" || code == "SA";
    if (!point || !(m_head.mid(2) == ",R" || m_head.mid(2) == ",W"))
        return false;
    if (f.Count() != 5)
        return true;
    result = true;
    // A write echo is judged by the form of its first field, a number or five stars; the value is
    // not compared with the instrument's.
    if (!IsValueOrStars(f.T(0))) {
        result = false;
        return true;
    }
    if (m_head.mid(2) == ",W")
        return true;
    bool ok = true;
    const float v = ParseGasValueText(f.T(0), &ok);
    if (!ok)
        throw ParseAbort {};
    // The code chooses which limit receives the value; only index 0 is filled, and its change flag
    // is cleared with it.
    clsInstrument& in = Inst();
    if (code == "A1") {
        in.setWarning(0, v);
        in.setChange_Warn(0, false);
    } else if (code == "A2") {
        in.setAlarm(0, v);
        in.setChange_Alarm(0, false);
    } else if (code == "AS") {
        in.setStel(0, v);
        in.setChange_Stel(0, false);
    } else if (code == "AW") {
        in.setTwa(0, v);
        in.setChange_Twa(0, false);
    } else {
        in.setAutoCalib(0, v);
        in.setChange_AutoCal(0, false);
    }
    return true;
}

// Stores one channel's record of 22 characters: twelve for date and time, as in HC,R, then two
// values of five characters each. The calib argument chooses between the calibration and the bump
// fields of the instrument.
void Parser::Record(int ch, bool calib)
{
    const QString r = f.T(ch);
    if (r.size() != 22) {
        result = false;
        return;
    }
    clsInstrument& in = Inst();
    auto part = [&](int at) { return ReplyNumber(r.mid(at, 2)); };
    auto toInt = [](double v) {
        const auto i = ToInt32(v);
        if (!i)
            throw ParseAbort {};
        return *i;
    };
    // The stored date serves as the fallback when a date part is not a number.
    double date = calib ? in.CalibDate(ch) : in.BumpDates(ch);
    const auto yy = part(0), mm = part(2), dd = part(4);
    if (yy && mm && dd) {
        // A date built from parts rolls over out-of-range months and days.
        const QDate d = QDate(2000 + toInt(*yy), 1, 1).addMonths(toInt(*mm) - 1).addDays(toInt(*dd) - 1);
        if (!d.isValid())
            throw ParseAbort {};
        date = DateToOle(d);
    }
    const auto hh = part(6), nn = part(8), ss = part(10);
    // The time is added as a fraction of a day: 12:30:00 is 45000 / 86400, about 0.52.
    if (hh && nn && ss)
        date += (toInt(*hh) * 3600.0 + toInt(*nn) * 60.0 + toInt(*ss)) / 86400.0;
    // A dash anywhere in a calibration value, or FAIL in a bump value, means that there is none;
    // text that is not a number gives NoValue as well.
    auto value = [&](const QString& v) -> float {
        if (v.contains(calib ? QStringLiteral("-") : QStringLiteral("FAIL")))
            return ValueCode::NoValue;
        const auto n = ReplyNumber(v);
        return n ? static_cast<float>(*n) : float(ValueCode::NoValue);
    };
    if (calib) {
        in.setCalibDate(ch, date);
        in.setCalibBefore(ch, value(r.mid(12, 5)));
        in.setCalibAfter(ch, value(r.mid(17, 5)));
    } else {
        in.setBumpDates(ch, date);
        in.setBumpResult(ch, value(r.mid(12, 5)));
        in.setBumpConcentration(ch, value(r.mid(17, 5)));
    }
    result = true;
}

bool Parser::Records()
{
    if (Is("SO,R") || Is("BO,R")) {
        if (f.Count() != 5)
            return true;
        const bool calib = Is("SO,R");
        // Both replies must have five fields, but a calibration reply fills only channel 0 and a
        // bump reply all five.
        for (int ch = 0; ch < (calib ? 1 : 5); ++ch)
            Record(ch, calib);
        return true;
    }
    if (Is("DN,R")) {
        clsInstrument& in = Inst();
        // Fields that are not numbers are skipped, so the event below reports the value stored
        // earlier for them.
        for (int k = 0; k < 5; ++k) {
            if (f.IsNumber(k))
                in.setLimitValue(k, f.Single(k));
        }
        result = true;
        m_link.RaiseDensty(in.LimitValue(0), in.LimitValue(1), in.LimitValue(2), in.LimitValue(3),
            in.LimitValue(4));
        return true;
    }
    if (Is("HA,R")) {
        clsInstrument& in = Inst();
        // A field that is not hex keeps its stored value; one that is hex but too large for 16
        // bits ends the parse, with the earlier ones stored.
        for (int k = 0; k < 8; ++k) {
            if (f.IsHex(k))
                in.setAnalogValue(k, f.Hex(k));
        }
        if (f.IsHex(8)) {
            const auto v = HexToSingle(f.T(8));
            if (!v)
                throw ParseAbort {};
            in.setAdrealValue(*v);
        }
        // True only once every field has converted: a field that does not
        // ends the parse False by the error rule.
        result = true;
        return true;
    }
    if (Is("SZ,C")) {
        result = true;
        const QString t = f.T(0).trimmed();
        // Five characters are taken as the result. Without them, SUB still makes a good reply but
        // empties ZeroResult, and any other control byte fails and leaves ZeroResult as it was.
        if (t.size() == 5) {
            m_link.ZeroResult = t;
        } else if (m_ch11 == LinkChar::SUB) {
            m_link.ZeroResult.clear();
        } else {
            Log("<<< Response error >>>");
            result = false;
        }
        return true;
    }
    if (Is("S1,W") || Is("S2,C")) {
        result = true;
        const QString t = f.T(0).trimmed();
        // Text of any other length empties SpanResult, yet the reply counts as good.
        m_link.SpanResult = t.size() == 5 ? t : QString();
        return true;
    }
    if (Is("SZ,R") || Is("S1,R")) {
        // Only the number of fields is checked; nothing is stored.
        result = f.Count() == 4;
        if (!result)
            Log("<<< Format error >>>");
        return true;
    }
    return false;
}

bool Parser::Sensors()
{
    if (Is("UZ,R") || Is("AO,R")) {
        const QString t = f.T(0);
        if (t.size() != 4) {
            Log("<<< Format error >>>");
            return true;
        }
        result = true;
        clsInstrument& in = Inst();
        for (int k = 0; k < 4; ++k) {
            const QString c = t.mid(k, 1);
            // One character per sensor: a character that is not a digit fails the reply and leaves
            // that sensor alone, while the others are still stored. Of the digits, only "1" gives
            // 1.
            if (!ReplyNumber(c)) {
                result = false;
                continue;
            }
            const int16_t v = c == "1" ? 1 : 0;
            if (Is("UZ,R")) {
                in.setZero(k, v);
                in.setChange_Zero(k, false);
            } else {
                in.setOverScale(k, v);
                in.setChange_OverScale(k, false);
            }
        }
        return true;
    }
    if (Is("UZ,W")) {
        result = f.T(0).size() == 4;
        if (!result)
            Log("<<< Response error >>>");
        return true;
    }
    if (Is("LS,R")) {
        // Values are stored as they convert, so an abort halfway leaves the earlier ones written.
        // The change flag and result are set last and tell that the whole record arrived.
        clsInstrument& in = Inst();
        in.setLS_Name(0, f.T(1));
        in.setLS_FullScale(0, f.Single(2));
        in.setLS_Digit(0, f.Single(3));
        // The number of decimals is taken from the field's text, since the float stored above no
        // longer shows how it was written.
        in.setLS_Point(0, CountDecimals(f.T(3)));
        in.setLS_Unit(0, f.T(4));
        in.setLS_elem_vol(0, f.LongHex(5));
        const auto ratio = HexToSingle(f.T(6));
        if (!ratio)
            throw ParseAbort {};
        in.setLS_Ratio(0, *ratio);
        in.setChange_LSData(0, false);
        result = true;
        return true;
    }
    if (Is("LI,R")) {
        result = true;
        clsInstrument& in = Inst();
        const int16_t idx = f.Hex(0);
        // The LI setters report failure by returning false; this turns it into the end of the
        // parse, so the setters after it are not run.
        auto check = [](bool ok) {
            if (!ok)
                throw ParseAbort {};
        };
        check(in.setLI_Name(idx, f.T(1)));
        check(in.setLI_FullScale(idx, f.Single(2)));
        check(in.setLI_Digit(idx, f.Single(3)));
        check(in.setLI_Point(idx, CountDecimals(f.T(3))));
        check(in.setLI_Unit(idx, f.T(4)));
        check(in.setLI_elem_vol(idx, f.Hex(5)));
        const auto ratio = HexToSingle(f.T(6));
        if (!ratio)
            throw ParseAbort {};
        check(in.setLI_Ratio(idx, *ratio));
        return true;
    }
    return false;
}

bool Parser::Memory()
{
    if (!(Is("EF,R") || Is("ES,R") || Is("EP,R")))
        return false;
    result = true;
    QString d = f.T(3);
    // Field 1 is the block number and field 3 the data in hex; without either, the reply is
    // accepted and adds no line.
    if (!f.IsNumber(1) || d.isEmpty())
        return true;
    const int32_t block = f.LongDec(1);
    // Each pass takes 32 hex digits, which are 16 bytes, and n counts the lines within this reply.
    for (int n = 0; !d.isEmpty(); ++n) {
        QString line;
        if (d.size() >= 32) {
            line = d.left(32);
            d.remove(0, 32);
        } else {
            // A short last line is filled up with F, so the bytes that did not arrive read as FF.
            line = d.leftJustified(32, 'F');
            d.clear();
        }
        const int c = m_link.DumpLineCount;
        m_link.DumpLines[c] = line;
        // Blocks count from 1 and hold 128 bytes: the second line of block 3 is at (3 - 1) * 128 +
        // 16 = 272. The product is formed in 64 bits so that a large block number cannot overflow
        // it.
        m_link.DumpAddresses[c] = static_cast<int32_t>((int64_t(block) - 1) * 128 + n * 16);
        ++m_link.DumpLineCount;
        // Lines gather in the link across replies and are printed in sets of 16, or 256 bytes; an
        // incomplete set waits for the next reply.
        if (m_link.DumpLineCount > 15) {
            m_link.PrintDumpBlock();
            m_link.DumpLineCount = 0;
        }
    }
    return true;
}

} // namespace

// Checks the frame, cuts it into head and fields and lets a Parser judge them. False covers a bad
// frame, an unknown head and a failed reply alike. The caller's frame is changed: its CRs become
// commas.
bool uclZdif::ParseResponse(QByteArray& frame)
{
    // This minimum also makes the access to frame[10] below valid.
    if (frame.size() < 15) {
        AddLog(QStringLiteral("<<< Format error >>>"));
        return false;
    }
    // The checksum must match what arrived from STX to ETX; a frame that does
    // not is refused like any other bad reply.
    const int stx = frame.indexOf(LinkChar::STX);
    // The last ETX is taken, and two checksum characters must follow it. They are compared in
    // upper case, so a checksum sent in lower case passes too.
    const int etx = frame.lastIndexOf(LinkChar::ETX);
    if (stx < 0 || etx < stx || etx + 2 >= frame.size()
        || frame.mid(etx + 1, 2).toUpper() != FrameChecksum(frame.mid(stx, etx - stx + 1)))
        return false;
    // Read before the control characters are stripped: ACK and SUB are such characters and would
    // be gone from the text.
    const char ch11 = frame[10];
    frame.replace(LinkChar::CR, ',');
    // From here on the parse works on its own copy: an event raised below may
    // run nested link work that receives further frames.
    const QByteArray own = frame;
    const QByteArray text = StripControlChars(own);
    // Four characters in front, two of checksum at the end, and five for the head with its
    // separator.
    if (text.size() < 4 + 2 + 5)
        return false;
    const QByteArray body = text.mid(4, text.size() - 6);
    // For a body "VP,R,1234" the head is "VP,R" and the data, past the comma, "1234".
    const QByteArray head = body.left(4);
    const QByteArray data = body.mid(5);

    clsToken tok;
    tok.AddDelimiters(QStringLiteral("\r"));
    tok.AddDelimiters(QStringLiteral(","));
    if (!tok.setSource(InstrumentDecode(data)))
        return false;
    // The fields refer to tok and the parser to the fields, so all three must stay alive until
    // Dispatch has ended.
    const ReplyFields fields(tok);
    Parser parser(*this, m_instrument, own, head, fields, ch11);
    try {
        if (!parser.Dispatch())
            return false;
    } catch (const ParseAbort&) {
    }
    // Reached after an abort too, with whatever result held when the conversion failed.
    return parser.result;
}
