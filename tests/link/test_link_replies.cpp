// The reply parser: every reply kind, including bad frames.
#include "Globals.h"
#include "OleDate.h"
#include "SerialLog.h"
#include "TestUtil.h"
#include "clsInstrument.h"
#include "uclZdif.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Feeds reply frames straight into the link's parser with no port open and checks what each one
// leaves behind: values and change flags in the instrument model, result fields and dump lines in
// the link, and lines in the serial log. LinkParserAccess hands the frame by reference to
// ParseResponse, and the fixture's Parse wraps a text in a frame with a correct checksum first.
// Replies that must echo a write are judged against the last request given to DataSend, so that
// request has to come before the reply. State builds up within one test, so the order of the
// checks matters.
class LinkParserAccess {
public:
    static bool Parse(uclZdif& link, QByteArray& frame) { return link.ParseResponse(frame); }
};

namespace {

class LinkReplies : public ::testing::Test {
protected:
    // StartDir is a global, so each test points it at its own temporary directory and TearDown
    // clears it again. The timer is switched off because the replies are handed in directly and
    // nothing is waited for.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
        link.setInstrument(&inst);
        link.setTimerEnabled(false);
    }
    void TearDown() override { StartDir.clear(); }

    // The reply frame of text (correct checksum, trailer EOT) through the parser.
    bool Parse(const QByteArray& text, char trailer = LinkChar::EOT)
    {
        QByteArray frame = uclZdif::BuildFrame(text, trailer);
        return LinkParserAccess::Parse(link, frame);
    }
    // Reads the whole serial log. Tests that expect a refusal without a line take a copy before
    // the parse and compare it with the log afterwards.
    QString Log() const { return QString::fromUtf8(ReadAll(SerialLogPath())); }
    // The request the next reply answers, as if sent (no port is open).
    void Sent(const QByteArray& text) { link.DataSend(uclZdif::BuildFrame(text, LinkChar::EOT), true); }

    QTemporaryDir dir;
    // Declared before link and so destroyed after it, because link is given this object's address
    // in SetUp.
    clsInstrument inst;
    uclZdif link;
};

// Builds the data part for five gas channels: first goes to channel 0 and rest to the other four.
// The default rest is five characters wide, which suits the limit values; the gas records need a
// rest of 25 characters.
QByteArray Fields5(const QByteArray& first, const QByteArray& rest = "*****")
{
    return first + ',' + rest + ',' + rest + ',' + rest + ',' + rest;
}

TEST_F(LinkReplies, FrameChecks)
{
    // 14 characters: refused with the format line.
    QByteArray shortFrame = uclZdif::BuildFrame(QByteArray("XS,W,"), LinkChar::EOT).left(14);
    // The frame adds nine characters to its text, so the five of "XS,W," give 14, one short of the
    // minimum.
    EXPECT_FALSE(LinkParserAccess::Parse(link, shortFrame));
    EXPECT_TRUE(Log().contains("<<< Format error >>>"));
    // 15 characters with one data character: accepted.
    QByteArray min = uclZdif::BuildFrame(QByteArray("UG,R,1"), LinkChar::EOT);
    ASSERT_EQ(min.size(), 15);
    EXPECT_TRUE(LinkParserAccess::Parse(link, min));
    // A wrong checksum is refused (and so answered by a resend or a NAK).
    QByteArray bad = uclZdif::BuildFrame(QByteArray("AP,R,2"), LinkChar::EOT);
    // Counted from the end, the frame holds the trailer, then the two checksum digits. This
    // changes the second digit to one that is sure to differ and leaves the length and trailer as
    // they were.
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    EXPECT_FALSE(LinkParserAccess::Parse(link, bad));
    // AlarmMode is still at its starting value, so the refused frame stored nothing.
    EXPECT_EQ(inst.AlarmMode(), 0);
    // Lower-case checksum digits are the same number.
    QByteArray lower = uclZdif::BuildFrame(QByteArray("AP,R,2"), LinkChar::EOT);
    lower = lower.left(lower.size() - 3) + lower.mid(lower.size() - 3, 2).toLower() + lower.right(1);
    EXPECT_TRUE(LinkParserAccess::Parse(link, lower));
    // No ETX: no checksum to check.
    QByteArray noEtx = "\x02" "0001AP,R,2,3,4,5,6FF\x04";
    EXPECT_FALSE(LinkParserAccess::Parse(link, noEtx));
    // A head in no table: refused without a line.
    const QString before = Log();
    EXPECT_FALSE(Parse("QQ,R,1"));
    EXPECT_EQ(Log(), before);
    // Too short for the head cut.
    EXPECT_FALSE(Parse("XS,W"));
    // More fields than the tokenizer holds.
    QByteArray many = "XS,W";
    // With the two parts of the head this makes 54 fields.
    for (int i = 0; i < 52; ++i)
        many += ",1";
    EXPECT_FALSE(Parse(many));
    // The reply is handled by its own head whatever was asked: ETB as well.
    EXPECT_TRUE(Parse("AP,R,2", LinkChar::ETB));
    EXPECT_EQ(inst.AlarmMode(), 2);
}

TEST_F(LinkReplies, CarriageReturnIsADelimiterAndBecomesAComma)
{
    // The index is hexadecimal: 007F is 127, the last entry of the station list.
    QByteArray frame = uclZdif::BuildFrame(QByteArray("XS,R,007F\rLAST"), LinkChar::EOT);
    EXPECT_TRUE(LinkParserAccess::Parse(link, frame));
    EXPECT_EQ(inst.StationList(127), "LAST");
    // The parser works on the caller's own frame, so the replacement of the carriage return shows
    // here after the call. Code that logs or compares the frame afterwards sees the comma.
    EXPECT_FALSE(frame.contains('\r'));
    EXPECT_TRUE(frame.contains("007F,LAST"));
}

TEST_F(LinkReplies, IdentityReplies)
{
    EXPECT_TRUE(Parse("VP,R,1203"));
    EXPECT_EQ(inst.RomNumber(), 1203);
    EXPECT_FALSE(Parse("VP,R,X"));
    EXPECT_FALSE(Parse("VP,R,99999999999")); // does not fit 32 bits

    // A different value is set first, so the checks below can pass only if the reply really
    // replaced it.
    inst.setSerialNo("OLD");
    EXPECT_TRUE(Parse("IN,R, ZD-0001 "));
    EXPECT_EQ(inst.SerialNo(), "ZD-0001");
    EXPECT_FALSE(inst.Change_SerialNo());
    // The W form stores nothing new but compares the echo with the model, and blanks used as
    // padding do not count as a difference.
    EXPECT_TRUE(Parse("IN,W,ZD-0001   "));
    EXPECT_FALSE(Parse("IN,W,ZD-0002"));

    inst.setDummySerial("OLD");
    EXPECT_TRUE(Parse("HN,R, HN-0002 "));
    EXPECT_EQ(inst.DummySerial(), "HN-0002");
    EXPECT_FALSE(inst.Change_DummySerial());
    EXPECT_TRUE(Parse("HN,W,HN-0002 "));
    EXPECT_FALSE(Parse("HN,W,HN-0003"));

    // The number of fields decides the target: one field is the user ID, two are a hexadecimal
    // list index and a name.
    EXPECT_TRUE(Parse("XZ,R, ABC "));
    EXPECT_EQ(inst.UserID(), "ABC");
    EXPECT_FALSE(inst.Change_UserID());
    EXPECT_TRUE(Parse("XZ,R,0005,NAME"));
    EXPECT_EQ(inst.UserList(5), "NAME");
    EXPECT_FALSE(Parse("XZ,R,"));
    EXPECT_FALSE(Parse("XZ,R,ZZ,NAME"));

    // Asterisks in place of the index select the instrument's own station ID; a hexadecimal index
    // selects a list entry, so 000A goes to entry 10. Index 0080 is 128, one past the end.
    EXPECT_TRUE(Parse("XS,R,****,ST1"));
    EXPECT_EQ(inst.StationID(), "ST1");
    EXPECT_TRUE(Parse("XS,R,000A, NAME10 "));
    EXPECT_EQ(inst.StationList(10), " NAME10 "); // list entries stay untrimmed
    EXPECT_FALSE(Parse("XS,R,0080,OUT"));         // beyond the list

    // The sum must be hexadecimal but is kept as text, so its mixed case survives.
    EXPECT_TRUE(Parse("VS,R,1a2B"));
    EXPECT_EQ(inst.SUM(), "1a2B");
    EXPECT_FALSE(Parse("VS,R,XYZ"));
}

TEST_F(LinkReplies, ClockReplies)
{
    // The digits are year, month, day, hour, minute and second, two each: 24 02 29 12 30 00 is 29
    // February 2024, 12:30:00.
    EXPECT_TRUE(Parse("HC,R,240229123000"));
    double expected = 0;
    ASSERT_TRUE(DateSerialOle(2024, 2, 29, 12, 30, 0, expected));
    EXPECT_DOUBLE_EQ(inst.SysDate(), expected);
    // The offset is the computer's time minus the instrument's, in days. One second is 1/86400 of
    // a day, so the tolerance is two seconds for the time that passes between the parse and this
    // line.
    EXPECT_NEAR(inst.SysDateOffset(), OleNow() - expected, 1.0 / 86400 * 2);
    EXPECT_EQ(inst.FailLine(), "");

    // Twelve digits that form no real date, here 30 February, are refused with a log line, and the
    // head is left in FailLine. The ten digits further down are refused for their length, with
    // neither.
    EXPECT_FALSE(Parse("HC,R,240230123000"));
    EXPECT_EQ(inst.FailLine(), "HC,R");
    EXPECT_TRUE(Log().contains("<<< improper date at HC >>> 240230123000"));

    inst.setFailLine("");
    const QString before = Log();
    EXPECT_FALSE(Parse("HC,R,2402291230"));
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(inst.FailLine(), "");

    // The clock write is answered by its own frame, character for character.
    const QByteArray sent = uclZdif::BuildFrame(QByteArray("HC,W,240305140709"), LinkChar::EOT);
    link.DataSend(sent, true);
    QByteArray echo = sent;
    EXPECT_TRUE(LinkParserAccess::Parse(link, echo));
    // Only the last second differs from the frame sent, which is enough to refuse the echo.
    EXPECT_FALSE(Parse("HC,W,240305140710"));
    EXPECT_TRUE(Log().contains("<<< Response error >>>"));
}

TEST_F(LinkReplies, ConnectPollReply)
{
    int connects = 0;
    QObject::connect(&link, &uclZdif::OnConnect, [&] { ++connects; });
    // Another model name is no connection, so neither the signal nor the connected state may
    // follow from it.
    EXPECT_FALSE(Parse("RC,R,ZD-4300"));
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(Parse("RC,R,ZD-4400 V1.2"));
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(Log().count("---StartUp Connect Sequence Finished---\r\n\r\n"), 1);
    // A later poll reply is still accepted, but the connect signal and the log line belong to the
    // first one only. Handlers of OnConnect can therefore count on a single call here.
    EXPECT_TRUE(Parse("RC,R,ZD-4400"));
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(Log().count("Finished---"), 1);
}

// One-field settings: R stores and lowers the flag, W compares the echo.
TEST_F(LinkReplies, OneFieldSettings)
{
    // Each row carries its own getter, so one loop can check settings that are stored in different
    // properties.
    struct Case {
        QByteArray text;
        bool result;
        std::function<int32_t(const clsInstrument&)> value;
        int32_t expected;
    };
    // Four-digit hexadecimal fields are signed 16-bit values: FFFF gives -1, 8000 gives -32768 and
    // 00b4 gives 180. The eight digits of CP are signed 32-bit, so FFFFFFFF is -1 there too. Extra
    // leading zeros do no harm, as 000010 gives 16. Decimal fields round halves to the even
    // number: 2.5 becomes 2 and 3.5 becomes 4. SG accepts 7 but DemandZero reads 0.
    const Case cases[] = {
        { "AP,R,2", true, [](auto& i) { return i.AlarmMode(); }, 2 },
        { "XP,R,FFFF", true, [](auto& i) { return i.Intervals(); }, -1 },
        { "XP,R,8000", true, [](auto& i) { return i.Intervals(); }, -32768 },
        { "XP,R,000010", true, [](auto& i) { return i.Intervals(); }, 16 },
        { "SC,R,00b4", true, [](auto& i) { return i.CalLimit(); }, 180 },
        { "XB,R,0E10", true, [](auto& i) { return i.Confermation(); }, 3600 },
        { "SM,R, 2.5 ", true, [](auto& i) { return i.CalCheck(); }, 2 }, // half to even
        { "XW,R,3.5", true, [](auto& i) { return i.LogOverWrite(); }, 4 },
        { "SJ,R,1", true, [](auto& i) { return i.AutoZero(); }, 1 },
        { "SG,R,7", true, [](auto& i) { return i.DemandZero(); }, 0 },
        { "CP,R,FFFFFFFF", true, [](auto& i) { return i.FlowLevel(); }, -1 },
        { "CP,R,00000100", true, [](auto& i) { return i.FlowLevel(); }, 256 },
        { "BK,R,0005", true, [](auto& i) { return i.BumpLimit(); }, 5 },
        { "LP,R,1", true, [](auto& i) { return i.HcMode(); }, 1 },
        { "XT,R,001E", true, [](auto& i) { return i.LcdBackLight(); }, 30 },
        { "AF,R,1", true, [](auto& i) { return i.AlarmOnOff(); }, 1 },
        { "UQ,R,2", true, [](auto& i) { return i.autoBackLight(); }, 2 },
        { "AM,R,1", true, [](auto& i) { return i.StelTwaOnOff(); }, 1 },
        { "AT,R,1", true, [](auto& i) { return i.AlarmO2(); }, 1 },
        { "BJ,R,1", true, [](auto& i) { return i.DispBumpLimit(); }, 1 },
        { "BV,R,2", true, [](auto& i) { return i.BumpFunction(); }, 2 },
    };
    // The rows run in order on one instrument, so a later row for the same head overwrites the
    // earlier value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(Parse(c.text), c.result);
        EXPECT_EQ(c.value(inst), c.expected);
    }
    EXPECT_FALSE(inst.Change_AlarmMode());
    EXPECT_FALSE(inst.Change_Interval());
    EXPECT_FALSE(inst.Change_FlowLevel());

    // A field that fails its test: R refused and nothing stored, except the
    // rows that always accept.
    inst.setAlarmMode(1);
    // The setter has raised the change flag. A refused read must leave both the value and the
    // flag, or the user's pending edit would be lost.
    EXPECT_FALSE(Parse("AP,R,A"));
    EXPECT_EQ(inst.AlarmMode(), 1);
    EXPECT_TRUE(inst.Change_AlarmMode());
    // BL is one of the accepting rows: the letter does not fail the reply, and the value reads 0.
    EXPECT_TRUE(Parse("BL,R,A"));
    EXPECT_EQ(inst.BumpCheck(), 0);
    EXPECT_FALSE(Parse("XP,R,12345")); // does not fit 16 bits
    EXPECT_FALSE(Parse("XP,R,123456789"));

    // Echoes.
    inst.setDispCalLimit(5);
    // The echo of SD is compared as on or off, not as a number: a stored 5 matches 1, while a
    // stored 0 matches only 0.
    EXPECT_TRUE(Parse("SD,W,1"));
    inst.setDispCalLimit(0);
    EXPECT_FALSE(Parse("SD,W,1"));
    EXPECT_TRUE(Parse("SD,W,0"));
    inst.setConfermation(3600);
    // 0E10 is 3600 in hexadecimal, equal to the stored value; 0E11 is 3601 and fails.
    EXPECT_TRUE(Parse("XB,W,0E10"));
    EXPECT_FALSE(Parse("XB,W,0E11"));
    inst.setAutoZero(1);
    EXPECT_TRUE(Parse("SJ,W,1"));
    EXPECT_FALSE(Parse("SJ,W,0"));
    inst.setautoBackLight(3);
    EXPECT_TRUE(Parse("UQ,W,3"));
    EXPECT_FALSE(Parse("UQ,W,x"));

    // Of the values tried only 1 is taken, and it is kept as text.
    EXPECT_TRUE(Parse("UJ,R,1"));
    EXPECT_EQ(inst.SpecType(), "1");
    EXPECT_FALSE(Parse("UJ,R,2"));
    EXPECT_TRUE(Parse("UJ,W,1"));
    EXPECT_FALSE(Parse("UJ,W,0"));
}

TEST_F(LinkReplies, MultiFieldSettings)
{
    inst.setBumpThreshold(2);
    // The second field, 9, is not taken over: the threshold keeps the 2 set above and its change
    // flag stays raised, while the other three fields are stored.
    EXPECT_TRUE(Parse("BU,R,3,9,1,0"));
    EXPECT_EQ(inst.BumpTime(), 3);
    EXPECT_EQ(inst.BumpThreshold(), 2);
    EXPECT_TRUE(inst.Change_BumpThreshold());
    EXPECT_EQ(inst.BumpFailCalTime(), 1);
    EXPECT_EQ(inst.BumpFailAfter(), 0);
    EXPECT_FALSE(inst.Change_BumpTime());
    EXPECT_FALSE(Parse("BU,R,1,2,0"));
    // The fields are stored one after another, so a bad second field refuses the reply but does
    // not undo the first. A False result here does not mean that the model is unchanged.
    EXPECT_FALSE(Parse("BU,R,2,X,0,0")); // the earlier field stays stored
    EXPECT_EQ(inst.BumpTime(), 2);

    EXPECT_TRUE(Parse("WB,R,1,2,1"));
    // BhTime comes from the second of the three fields.
    EXPECT_EQ(inst.BhTime(), 2);
    EXPECT_FALSE(Parse("WB,R,1,2"));
    EXPECT_TRUE(Log().contains("<<< Format error >>>"));
    // Echoes of these writes are compared with the last request sent, not with the model, so the
    // request has to be recorded first.
    Sent("BU,W,1,2,3,4");
    EXPECT_TRUE(Parse("BU,W,1,2,3,4"));
    Sent("WB,W,1,2,1");
    EXPECT_TRUE(Parse("WB,W,1,2,1"));
}

TEST_F(LinkReplies, CommandsAnsweredByAck)
{
    for (const char* head : { "XC,W", "XY,W", "UX,W", "RO,W", "DW,W", "UD,W", "UP,W", "SZ,W" }) {
        SCOPED_TRACE(head);
        EXPECT_TRUE(Parse(QByteArray(head) + ",\x06"));
        EXPECT_FALSE(Parse(QByteArray(head) + ",\x15"));
    }
    EXPECT_TRUE(Log().contains("<<< Response error >>>"));

    // For XC,C and UX,C the parse result only says that the reply was understood. Whether the
    // clear is confirmed is in ClearConfirmed: ACK sets it, and 1A or a 0 lowers it. Callers have
    // to look at both.
    link.ClearConfirmed = true;
    EXPECT_TRUE(Parse("XC,C,\x1A"));
    EXPECT_FALSE(link.ClearConfirmed);
    EXPECT_TRUE(Parse("XC,C,\x06"));
    EXPECT_TRUE(link.ClearConfirmed);
    EXPECT_TRUE(Parse("UX,C,0"));
    EXPECT_FALSE(link.ClearConfirmed);

    // These heads are accepted whatever data follows; YW at the end of the test is not.
    for (const char* text : { "UG,R,x", "BP,R,x", "YA,R,x", "YV,R,x" })
        EXPECT_TRUE(Parse(text)) << text;
    // Writes whose reply is their echo or an ACK: a NAK, another value, or
    // a reply to no such write fails them.
    for (const char* head : { "XS,W", "XZ,W", "BU,W", "WB,W", "UG,W", "BP,W", "GJ,W", "S2,W", "LS,W" }) {
        SCOPED_TRACE(head);
        const QByteArray write = QByteArray(head) + ",0005,NIGHT      ";
        Sent(write);
        EXPECT_TRUE(Parse(write)) << "the echo";
        EXPECT_TRUE(Parse(QByteArray(head) + ",0005,NIGHT")) << "the echo without the padding";
        EXPECT_TRUE(Parse(QByteArray(head) + ",\x06")) << "ACK";
        EXPECT_FALSE(Parse(QByteArray(head) + ",\x15")) << "NAK";
        EXPECT_FALSE(Parse(QByteArray(head) + ",0005,DAY")) << "another value";
        EXPECT_FALSE(Parse(QByteArray(head) + ",0005")) << "a field missing";
        // A newer request replaces the remembered write, so the very echo that was right a moment
        // ago is now refused.
        Sent("AP,R,");
        EXPECT_FALSE(Parse(write)) << "no such write sent";
    }
    EXPECT_FALSE(Parse("YW,R,x"));
}

TEST_F(LinkReplies, NoInstrumentBound)
{
    link.setInstrument(nullptr);
    // A setting has nowhere to be stored without an instrument and is refused. The reply to XC,C
    // only touches the link itself and still works.
    EXPECT_FALSE(Parse("AP,R,2"));
    EXPECT_TRUE(Parse("XC,C,\x06"));
    EXPECT_TRUE(Parse("A1,R," + Fields5(" 25.0"))); // true from the start
    EXPECT_TRUE(Parse("DN,R,1,2,3,4,5") == false);
}

TEST_F(LinkReplies, GasReplies)
{
    // The name with its padding takes 11 characters, then come 5 for 100.0, 2 blanks, 3 for 1.0
    // and 4 for the unit, 25 in all. A field of 25 asterisks is accepted in place of a gas.
    const QByteArray gas = "CH4        100.0  1.0%LEL";
    const QByteArray none(25, '*');
    EXPECT_TRUE(Parse("GJ,R," + Fields5(gas, none)));
    EXPECT_EQ(inst.GasName(0), "CH4");
    EXPECT_FLOAT_EQ(inst.GasFullScale(0), 100.0f);
    EXPECT_EQ(inst.GasUnit(0), "%LEL");
    EXPECT_FALSE(inst.Change_GasEnable(0));

    // An empty instrument shows that one record of the wrong length keeps even the good record of
    // channel 0 from being stored.
    clsInstrument fresh;
    link.setInstrument(&fresh);
    const QString before = Log();
    EXPECT_FALSE(Parse("GJ,R," + Fields5(gas, none.left(24))));
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(fresh.GasName(0), "");
    EXPECT_FALSE(Parse("GJ,R," + gas));
    EXPECT_TRUE(Log().contains("<<< Format error >>>"));
    // Numbers that do not convert fail the reply, so it is asked again.
    for (const QByteArray& bad : { QByteArray("CH4        1x0.0  1.0%LEL"), QByteArray("CH4        100.0  A.0%LEL") })
        EXPECT_FALSE(Parse("GJ,R," + Fields5(bad, none))) << bad.constData();
    // link outlives the local instrument, so it must be bound to inst again before this test ends.
    link.setInstrument(&inst);

    EXPECT_TRUE(Parse("A1,R," + Fields5(" 25.0")));
    EXPECT_FLOAT_EQ(inst.Warning(0), 25.0f);
    EXPECT_FALSE(inst.Change_Warn(0));
    EXPECT_TRUE(Parse("A2,R," + Fields5("*****")));
    // Asterisks mean that there is no value, which the model holds as -101.
    EXPECT_FLOAT_EQ(inst.Alarm(0), -101.0f);
    inst.setWarning(0, 7);
    // Only four fields arrive. The 7 set above must survive, so nothing may be stored before the
    // count has been checked.
    EXPECT_FALSE(Parse("A1,R, 25.0,*****,*****,*****"));
    EXPECT_FLOAT_EQ(inst.Warning(0), 7.0f);
    EXPECT_FALSE(Parse("SA,R," + Fields5("abc")));
    EXPECT_TRUE(Parse("SA,R," + Fields5(" 50.0")));
    EXPECT_FLOAT_EQ(inst.AutoCalib(0), 50.0f);
    EXPECT_TRUE(Parse("AS,R," + Fields5("  5.0")));
    EXPECT_FLOAT_EQ(inst.Stel(0), 5.0f);
    EXPECT_TRUE(Parse("AW,R," + Fields5("  6.0")));
    EXPECT_FLOAT_EQ(inst.Twa(0), 6.0f);

    EXPECT_TRUE(Parse("SA,W," + Fields5("*****")));
    EXPECT_TRUE(Parse("A1,W," + Fields5(" 99.0"))); // not compared
    // The echoed limits are not compared with the model, but their form still counts: a field that
    // is no number, or too few fields, fails the write.
    EXPECT_FALSE(Parse("A2,W," + Fields5("x")));
    EXPECT_FALSE(Parse("AW,W,1,2"));
}

TEST_F(LinkReplies, CalibrationReplies)
{
    // A filler value shows that the reply with 1A clears the result and does not merely leave it
    // empty.
    link.ZeroResult = "xxxxx";
    EXPECT_TRUE(Parse("SZ,C,\x1A"));
    EXPECT_EQ(link.ZeroResult, "");
    EXPECT_TRUE(Parse("SZ,C, 00100 "));
    EXPECT_EQ(link.ZeroResult, "00100");
    // A bare ACK is no zero result and is refused, whereas S1,W below accepts it and clears
    // SpanResult.
    EXPECT_FALSE(Parse("SZ,C,\x06"));
    EXPECT_TRUE(Log().contains("<<< Response error >>>"));

    EXPECT_TRUE(Parse("S1,W,00100"));
    EXPECT_EQ(link.SpanResult, "00100");
    EXPECT_TRUE(Parse("S1,W,\x06"));
    EXPECT_EQ(link.SpanResult, "");
    // S1 and S2 share SpanResult, so the later reply overwrites the earlier one.
    EXPECT_TRUE(Parse("S2,C,01000"));
    EXPECT_EQ(link.SpanResult, "01000");

    EXPECT_TRUE(Parse("SZ,R,1,2,3,4"));
    EXPECT_FALSE(Parse("S1,R,1,2,3"));
}

TEST_F(LinkReplies, LatestCalibrationAndBumpRecords)
{
    const QByteArray other(22, '-');
    // A record has 22 characters: 12 for date and time, 5 for the value before and 5 for the value
    // after. 240315093000, 0.000 and 25.01 give 15 March 2024, 09:30, with 0 and 25.01.
    EXPECT_TRUE(Parse("SO,R,2403150930000.00025.01," + other + ',' + other + ',' + other + ',' + other));
    double expected = 0;
    ASSERT_TRUE(DateSerialOle(2024, 3, 15, 9, 30, 0, expected));
    EXPECT_NEAR(inst.CalibDate(0), expected, 1e-9);
    EXPECT_FLOAT_EQ(inst.CalibBefore(0), 0.0f);
    EXPECT_FLOAT_EQ(inst.CalibAfter(0), 25.01f);
    EXPECT_TRUE(Parse("SO,R,240315093000-----25.01," + other + ',' + other + ',' + other + ',' + other));
    // Dashes in place of the value before are stored as -101, not as 0, so a missing value can be
    // told from a real zero.
    EXPECT_FLOAT_EQ(inst.CalibBefore(0), -101.0f);
    // Months and days beyond their range roll over; a time part that is not a
    // number leaves the date alone.
    EXPECT_TRUE(Parse("SO,R,241301xx00000.00025.01," + other + ',' + other + ',' + other + ',' + other));
    // Month 13 of 2024 becomes January 2025, and the unreadable hour leaves the date without a
    // time.
    EXPECT_NEAR(inst.CalibDate(0), DateToOle(QDate(2025, 1, 1)), 1e-9);
    EXPECT_FALSE(Parse("SO,R,2403150930000.00025.01"));

    const QByteArray rec = "240316100000 0.0050.00";
    const QByteArray fail = "240316100000FAIL 50.00";
    EXPECT_TRUE(Parse("BO,R," + rec + ',' + rec + ',' + rec + ',' + fail + ',' + rec));
    for (int ch = 0; ch < 5; ++ch)
        EXPECT_FLOAT_EQ(inst.BumpConcentration(ch), 50.0f);
    // FAIL takes the place of the result and is stored as -101; the concentration in the same
    // record is still stored, as the loop above shows.
    EXPECT_FLOAT_EQ(inst.BumpResult(3), -101.0f);

    // A fresh instrument makes a skipped channel visible as 0.
    clsInstrument fresh;
    link.setInstrument(&fresh);
    const QByteArray rec2 = "240317100000 1.0040.00";
    // The last record is one character short of 22: the reply fails and channel 4 stays empty, yet
    // the records before it are already stored.
    EXPECT_FALSE(Parse("BO,R," + rec2 + ',' + rec2 + ',' + rec2 + ',' + rec2 + ',' + rec2.left(21)));
    EXPECT_FLOAT_EQ(fresh.BumpConcentration(3), 40.0f);
    EXPECT_FLOAT_EQ(fresh.BumpConcentration(4), 0.0f);
    link.setInstrument(&inst);
    // The same short record in first place is only skipped. Channel 0 keeps its 50, channel 1
    // takes the new 40, and the reply counts as good.
    EXPECT_TRUE(Parse("BO,R," + rec2.left(21) + ',' + rec2 + ',' + rec2 + ',' + rec2 + ',' + rec2));
    EXPECT_FLOAT_EQ(inst.BumpConcentration(0), 50.0f);
    EXPECT_FLOAT_EQ(inst.BumpConcentration(1), 40.0f);
}

TEST_F(LinkReplies, ReadingsAndAnalogValues)
{
    // Channel 1 gets a limit value because its reading below is the letter A, for which the signal
    // carries this limit instead of a number.
    inst.setLimitValue(1, 9.5f);
    QList<float> got;
    QObject::connect(&link, &uclZdif::Densty, [&](float a, float b, float c, float d, float e) {
        got = { a, b, c, d, e };
    });
    EXPECT_TRUE(Parse("DN,R,1.5,A,3,4,5"));
    EXPECT_EQ(got, (QList<float> { 1.5f, 9.5f, 3, 4, 5 }));

    // Eight signed 16-bit values are followed by the bits of a 32-bit float: 3FC00000 has exponent
    // 0 and fraction one half, which is 1.5. The x in the fourth place reads as 0 without failing
    // the reply, unlike the hexadecimal fields below that have the wrong size.
    EXPECT_TRUE(Parse("HA,R,0100,FFFF,0003,x,0005,0006,0007,0008,3FC00000"));
    EXPECT_EQ(inst.AnalogValue(0), 256);
    EXPECT_EQ(inst.AnalogValue(1), -1);
    EXPECT_EQ(inst.AnalogValue(3), 0);
    EXPECT_FLOAT_EQ(inst.AdrealValue(), 1.5f);
    EXPECT_TRUE(Parse("HA,R,0100"));
    // A hex field that does not convert ends the parse False.
    EXPECT_FALSE(Parse("HA,R,12345,0002"));
    EXPECT_FALSE(Parse("HA,R,0100,0200,0300,0400,0500,0600,0700,0800,3FC0"));
}

TEST_F(LinkReplies, SensorReplies)
{
    // One digit per channel, without commas between them.
    EXPECT_TRUE(Parse("UZ,R,1010"));
    EXPECT_EQ(inst.Zero(0), 1);
    EXPECT_EQ(inst.Zero(1), 0);
    EXPECT_FALSE(inst.Change_Zero(0));
    // The x refuses the reply, but the digit after it is still stored, so again a refusal does not
    // mean an unchanged model.
    EXPECT_FALSE(Parse("AO,R,1x01"));
    EXPECT_EQ(inst.OverScale(3), 1);
    EXPECT_FALSE(Parse("UZ,R,10"));
    // The echo is judged by its length alone: 1234 passes although the stored digits are 1 and 0.
    EXPECT_TRUE(Parse("UZ,W,1234"));
    EXPECT_FALSE(Parse("UZ,W,123"));

    EXPECT_TRUE(Parse("LS,R,0,CO,500.0,0.5,ppm,0000012C,3F800000"));
    EXPECT_EQ(inst.LS_Name(0), "CO");
    EXPECT_FLOAT_EQ(inst.LS_FullScale(0), 500.0f);
    // The number of decimals is taken from how the fourth field is written: 0.5 gives 1, and 0.10
    // below gives 2. The next field but one is a hexadecimal integer, 0000012C being 300, and the
    // last holds float bits, 3F800000 being 1.
    EXPECT_EQ(inst.LS_Point(0), 1);
    EXPECT_EQ(inst.LS_elem_vol(0), 300);
    EXPECT_FLOAT_EQ(inst.LS_Ratio(0), 1.0f);
    EXPECT_FALSE(inst.Change_LSData(0));
    EXPECT_FALSE(Parse("LS,R,0,CO,x,0.5,ppm,0000012C,3F800000"));

    EXPECT_TRUE(Parse("LI,R,00C8,H2S,100.0,0.10,ppm,0064,3F800000"));
    // The list index is hexadecimal, so 00C8 is entry 200.
    EXPECT_EQ(inst.LI_Name(200), "H2S");
    EXPECT_EQ(inst.LI_Point(200), 2);
    EXPECT_TRUE(Parse("LI,R,00C9,X,1,1,u,1,3F800000")); // no such entry: still True
}

TEST_F(LinkReplies, MemoryDataCollectsLines)
{
    QStringList messages;
    QObject::connect(&link, &uclZdif::DumpMessage, [&](const QString& m) { messages << m; });
    // 128 bytes make 256 hexadecimal digits, which the parser splits into eight lines of 16 bytes.
    // Block 3 starts at (3 - 1) * 128 = 256.
    const QByteArray hex256 = QByteArray(128, char(0x41)).toHex().toUpper();
    EXPECT_TRUE(Parse("EF,R,0,3,0," + hex256, LinkChar::ETB));
    EXPECT_EQ(link.DumpLineCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(link.DumpAddresses[i], 256 + 16 * i);
    EXPECT_TRUE(Parse("EF,R,0,4,0," + hex256));
    // Block 4 brings the collected lines to 16, that is 256 bytes. The full group is reported as
    // one address range and the count starts again at 0. The short EOT reply further down keeps
    // its lines, so it is the full group and not the trailer that empties the buffer.
    EXPECT_EQ(link.DumpLineCount, 0);
    EXPECT_EQ(messages, QStringList { "Get Dump 000100-0001FF" });

    EXPECT_TRUE(Parse("EF,R,0,1,0," + QByteArray(40, '1')));
    // 40 digits fill one line of 32 and leave 8 for the second, which is padded with F up to full
    // length.
    EXPECT_EQ(link.DumpLineCount, 2);
    EXPECT_EQ(link.DumpLines[1], QString(8, '1') + QString(24, 'F'));
    EXPECT_TRUE(Parse("EF,R,0,x,0,1234"));
    EXPECT_TRUE(Parse("ES,R,0,1,0"));
    // Neither the unreadable block number nor the reply without data has added a line, although
    // both were accepted.
    EXPECT_EQ(link.DumpLineCount, 2);
}

TEST(LinkDumpLines, Format)
{
    // The 32 digits become pairs with a wider gap after the eighth, followed by the same bytes as
    // text. The check below covers the edges of the printable range: 1F and 7F become dots, while
    // 20 and 7E are shown as they are.
    EXPECT_EQ(uclZdif::FormatDumpLine("4142434445464748494A4B4C4D4E4F50"),
        "41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP");
    EXPECT_EQ(uclZdif::FormatDumpLine("001F7F80207E000000000000000000zz").right(16), QString("...." " ~" "..........")); // unreadable pairs never guessed
}

} // namespace

namespace {

// Instrument replies are outside input: frames of any head with random data
// (correct checksum) are judged without harm, and the caller's copy never
// keeps a carriage return.
TEST_F(LinkReplies, RandomDataIsJudgedSafely)
{
    const char* heads[] = { "VP,R", "IN,R", "IN,W", "XZ,R", "XS,R", "VS,R", "HC,R", "HC,W", "RC,R", "AP,R", "XP,W",
        "SD,W", "CP,R", "UJ,R", "BU,R", "WB,R", "XC,W", "XC,C", "GJ,R", "A1,R", "SA,W", "SZ,C", "S1,W", "SZ,R",
        "SO,R", "BO,R", "DN,R", "HA,R", "UZ,R", "AO,R", "LS,R", "LI,R", "EF,R", "ES,R" };
    // The comma appears several times so that random texts often split into fields; carriage
    // returns, control characters and bytes above 7F are mixed in.
    const char alphabet[] = "0123456789ABCDEFabcdef,,,,\r -.*FAIL\x06\x1A\x80\xFF";
    // A fixed seed gives the same frames on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so higher ones are used.
        // The result lies between 0 and 32767.
        return (seed >> 16) & 0x7FFF;
    };
    for (int n = 0; n < 3000; ++n) {
        QByteArray text = heads[next() % std::size(heads)];
        text += ',';
        // Lengths run from 0 to 299. Length 0 gives a frame of 14 characters, so the refusal of
        // short frames is covered too.
        const int len = next() % 300;
        for (int i = 0; i < len; ++i)
            text += alphabet[next() % (sizeof alphabet - 1)];
        QByteArray frame = uclZdif::BuildFrame(text, next() % 2 ? LinkChar::EOT : LinkChar::ETB);
        // The result is ignored on purpose, as either answer is acceptable for random data. One
        // link takes all the frames, so dump lines left by one reply are still there for the next.
        LinkParserAccess::Parse(link, frame);
        ASSERT_FALSE(frame.contains('\r'));
        ASSERT_GE(link.DumpLineCount, 0);
        // A sixteenth line completes the group and resets the count, so 15 is the most that can
        // remain between two replies.
        ASSERT_LE(link.DumpLineCount, 15);
    }
}

} // namespace
