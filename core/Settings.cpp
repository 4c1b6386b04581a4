/*
 * Carries the program's settings between ZD4400.ini and memory: plain globals, the default
 * instrument, the gas table and the registered window, or a plain holder when there is none.
 * Reading splits each line into a key and tab-separated values, and ApplyLine puts them in place;
 * StopReading ends the reading at a value that cannot be used, while values already applied stay.
 * A file not read whole is renamed aside with a notice for the user, and if that fails a flag
 * makes WriteSettingsFile refuse until another read clears it. Writing rebuilds the whole text
 * from memory, so reading has to come first. The password is kept as a salted hash, and older
 * scrambled forms are converted on reading.
 */
#include "Settings.h"

#include "DateFormat.h"
#include "GasTable.h"
#include "Globals.h"
#include "Language.h"
#include "Numeric.h"
#include "OleDate.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SafeSave.h"
#include "SmallRoutines.h"
#include "clsInstrument.h"
#include "clsToken.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

// Holds the count as read; the writer stores one more but leaves this variable alone, so several
// writes in one run still count as one start.
int32_t ExecuteCount = 0;
bool SerialLogEnabled = false;
QString FactoryRecordSuffix;
int16_t IrCommPort = 0;
// A zero here is written to the file as 3, so it comes back as 3 at the next reading. LinkRetry is
// treated the same way.
int16_t LinkTimeout = 0;
int16_t ClearDelay = 0;
int16_t LinkRetry = 0;
bool AutoLoad = false;
bool AutoRemove = false;
FontSetting SettingsFont;
// Two lines of the file set this colour, Graph Color and Gas Inst; the later one in the file wins.
// The writer puts the same value into both.
std::array<int32_t, 1> GasColors {};
std::array<float, 1> CalibRange {};
// Flags here are -1 for locked and 0 for not; the writer tests for non-zero.
std::array<int16_t, 2> GasLocked {};
std::array<float, 1> FactAutoCal {};
int16_t CalUnitOnWait = 0;
int16_t CalSpanOnWait = 0;
int16_t CalSpanOffWait = 0;
std::array<float, 2> PrintLineWidths {};
bool CompletelyView = false;
int16_t TrendSearchBefore = 0;
int16_t TrendSearchAfter = 0;
bool CompletelyRead = false;
// Either empty or the text "tag$iterations$salt$key" that HashSettingsPassword makes. Plain text
// put here directly is hashed by the next WriteSettingsFile.
QString SettingsPassword;
int16_t LimitDays = 0;

namespace {

// Settings files are a few kilobytes; one far longer is not ours to read.
constexpr qint64 kMaxSettingsBytes = 256 * 1024;
// No value of ours is longer than a path the system takes.
constexpr qsizetype kMaxValueChars = 4096;
// A line of the file was refused (its values not taken), so the file was not
// read whole; and what the user is told about it.
bool g_lineRefused = false;
// Texts are appended, since one reading can refuse a data location and then also set the file
// aside; TakeSettingsReadNotice empties it.
QString g_settingsNotice;
// The file that could not be read could not be set aside either: it stays,
// and no write replaces it.
bool g_keptInPlace = false;

// ---- the window seam --------------------------------------------------------

StoredSettingsWindow& PlainHolder()
{
    // Made at the first call and kept until the program ends, so values read while no window is
    // registered are still there for the writer.
    static StoredSettingsWindow holder;
    return holder;
}

// Not owned. Null means that PlainHolder stands in.
ISettingsWindow* g_window = nullptr;

// ---- value texts --------------------------------------------------------------

// Ends the reading at the line being applied (never leaves this file).
struct StopReading { };

// Reads with the user's locale, so "1,5" is 1.5 where the comma is the decimal separator. Empty
// text, text that is no number, and infinities or NaN all give no value, which lets callers tell
// "nothing usable" from a real 0.
std::optional<double> Numeric(const QString& token)
{
    const QString t = token.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double NumberOr(const QString& token, double def)
{
    return Numeric(token).value_or(def);
}

// Two kinds of bad input part here: text that is no number quietly gives def, while a number that
// ToInt16 refuses ends the reading of the whole file.
int16_t ReadI16(const QString& token, double def)
{
    const auto v = ToInt16(NumberOr(token, def));
    if (!v)
        throw StopReading {};
    return *v;
}

int32_t ReadI32(const QString& token, double def)
{
    const auto v = ToInt32(NumberOr(token, def));
    if (!v)
        throw StopReading {};
    return *v;
}

// Converting a double beyond the range of float is undefined in C++, so the size is checked first:
// 1e39 ends the reading, 1e38 goes through.
float ToSingle(double v)
{
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        throw StopReading {};
    return float(v);
}

float ReadF32(const QString& token, double def)
{
    return ToSingle(NumberOr(token, def));
}

// Letter case does not matter, but any text other than trueWord, an empty one included, counts as
// false; no token makes this function stop the reading.
bool ReadBool(const QString& token, const char* trueWord = "TRUE")
{
    return token.toUpper() == QLatin1String(trueWord);
}

// A point of -1 in the file means "none": the value code -101.
float ReadPoint(const QString& token)
{
    // -1 is exact in a float, so the plain comparison is enough. The code -101 is written back as
    // -101 and passes through here unchanged, so it survives repeated reads and writes.
    const float v = ReadF32(token, 0);
    return v == -1.0f ? -101.0f : v;
}

QString IntText(qint64 v)
{
    return QString::number(v);
}

// Shortest text of a single with the user's decimal separator.
QString RealText(float v)
{
    // to_chars without a precision gives the fewest digits that read back as the same float: 0.1f
    // becomes "0.1", not "0.10000000149". It adds no terminating zero, so the length comes from
    // r.ptr.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const QString plain = QString::fromLatin1(buf, int(r.ptr - buf));
    const QLocale loc;
    QString out;
    // to_chars ignores the locale but Numeric reads with it, so the point and the minus sign are
    // exchanged for the locale's own: -2.5 becomes "-2,5" where the comma is the separator.
    for (const QChar c : plain) {
        if (c == QLatin1Char('.'))
            out += loc.decimalPoint();
        else if (c == QLatin1Char('-'))
            out += loc.negativeSign();
        else
            out += c;
    }
    return out;
}

// Font size: fixed point with at most four decimals.
QString SizeText(float v)
{
    // With four fixed decimals 8.25 gives "8.2500" and is cut to "8.25"; 9 gives "9.0000", loses
    // its zeros and then the bare separator, and ends as "9".
    const double r = std::round(double(v) * 10000.0) / 10000.0;
    QString s = QLocale().toString(r, 'f', 4);
    const QString dp = QLocale().decimalPoint();
    if (s.contains(dp)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(dp))
            s.chop(dp.size());
    }
    return s;
}

QString BoolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

QString UpperBoolText(bool v)
{
    return v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The single quote is the string mark that both tokenizers in this code are given, so a tab inside
// a name or unit is not taken as the end of the value.
QString Quoted(const QString& s)
{
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// KeyLine("Retry", { "3" }) gives Retry, a tab and 3. The tab has to stay the same as the
// delimiter set in ReadSettingsFile and RewritePasswordLines.
QString KeyLine(const QString& key, const QStringList& values)
{
    QString line = key;
    for (const QString& v : values)
        line += QLatin1Char('\t') + v;
    return line;
}

// ---- the password ---------------------------------------------------------------

const QString kHashTag = QStringLiteral("PBKDF2-SHA256");
// Used for new hashes only. A stored hash carries its own count, so changing this number leaves
// existing passwords valid.
constexpr int kHashIterations = 100000;
// Has to stay a multiple of 4, because the salt is filled in 32-bit words.
constexpr int kSaltBytes = 16;
// Equal to the length of one SHA-256 result. A larger value would need further blocks, which
// Pbkdf2Sha256 does not make.
constexpr int kKeyBytes = 32;
constexpr int kScrambleBase = 'A';

// PBKDF2-HMAC-SHA256 (RFC 8018), one block: the key is 32 bytes.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    // The password is the HMAC key. The first round signs the salt and the block number, each
    // later round signs the result before it, and the XOR of all rounds is the key: with three
    // iterations, u1 ^ u2 ^ u3.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // Block number 1 as four big-endian bytes. The length is given because the text starts with a
    // zero byte, at which a QByteArray made without it would end.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    // t shares its bytes with u until data() detaches it, so the XOR below does not change u, the
    // input of the next round.
    QByteArray t = u;
    // Raw bytes in the loop: an element access through QByteArray checks for
    // sharing on every byte, which unoptimised builds pay 3.2 million times.
    char* const out = t.data();
    const qsizetype n = t.size();
    // Starts at 1 because the first round is already in t; a count of 1 skips the loop.
    for (int i = 1; i < iterations; ++i) {
        // Clears the message but keeps the key, so the password need not be set again in each
        // round.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        const char* const in = u.constData();
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(out[k] ^ in[k]);
    }
    return t.left(kKeyBytes);
}

// The parts of a stored password text once ParseHash has checked them; salt and key are raw bytes
// here, no longer Base64.
struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<ParsedHash> ParseHash(const QString& text)
{
    // The four parts are tag, iterations, salt and key. "$" does not occur in Base64, so the split
    // cannot fall inside the salt or the key.
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0).compare(kHashTag, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    bool ok = false;
    ParsedHash h;
    h.iterations = parts.at(1).toInt(&ok);
    // The count comes from the file and sets how long each password check takes, so it is bounded:
    // at most 100 times our own 100000.
    if (!ok || h.iterations < 1 || h.iterations > 10000000)
        return std::nullopt;
    const auto salt
        = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key
        = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt may have any length but zero, while the key must be exactly 32 bytes, the length
    // that Pbkdf2Sha256 gives for the comparison.
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return std::nullopt;
    h.salt = salt.decoded;
    h.key = key.decoded;
    return h;
}

// Upper case makes passwords match whatever their letter case. Stored hashes were made from these
// bytes, so a change here would make existing passwords fail.
QByteArray PasswordBytes(const QString& plain)
{
    return plain.toUpper().toUtf8();
}

// Differences are gathered over the full length instead of returning at the first one, so the time
// taken does not show how many leading bytes agree.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The password token of the file: a hash as it stands, or the old scrambled
// form, taken once and hashed. Sets converted when the file needs rewriting.
void ReadPassword(const QString& token, bool& converted)
{
    // A token with our tag has to parse. A damaged one ends the reading, so it is not unscrambled
    // as if it were the old form.
    if (token.startsWith(kHashTag + QLatin1Char('$'), Qt::CaseInsensitive)) {
        if (!ParseHash(token))
            throw StopReading {};
        SettingsPassword = token;
        return;
    }
    // The old form was scrambled twice, so it is undone twice: "EEHE" gives "CE", and "CE" gives
    // "A".
    QString once, plain;
    if (!UnscrambleText(token, once) || !UnscrambleText(once, plain))
        throw StopReading {};
    SettingsPassword = HashSettingsPassword(plain);
    converted = true;
}

// Rewrites the password lines of the file in the hashed form, keeping every
// other line as it stands.
void RewritePasswordLines(const QString& path)
{
    // Reads the file afresh, as ReadSettingsFile keeps no raw text for this. If it cannot be read
    // now, the hashed password still stands in memory and the file keeps its old form.
    QByteArray bytes;
    if (!ReadRegularFile(path, kMaxSettingsBytes, bytes))
        return;
    const QString text = DecodeTextFile(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    clsToken tok;
    tok.AddComments(QStringLiteral(";"));
    tok.AddDelimiters(QStringLiteral("\t"));
    tok.AddStrings(QStringLiteral("'"));
    for (QString& line : lines) {
        // The carriage return is taken off before the line is split, so that it does not become
        // part of the last value, and is put back below so the line ending stays as it was.
        const bool cr = line.endsWith(QLatin1Char('\r'));
        const QString body = cr ? line.left(line.size() - 1) : line;
        // Comments, blank lines and other keys are passed over and go back with their text
        // unchanged.
        if (!tok.setSource(body) || tok.TokenCount() < 2
            || tok.Tokens(0).toUpper() != QLatin1String("ZD-4400"))
            continue;
        // Each password line gets the hash now in SettingsPassword, so after this no line still
        // holds the scrambled form.
        line = KeyLine(QStringLiteral("ZD-4400"), { SettingsPassword })
            + (cr ? QStringLiteral("\r") : QString());
    }
    // A failed write keeps the file as it was: the next reading converts again.
    ReplaceFileAside(path, lines.join(QLatin1Char('\n')).toUtf8());
}

// ---- reading ---------------------------------------------------------------------

void ApplyGasInst(clsToken& t)
{
    // A line without a gas number is passed over without being counted as refused, so it does not
    // cause the file to be set aside.
    if (!Numeric(t.Tokens(1)))
        return;
    clsInstrument& inst = DefaultInstrument();
    // Gases count from 1 in the file and from 0 in memory: "1" gives i = 0.
    const int i = ReadI16(t.Tokens(1), 0) - 1;
    inst.setGasName(i, t.Tokens(2));
    inst.setGasEnabled(i, ReadBool(t.Tokens(3)) ? -1 : 0);
    if (i < 0 || i >= int(GasLocked.size()))
        throw StopReading {};
    GasLocked[size_t(i)] = ReadBool(t.Tokens(4)) ? -1 : 0;
    inst.setGasPoint(i, ReadI16(t.Tokens(5), 0));
    inst.setGasUnit(i, t.Tokens(6));
    // The checks run in order and stop at the first refusal, so when the warning is refused the
    // alarm, STEL and TWA of this line are not set.
    if (!inst.setWarning(i, ReadF32(t.Tokens(7), 0)) || !inst.setAlarm(i, ReadF32(t.Tokens(8), 0))
        || !inst.setStel(i, ReadPoint(t.Tokens(9))) || !inst.setTwa(i, ReadPoint(t.Tokens(10))))
        throw StopReading {};
    inst.setGasDesit(i, ReadF32(t.Tokens(11), 0));
    inst.setGasFullScale(i, ReadF32(t.Tokens(12), 0));
    inst.setAutoCalib(i, ReadF32(t.Tokens(13), 0));
    const float fact = ReadF32(t.Tokens(14), 0);
    // GasLocked has two entries, FactAutoCal and GasColors one. Gas number 2 gives i = 1, passes
    // the earlier check and is stopped here at the latest, before either of the shorter arrays is
    // indexed.
    if (i >= int(FactAutoCal.size()))
        throw StopReading {};
    FactAutoCal[size_t(i)] = fact;
    GasColors[size_t(i)] = ReadI32(t.Tokens(15), 0);
}

void ApplyChgGas(clsToken& t)
{
    // Both numbers are needed to find the entry; a line lacking either is passed over, not
    // refused.
    if (!Numeric(t.Tokens(1)) || !Numeric(t.Tokens(2)))
        return;
    const int g = ReadI16(t.Tokens(1), 0);
    const int c = ReadI16(t.Tokens(2), 0);
    // Only gas 1 has a list. Both numbers count from 1 in the file, so "1" and "3" ask for
    // GasTableAt(0, 2); a null result, as for another gas, ends the reading.
    GasTableEntry* e = (g == 1) ? GasTableAt(g - 1, c - 1) : nullptr;
    if (!e)
        throw StopReading {};
    e->Name = t.Tokens(3);
    e->Enabled = ReadBool(t.Tokens(4)) ? -1 : 0;
    e->Locked = ReadBool(t.Tokens(5)) ? -1 : 0;
    e->Point = ReadI16(t.Tokens(6), 0);
    e->Unit = t.Tokens(7);
    e->Warning = ReadF32(t.Tokens(8), 0);
    e->Alarm = ReadF32(t.Tokens(9), 0);
    e->Stel = ReadPoint(t.Tokens(10));
    e->Twa = ReadPoint(t.Tokens(11));
    e->Desit = ReadF32(t.Tokens(12), 0);
    e->FullScale = ReadF32(t.Tokens(13), 0);
    e->AutoCal = ReadF32(t.Tokens(14), 0);
}

// Applies one key line; unknown keys are ignored.
void ApplyLine(clsToken& t, bool& passwordConverted)
{
    // (The font's name has its own bound and stand-in.)
    const bool font = t.Tokens(0).toUpper() == QLatin1String("FONT");
    // Token 0 is the key. For the font the loop starts at 2 and so leaves out the name, which is
    // checked in its own branch.
    for (int i = font ? 2 : 1; i < t.TokenCount(); ++i) {
        // 4096 characters pass, 4097 do not. Only this line is dropped and the following ones are
        // still applied, but the flag makes ReadSettingsFile set the file aside afterwards.
        if (t.Tokens(i).size() > kMaxValueChars) {
            g_lineRefused = true;
            return;
        }
    }
    // The key is compared in upper case, so the literals below have to be upper case too: the
    // written "Calib. Range" is matched as "CALIB. RANGE".
    const QString key = t.Tokens(0).toUpper();
    auto tok = [&t](int i) { return t.Tokens(i); };
    // Window values go to whatever is registered now; a window registered after the reading is not
    // handed them here.
    ISettingsWindow& win = SettingsWindow();
    clsInstrument& inst = DefaultInstrument();

    if (key == QLatin1String("EXECUTE COUNT")) {
        ExecuteCount = ReadI32(tok(1), 0);
    } else if (key == QLatin1String("SERIAL LOG FILE")) {
        SerialLogEnabled = ReadBool(tok(1), "ON");
    } else if (key == QLatin1String("FACTORY RECORD SUFFIX")) {
        FactoryRecordSuffix = tok(1);
    } else if (key == QLatin1String("TIMEOUT")) {
        LinkTimeout = ReadI16(tok(1), 3);
    } else if (key == QLatin1String("DELAY")) {
        ClearDelay = ReadI16(tok(1), 100);
    } else if (key == QLatin1String("RETRY")) {
        LinkRetry = ReadI16(tok(1), 3);
    } else if (key == QLatin1String("AUTO LOAD MODE")) {
        AutoLoad = ReadBool(tok(1));
        AutoRemove = ReadBool(tok(2));
    } else if (key == QLatin1String("FONT")) {
        // No font has a longer name; such a name is damage, and every widget
        // would carry it: the default font instead.
        constexpr qsizetype kMaxFontName = 255;
        SettingsFont.Name = tok(1).size() > kMaxFontName ? QString() : tok(1);
        SettingsFont.Size = ReadF32(tok(2), 9);
        SettingsFont.Bold = ReadBool(tok(3));
        SettingsFont.Italic = ReadBool(tok(4));
        SettingsFont.Underline = ReadBool(tok(5));
    } else if (key == QLatin1String("GRAPH COLOR")) {
        win.setScaleColor(ReadI32(tok(1), 1));
        win.setBackColor(ReadI32(tok(2), 15790320));
        win.setCursorColor(ReadI32(tok(3), 16728128));
        GasColors[0] = ReadI32(tok(4), 0);
    } else if (key == QLatin1String("LIMITDAYS")) {
        const auto v = ToInt16(double(ReadI32(tok(1), 0)));
        if (!v)
            throw StopReading {};
        LimitDays = *v;
    } else if (key == QLatin1String("CALIB. RANGE")) {
        CalibRange[0] = float(ReadI32(tok(1), 0));
    } else if (key == QLatin1String("DEFAULTVALUE1")) {
        inst.setCalLimit(ReadI16(tok(1), 90));
        inst.setLcdBackLight(ReadI16(tok(2), 30));
        inst.setAlarmMode(ReadI16(tok(3), 1));
        inst.setIntervals(ReadI16(tok(4), 5));
        // Written as an integer; older files wrote True/False here.
        inst.setDispCalLimit(ReadBool(tok(5)) ? int16_t(-1) : ReadI16(tok(5), 0));
        inst.setCalCheck(ReadI16(tok(6), 0));
    } else if (key == QLatin1String("DEFAULTVALUE2")) {
        inst.setLogOverWrite(ReadI16(tok(1), 1));
        inst.setFlowValue(ReadI16(tok(2), 128));
        inst.setAlarmO2(ReadI16(tok(3), 1));
        inst.setAutoZero(ReadI16(tok(4), 0));
        inst.setDemandZero(ReadI16(tok(5), 1));
    } else if (key == QLatin1String("GAS INST")) {
        ApplyGasInst(t);
    } else if (key == QLatin1String("CHGGAS")) {
        ApplyChgGas(t);
    } else if (key == QLatin1String("DATA SELECT")) {
        // Tokens 1 to 3 fill the flags 0 to 2.
        for (int i = 0; i < 3; ++i)
            win.setChkLog(i, ReadBool(tok(i + 1)) ? 1 : 0);
    } else if (key == QLatin1String("SIZE VALUES")) {
        const auto state = ToInt16(double(ReadF32(tok(1), 1)));
        if (!state || !win.setWindowState(*state))
            throw StopReading {};
        // The height is not tried when the width is refused. Either refusal ends the reading, as a
        // refused window state does above.
        if (!win.setWidth(ReadF32(tok(2), 7680)) || !win.setHeight(ReadF32(tok(3), 5760)))
            throw StopReading {};
    } else if (key == QLatin1String("PRT WIDTH")) {
        PrintLineWidths[0] = ReadF32(tok(1), 1);
        PrintLineWidths[1] = ReadF32(tok(2), 1);
    } else if (key == QLatin1String("ZD-4400")) {
        ReadPassword(tok(1), passwordConverted);
    } else if (key == QLatin1String("DATALOCATION")) {
        // A path the system cannot open is refused here, with a short text:
        // every later message would carry all of it.
        if (PathFitsSystem(tok(1))) {
            DataLocation = tok(1);
        } else {
            // DataLocation keeps its earlier value, and the lines after this one are still read.
            g_lineRefused = true;
            // The blank line at the end parts this text from the one KeepUnreadSettings appends
            // once the reading is over.
            g_settingsNotice += LoadResText(22248, QDir::toNativeSeparators(ShortPathText(tok(1))))
                + QStringLiteral("\n\n");
        }
    } else if (key == QLatin1String("CALUNITONWAIT")) {
        CalUnitOnWait = ReadI16(tok(1), 120);
    } else if (key == QLatin1String("CALSPANONWAIT")) {
        CalSpanOnWait = ReadI16(tok(1), 120);
    } else if (key == QLatin1String("CALSPANOFFWAIT")) {
        CalSpanOffWait = ReadI16(tok(1), 30);
    } else if (key == QLatin1String("COMPLETELY VIEW")) {
        CompletelyView = ReadBool(tok(1));
    } else if (key == QLatin1String("COMPLETELY READ")) {
        CompletelyRead = ReadBool(tok(1));
    } else if (key == QLatin1String("TREND SEARCH")) {
        TrendSearchBefore = ReadI16(tok(1), 0);
        TrendSearchAfter = ReadI16(tok(2), 0);
    } else if (key == QLatin1String("USERPASSWORD2")) {
        UserPassword2Setting = tok(1);
    }
}

} // namespace

// ---- the window holder --------------------------------------------------------------

bool StoredSettingsWindow::setWindowState(int16_t state)
{
    // Takes 0, 1 and 2. Another value is refused and the earlier state stays; ApplyLine turns the
    // refusal into the end of the reading.
    if (state < 0 || state > 2)
        return false;
    m_state = state;
    return true;
}

bool StoredSettingsWindow::setWidth(float twips)
{
    // Written as a negated comparison so that NaN is refused along with negative widths; "twips <
    // 0" would let NaN in.
    if (!(twips >= 0))
        return false;
    m_width = twips;
    return true;
}

bool StoredSettingsWindow::setHeight(float twips)
{
    if (!(twips >= 0))
        return false;
    m_height = twips;
    return true;
}

// An index outside the array reads as 0, which the writer stores as False.
int StoredSettingsWindow::chkLog(int i) const
{
    return (i >= 0 && i < int(m_chkLog.size())) ? m_chkLog[size_t(i)] : 0;
}

void StoredSettingsWindow::setChkLog(int i, int value)
{
    if (i >= 0 && i < int(m_chkLog.size()))
        m_chkLog[size_t(i)] = value;
}

// Takes no ownership: the window has to be taken out again with null before it is destroyed. No
// values are copied between it and the plain holder.
void SetSettingsWindow(ISettingsWindow* window)
{
    g_window = window;
}

ISettingsWindow& SettingsWindow()
{
    return g_window ? *g_window : PlainHolder();
}

QString SettingsFilePath()
{
    // Built from StartDir at each call, so StartDir must be set before the first reading or
    // writing.
    return QDir(StartDir).filePath(QStringLiteral("ZD4400.ini"));
}

namespace {


// The file that could not be read whole goes aside, under a name no earlier
// kept copy holds, before the exit's write replaces it; the user is told once
// where it is. One that cannot go aside stays where it is and is not written
// over at the exit.
void KeepUnreadSettings(const QString& path)
{
    QString reason;
    // The move never replaces an existing file, so copies kept earlier survive: if the name with
    // ".unread" is taken, ".unread.2" is tried next.
    const QString kept = MoveToFreeName(path, QStringLiteral(".unread"), &reason);
    if (kept.isEmpty()) {
        // From here WriteSettingsFile refuses, so the user's only copy is not lost at the exit.
        g_keptInPlace = true;
        g_settingsNotice += LoadResText(22253, QDir::toNativeSeparators(ShortPathText(path)), reason);
        return;
    }
    g_settingsNotice += LoadResText(22247, QDir::toNativeSeparators(ShortPathText(kept)));
}

} // namespace

void ReadSettingsFile()
{
    const QString path = SettingsFilePath();
    // Cleared at each reading, so a file that has since been put right can be written again.
    g_keptInPlace = false;
    // No file is not an error: the variables keep the values they have and there is no notice.
    if (PathKindOf(path) == PathKind::Missing)
        return;
    QByteArray bytes;
    // Reached for a file that is too long as well as one that cannot be opened; nothing has been
    // applied at this point.
    if (!ReadRegularFile(path, kMaxSettingsBytes, bytes)) {
        KeepUnreadSettings(path);
        return;
    }

    clsToken t;
    // The three sets are emptied first, so that only the marks added below count: tab between
    // values, ";" for comments and "'" for strings.
    t.ClearDelimiters();
    t.ClearStrings();
    t.ClearComments();
    t.AddComments(QStringLiteral(";"));
    t.AddDelimiters(QStringLiteral("\t"));
    t.AddStrings(QStringLiteral("'"));

    bool passwordConverted = false;
    // A text file of ours holds no NUL: one that does (UTF-16, say) is not
    // read as ours, and its lines would silently give way to the defaults.
    bool whole = !bytes.contains('\0');
    g_lineRefused = false;
    // With a NUL in the file the list stays empty, so the loop applies nothing and the file goes
    // aside below.
    const QStringList lines = whole ? DecodeTextFile(bytes).split(QLatin1Char('\n')) : QStringList();
    try {
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QString line = lines.at(n);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (n == lines.size() - 1 && line.isEmpty())
                break; // after the last line break
            if (!t.setSource(line))
                break;
            // Comments, blank lines and a key without a value have fewer than two tokens; the
            // setting concerned keeps its present value.
            if (t.TokenCount() < 2)
                continue;
            ApplyLine(t, passwordConverted);
        }
    } catch (const StopReading&) {
        // The values applied so far stay.
        whole = false;
    }
    // Two ways lead to an incomplete reading: a stop in the middle, or a single line refused while
    // the others were applied.
    whole = whole && !g_lineRefused;
    if (!whole) {
        KeepUnreadSettings(path);
        return;
    }
    // Left until the reading is known to be whole. A file set aside is no longer at this path and
    // keeps its password line as it was.
    if (passwordConverted)
        RewritePasswordLines(path);
}

QString TakeSettingsReadNotice()
{
    // Hands over the text and empties it in one step, so a second call gives nothing and the user
    // is told once.
    return std::exchange(g_settingsNotice, QString());
}

bool SettingsFileKeptInPlace() { return g_keptInPlace; }

bool WriteSettingsFile(QString* error)
{
    // Checked before anything else, since ReplaceFileAside would rename the new file over the one
    // that could not be moved.
    if (g_keptInPlace) {
        if (error)
            *error = LoadResText(22254);
        return false;
    }
    // Code may have put plain text into the variable; it is hashed here so that the file receives
    // only the hashed form. An empty password stays empty.
    if (!SettingsPassword.isEmpty() && !IsHashedSettingsPassword(SettingsPassword))
        SettingsPassword = HashSettingsPassword(SettingsPassword);

    const ISettingsWindow& win = SettingsWindow();
    const clsInstrument& inst = DefaultInstrument();
    // All lines are gathered in memory first and written in one go at the end.
    QStringList l;
    // Puts a blank line and a framed comment before a group of settings; with the ";" lines around
    // it, the reader passes over all four.
    auto block
        = [&l](const QString& text) { l << QString() << QStringLiteral(";") << text << QStringLiteral(";"); };

    l << QStringLiteral(";") << QStringLiteral(";            ZD-4400 Data logger program")
      << QStringLiteral(";      Last update = ") + FormatOleDate(OleNow(), QStringLiteral("General Date"))
      << QStringLiteral(";         Delimiter is tab,comma(,) character")
      << QStringLiteral(";           This file is changed set menu") << QStringLiteral(";")
      << QStringLiteral(";") << QString();
    // The count stops at its largest value: it only tells the first start.
    const int32_t count
        = ExecuteCount < std::numeric_limits<int32_t>::max() ? ExecuteCount + 1 : ExecuteCount;
    // The values of each line must stand in the order in which ApplyLine reads them by position. A
    // new value belongs at the end: one put in the middle would shift the meaning of later values
    // in files already written.
    l << KeyLine(QStringLiteral("Execute Count"), { IntText(count) })
      << KeyLine(QStringLiteral("Serial Log File"),
             { SerialLogEnabled ? QStringLiteral("ON") : QStringLiteral("OFF") })
      << KeyLine(QStringLiteral("Factory Record Suffix"), { FactoryRecordSuffix })
      << KeyLine(QStringLiteral("IrCOMM Num"), { IntText(IrCommPort) })
      << KeyLine(QStringLiteral("COMM Settings"), { CommSettings })
      << KeyLine(QStringLiteral("Timeout"), { IntText(LinkTimeout == 0 ? 3 : LinkTimeout) })
      << KeyLine(QStringLiteral("Delay"), { IntText(ClearDelay == 0 ? 300 : ClearDelay) })
      << KeyLine(QStringLiteral("Retry"), { IntText(LinkRetry == 0 ? 3 : LinkRetry) });
    block(QStringLiteral("; Formats = Autoload enable, Auto remove data enable"));
    l << KeyLine(QStringLiteral("Auto Load Mode"), { BoolText(AutoLoad), BoolText(AutoRemove) });
    block(QStringLiteral("; Formats = Name , Size , Bold , Italic , Underline (Font setting)"));
    l << KeyLine(QStringLiteral("Font"),
        { Quoted(SettingsFont.Name), SizeText(SettingsFont.Size), BoolText(SettingsFont.Bold),
            BoolText(SettingsFont.Italic), BoolText(SettingsFont.Underline) });
    block(QStringLiteral("; Formats = Scale , Back , Cursor (RGB) (Color datas), Gas1"));
    l << KeyLine(QStringLiteral("Graph Color"),
        { IntText(win.ScaleColor()), IntText(win.BackColor()), IntText(win.CursorColor()),
            IntText(GasColors[0]) });
    block(QStringLiteral("; Formats = Gas1 (Calibration Range ... Serial Value Format)"));
    l << KeyLine(QStringLiteral("Calib. Range"), { RealText(CalibRange[0]) });
    block(QStringLiteral("; Gas Instrument Information."));
    l << QStringLiteral("; CalibLimit, BackLightTime, AlarmPattern, IntervalCycle, Cal Disp,  Cal Proc")
      << KeyLine(QStringLiteral("DefaultValue1"),
             { IntText(inst.CalLimit()), IntText(inst.LcdBackLight()), IntText(inst.AlarmMode()),
                 IntText(inst.Intervals()), IntText(inst.DispCalLimit()), IntText(inst.CalCheck()) })
      << QStringLiteral("; Overwrite, FlowDA, Oxy alarm type, Auto Zero, Demand Zero, Enabled UserPassword")
      << KeyLine(QStringLiteral("DefaultValue2"),
             { IntText(inst.LogOverWrite()), IntText(inst.FlowValue()), IntText(inst.AlarmO2()),
                 IntText(inst.AutoZero()), IntText(inst.DemandZero()) });
    l << QStringLiteral(";") << QStringLiteral("; Gas Instrument Information.")
      << QStringLiteral(
             "; Format = No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , TWA , "
             "Digit , FullSacle , AutoCal ,  Fact AutoCal. , GraphColor")
      << QStringLiteral(";");
    // The gas number is token 1 and the colour token 15, matching the indices in ApplyGasInst.
    // STEL and TWA are written as stored, so "none" appears as -101.
    l << KeyLine(QStringLiteral("Gas Inst"),
        { QStringLiteral("1"), Quoted(inst.GasName(0)), UpperBoolText(inst.GasEnabled(0) != 0),
            BoolText(GasLocked[0] != 0), IntText(inst.GasPoint(0)), Quoted(inst.GasUnit(0)),
            RealText(inst.Warning(0)), RealText(inst.Alarm(0)), RealText(inst.Stel(0)), RealText(inst.Twa(0)),
            RealText(inst.GasDesit(0)), RealText(inst.GasFullScale(0)), RealText(inst.AutoCalib(0)),
            RealText(FactAutoCal[0]), IntText(GasColors[0]) });
    l << QString() << QStringLiteral(";") << QStringLiteral(";Changed Gas Lists")
      << QStringLiteral(
             "; Format = GasNo , No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , "
             "TWA , Digit , FullSacle , AutoCal")
      << QStringLiteral(";") << QStringLiteral("; GasNo 1");
    // Entries are numbered from 1 in the file, so c = 0 is written as 1 and ApplyChgGas takes the
    // 1 off again.
    for (int c = 0; c < 8; ++c) {
        const GasTableEntry& e = GasTable[0][size_t(c)];
        l << KeyLine(QStringLiteral("ChgGas"),
            { QStringLiteral("1"), IntText(c + 1), Quoted(e.Name), UpperBoolText(e.Enabled != 0),
                BoolText(e.Locked != 0), IntText(e.Point), Quoted(e.Unit), RealText(e.Warning),
                RealText(e.Alarm), RealText(e.Stel), RealText(e.Twa), RealText(e.Desit),
                RealText(e.FullScale), RealText(e.AutoCal) });
    }
    l << QStringLiteral(";")
      << QStringLiteral("; Calibration Timer 1 : Cal.Unit On After Zero Calib, Bitween wait time.")
      << KeyLine(QStringLiteral("CalUnitOnWait"), { IntText(CalUnitOnWait) })
      << QStringLiteral("; Calibration Timer 2 : Span Gas valve On To Span Calib, Bitween wait time.")
      << KeyLine(QStringLiteral("CalSpanOnWait"), { IntText(CalSpanOnWait) })
      << QStringLiteral("; Calibration Timer 3 : Span valve Off After Cal.Unit Off, Bitween wait time.")
      << KeyLine(QStringLiteral("CalSpanOffWait"), { IntText(CalSpanOffWait) });
    // Only a flag of exactly 1 is written as True; the reader sets 1 or 0 accordingly.
    l << QString() << QStringLiteral("; ") << QStringLiteral("; Format = SerialNo,StationID,UserID")
      << KeyLine(QStringLiteral("Data Select"),
             { BoolText(win.chkLog(0) == 1), BoolText(win.chkLog(1) == 1), BoolText(win.chkLog(2) == 1) });
    block(QStringLiteral("; Formats = Form status , Form width , Form height (Twips value)"));
    l << KeyLine(QStringLiteral("Size Values"),
        { IntText(win.WindowState()), RealText(win.Width()), RealText(win.Height()) });
    block(QStringLiteral("; Formats = Printing Data Line Width, Printing Scale Line Width"));
    l << KeyLine(QStringLiteral("Prt Width"), { RealText(PrintLineWidths[0]), RealText(PrintLineWidths[1]) });
    block(QStringLiteral("; Format = True or False"));
    l << KeyLine(QStringLiteral("Completely View"), { BoolText(CompletelyView) });
    block(QStringLiteral("; ; Format = Before Event , After Event"));
    l << KeyLine(QStringLiteral("Trend Search"), { IntText(TrendSearchBefore), IntText(TrendSearchAfter) });
    l << QString() << QStringLiteral(";")
      << KeyLine(QStringLiteral("Completely Read"), { BoolText(CompletelyRead) });
    l << QStringLiteral(";") << KeyLine(QStringLiteral("ZD-4400"), { SettingsPassword })
      << QStringLiteral(";");
    l << KeyLine(QStringLiteral("UserPassword2"), { UserPassword2Setting });
    l << KeyLine(QStringLiteral("DataLocation"), { DataLocation });

    // Made aside and renamed: the old file stays whole when the new one cannot
    // be written, and a link at the path is replaced, never written through.
    return ReplaceFileAside(
        SettingsFilePath(), (l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), error);
}

// ---- the password -------------------------------------------------------------------

QString HashSettingsPassword(const QString& plain)
{
    // A new salt at each call gives the same password a different text every time, so two stored
    // texts cannot be compared to find out whether the passwords are equal; PasswordMatches has to
    // do it.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange counts in 32-bit words, not bytes: 16 / 4 = 4 words, drawn from the system's
    // generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray key = Pbkdf2Sha256(PasswordBytes(plain), salt, kHashIterations);
    // ParseHash takes this text apart again, so the order of the parts and the "$" between them
    // must match there.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kHashTag)
        .arg(kHashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

// True only when the whole text parses. A password that merely begins with our tag counts as plain
// and is hashed by the writer.
bool IsHashedSettingsPassword(const QString& text)
{
    return ParseHash(text).has_value();
}

void SetSettingsPasswordPlain(const QString& plain)
{
    // An empty text clears the password instead of storing the hash of an empty one.
    SettingsPassword = plain.isEmpty() ? QString() : HashSettingsPassword(plain);
}

bool PasswordMatches(const QString& entry)
{
    // The entry is hashed with the salt and the count stored with the password, not with today's
    // constants, so hashes made with another count still match. The rounds run again at each call,
    // which takes noticeable time.
    if (const auto h = ParseHash(SettingsPassword))
        return SameBytes(Pbkdf2Sha256(PasswordBytes(entry), h->salt, h->iterations), h->key);
    // Not hashed (never stored so): an empty password matches an empty entry.
    return SettingsPassword.toUpper() == entry.toUpper();
}

// Adds its position, counted from 1, to each byte and writes the sum as two letters, the low
// sixteenth first. "A" is 65, plus 1 is 66 = 4 * 16 + 2, which gives "CE"; a second "A" makes 67
// and gives "DE".
QString ScrambleText(const QString& text)
{
    const QByteArray bytes = AnsiEncode(text);
    QString out;
    out.reserve(bytes.size() * 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int v = static_cast<unsigned char>(bytes[i]) + int(i + 1);
        out += QChar(kScrambleBase + v % 16);
        // The quotient is not limited to 15: a byte of 255 at position 10 gives 265, and 265 / 16
        // = 16 becomes "Q". UnscrambleText multiplies it back in full.
        out += QChar(kScrambleBase + v / 16);
    }
    return out;
}

bool UnscrambleText(const QString& text, QString& out)
{
    QByteArray bytes;
    // Takes the letters in pairs; a single letter left over at the end is ignored.
    for (qsizetype k = 0; k + 1 < text.size(); k += 2) {
        const int a = text.at(k).unicode() - kScrambleBase;
        const int b = text.at(k + 1).unicode() - kScrambleBase;
        // Undoes ScrambleText: "CE" gives a = 2 and b = 4, and 4 * 16 + 2 - 1 = 65, which is "A".
        const int code = b * 16 + a % 16 - int(k / 2 + 1);
        // A result outside one byte shows that the text was not made by ScrambleText. out is left
        // untouched, as it is set only after the last pair.
        if (code < 0 || code > 255)
            return false;
        bytes += char(code);
    }
    out = AnsiDecode(bytes);
    return true;
}
