// The serial log: line format and frame rendering, byte for byte.
#include "Globals.h"
#include "Language.h"
#include "ResText.h"
#include "SerialLog.h"
#include "TestUtil.h"
#include "uclZdif.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

// Each test gets a temporary folder of its own and points the global StartDir at it, so the log
// functions, which take no path, write there. Log() reads through dir and not through StartDir, so
// a test that moves StartDir still reads the log of the first folder.
class LinkSerialLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartDir = dir.path();
    }
    void TearDown() override { StartDir.clear(); }
    // The log with each "hh:nn:ss " time replaced by "T ".
    QByteArray Log() const
    {
        QString s = QString::fromUtf8(ReadAll(dir.filePath("SerialLog.log")));
        // The group keeps the line start, which \1 puts back: "12:34:56 W : " becomes "T W : ". A
        // line written without a time stays as it is, so the two kinds of line can be told apart.
        s.replace(QRegularExpression("(^|\\n)\\d\\d:\\d\\d:\\d\\d "), "\\1T ");
        return s.toUtf8();
    }
    QTemporaryDir dir;
};

TEST_F(LinkSerialLog, FrameRendering)
{
    // The bytes from STX to ETX add up to 0x205, and FB is what brings the low byte 05 to 0x100.
    EXPECT_EQ(FormatFrameForLog(uclZdif::BuildFrame(QByteArray("RC,R,"), LinkChar::EOT)),
        "[STX]0001RC,R,[ETX]FB[EOT]");
    const QByteArray controls("\x01\x05\x06\x09\x0C\x15\x17\x1A\x1B\x1F\r\n ~", 14);
    EXPECT_EQ(FormatFrameForLog(controls), "[01][ENQ][ACK][09][0C][NAK][ETB][SUB][ESC][1F]\r\n ~");
    // The length is given because a zero byte would end the literal and leave an empty array.
    EXPECT_EQ(FormatFrameForLog(QByteArray("\x00", 1)), "[00]");
}

TEST_F(LinkSerialLog, InstrumentTextBetweenControlsIsDecodedWhole)
{
    // Double-byte characters and code-page letters are decoded as runs; the
    // control characters around them are shown as names.
    const struct {
        Language page;
        QString text;
    } cases[] = {
        { Language::Japanese, QStringLiteral(u"\u30ac\u30b9\u691c\u77e5\u5668 ID") },
        { Language::English, QStringLiteral(u"Gas \u00e9t\u00e9 \u00b5A") },
    };
    for (const auto& c : cases) {
        SetInstrumentCodePage(c.page);
        const QByteArray text = AnsiEncode(c.text, c.page);
        // The literals are split because a hex escape takes in the hex digits that follow it:
        // "\x020001" would be one escape.
        const QByteArray frame = "\x02" "0001IN,R," + text + "\r" + text + "\x03" "00\x01\x04";
        EXPECT_EQ(FormatFrameForLog(frame), "[STX]0001IN,R," + c.text + "\r" + c.text + "[ETX]00[01][EOT]");
    }
    // The page is a global setting. The loop checks with EXPECT, so a mismatch still reaches this
    // reset and later tests do not inherit the page.
    SetInstrumentCodePage(std::nullopt);
}

TEST_F(LinkSerialLog, HeldLogFollowsTheStartFolderAndKeepsTextAsUtf8)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    {
        // The block ends the hold before the files are read. Coming back to the first folder must
        // append: "third" follows "first" there, and without a time, as WriteLogLine adds none.
        SerialLogHold hold;
        WriteTimedLogLine(QStringLiteral(u"first \u30ac\u30b9"));
        StartDir = other.path();
        WriteTimedLogLine("second");
        StartDir = dir.path();
        WriteLogLine("third");
    }
    EXPECT_EQ(Log(), QStringLiteral(u"T first \u30ac\u30b9\r\nthird\r\n").toUtf8());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d second\r\n$")
                    .match(QString::fromUtf8(ReadAll(QDir(other.path()).filePath("SerialLog.log"))))
                    .hasMatch());
}

TEST_F(LinkSerialLog, FileInTheStartFolderWithOrWithoutSeparator)
{
    const QString expected = dir.filePath("SerialLog.log");
    EXPECT_EQ(SerialLogPath(), expected);
    StartDir = dir.path() + "/";
    EXPECT_EQ(SerialLogPath(), expected);
    // A backslash is an ordinary file name character on a POSIX system, so SerialLogPath has to
    // recognise it as a separator itself.
    StartDir = dir.path() + "\\";
    EXPECT_EQ(SerialLogPath(), expected);
}

TEST_F(LinkSerialLog, LinesWrittenByTheLink)
{
    uclZdif link;
    link.setTimerEnabled(false);
    link.DataSend(uclZdif::BuildFrame(QByteArray("RC,R,"), LinkChar::EOT), true);
    link.AddLog("= User Cancel =");
    WriteTimedLogLine(LoadResText(5514));
    EXPECT_EQ(Log(),
        "T W : [STX]0001RC,R,[ETX]FB[EOT]\r\n"
        "T = User Cancel =\r\n"
        "T ---StartUp Connect Sequence Finished---\r\n\r\n");
    // Log() would also replace a time such as 99:99:99, so the ranges of hour, minute and second
    // are checked on the raw file.
    const QByteArray raw = ReadAll(dir.filePath("SerialLog.log"));
    EXPECT_TRUE(QRegularExpression("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d W : ").match(QString::fromUtf8(raw)).hasMatch());
}

TEST_F(LinkSerialLog, ReceivedFrameWithCarriageReturnContinuesOnTheNextLine)
{
    WriteTimedLogLine(LoadResText(5549, { FormatFrameForLog(QByteArray("\x02" "0001XS,R,007F\rLAST\x03" "00\x04")) }));
    EXPECT_EQ(Log(), "T R : [STX]0001XS,R,007F\rLAST[ETX]00[EOT]\r\n");
}

TEST_F(LinkSerialLog, UnwritableFolderLosesTheLineQuietly)
{
    StartDir = dir.filePath("missing/folder");
    WriteTimedLogLine("lost");
    EXPECT_FALSE(QFile::exists(SerialLogPath()));
}

// What a copied start folder may hold where the log goes: never waited on
// (the link would hang for good), never written through to a file elsewhere;
// the lines are lost quietly, as in a folder that cannot be written.
TEST_F(LinkSerialLog, LogPathThatIsNoFileOfItsOwnIsNeitherWaitedOnNorWrittenThrough)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath("elsewhere.txt");
    const QString path = SerialLogPath();
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        { "FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); } },
        { "link to a file outside", [&] {
              ASSERT_TRUE(WriteAll(target, "theirs\n"));
              ASSERT_TRUE(QFile::link(target, path));
          } },
        { "link to a FIFO outside", [&] {
              ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
              ASSERT_TRUE(QFile::link(target, path));
          } },
    };
    for (const auto& c : cases) {
        for (const bool held : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ""));
            // mkfifo and link fail on a name that exists. Removing a link leaves its target, so
            // the target is removed separately.
            QFile::remove(path);
            QFile::remove(target);
            c.make();
            {
                HangGuard guard(20, QStringLiteral("writing the serial log over: ") + c.name);
                // Declared after the guard, the hold is destroyed before it, so closing the log is
                // watched for a hang as well.
                std::optional<SerialLogHold> hold;
                if (held)
                    hold.emplace();
                WriteTimedLogLine("lost");
                WriteLogLine("lost too");
            }
            // Reading a FIFO could block the test itself, so the content is compared just where
            // the target is a regular file.
            if (QFileInfo(target).isFile())
                EXPECT_EQ(ReadAll(target), "theirs\n");
            // The writer must not replace a link with a log file of its own. The expectation is
            // read from the case's name, so the names of link cases have to begin with "link".
            EXPECT_EQ(QFileInfo(path).isSymLink(), std::string(c.name).starts_with("link"));
        }
    }
}

} // namespace
