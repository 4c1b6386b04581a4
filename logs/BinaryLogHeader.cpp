/*
 * Recognises the header that opens a log in a memory image and decodes it into a LogRecord. Two
 * tests look at a position without changing anything, one strict and one that puts up with a
 * damaged marker; the decoder then walks the fixed ID fields, the gas blocks and the end tag, and
 * moves the caller's position on. All of them take the area's layout from LogHeaderLayoutOf and
 * lean on readers that refuse an index outside the bytes. The remaining functions turn the start
 * date into a log name and a year/month folder, and make that folder when asked.
 */
#include "BinaryLogHeader.h"

#include "IntervalRing.h"

#include "DateFormat.h"
#include "FileNames.h"
#include "Globals.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "RegularFile.h"
#include "ResText.h"
#include "ValueCodes.h"
#include "modBinaryDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace {

// One tag byte, ten of name, full scale at 11, step at 13, flags at 15, then five words from 16 to
// 25.
constexpr int kGasBlockSize = 26;

QString unitOfCode(int code)
{
    // The code is the high half of the flags byte, so 4 to 15 can occur too; they give one blank,
    // not an empty text.
    switch (code) {
    case 0:
        return QStringLiteral("vol%");
    case 1:
        return QStringLiteral("%LEL");
    case 2:
        return QStringLiteral("ppm");
    case 3:
        return QStringLiteral("ppb");
    default:
        return QStringLiteral(" ");
    }
}

} // namespace

bool ReadWordBE(const QByteArray& block, int index, int& word)
{
    // The size is signed, so a block of 0 or 1 bytes refuses index 0 as well. On false, word keeps
    // its old value.
    if (index < 0 || index > block.size() - 2)
        return false;
    // The casts matter where char is signed: 01 F4 gives 1 * 256 + 244 = 500, while a plain char
    // F4 would count as -12.
    word = static_cast<quint8>(block[index]) * 256 + static_cast<quint8>(block[index + 1]);
    return true;
}

bool ReadByteAt(const QByteArray& block, int index, int& byte)
{
    if (index < 0 || index >= block.size())
        return false;
    byte = static_cast<quint8>(block[index]);
    return true;
}

float ScaleWord(double word, int point)
{
    return static_cast<float>(word / PowerOfTen(point));
}

float DecodeValueWord(int word, int point)
{
    // The fill patterns must be tested on the raw bytes, before scaling. Otherwise FF FF with
    // point 1 would come out as the reading 6553.5. An ordinary word 250 with point 1 gives 25.0.
    const int code = DumpSentinel(static_cast<quint8>(word >> 8), static_cast<quint8>(word & 0xFF));
    if (code != 0)
        return static_cast<float>(code);
    return ScaleWord(word, point);
}

bool LogHeaderReadable(const QByteArray& bytes, int position, MemoryAreaKind area)
{
    int b0 = 0, b1 = 0;
    return ReadByteAt(bytes, position, b0) && ReadByteAt(bytes, position + 1, b1) && b0 == 0xEE && b1 == 0xEE
        && LogHeaderLayoutOf(area).DateAt(bytes, position) >= 0;
}

std::optional<double> LogHeaderClockDate(const QByteArray& bytes, int position)
{
    if (!LogHeaderReadable(bytes, position))
        return std::nullopt;
    const int date = LogHeaderLayoutOf(MemoryAreaKind::IntervalTrends).DateAt(bytes, position);
    auto b = [&](int i) { return static_cast<int>(static_cast<quint8>(bytes[date + i])); };
    double ole = 0;
    // The remainder keeps the year within 2000 to 2099, whatever the byte holds: 24 and 124 both
    // give 2024.
    if (date < 0 || !DateSerialOle(2000 + b(0) % 100, b(1), b(2), b(3), b(4), b(5), ole))
        return std::nullopt;
    return ole;
}

bool LogHeaderLayoutAt(const QByteArray& bytes, int position, MemoryAreaKind area)
{
    const int h = position;
    int b0 = 0, b1 = 0, kind = 0;
    if (!ReadByteAt(bytes, h, b0) || !ReadByteAt(bytes, h + 1, b1) || !ReadByteAt(bytes, h + 4, kind))
        return false;
    // One byte changed leaves two of the three; bytes erased over it leave
    // the others as they were. Records that hold a 00 by chance hold no EE
    // or erased marker beside it.
    const bool marker0 = b0 == 0xEE, marker1 = b1 == 0xEE, header = kind == 0x00 || kind == 0x40;
    // The damaged forms by example: EE 12 00 has two of three and passes; EE FF FF has one, but
    // the others are erased, so one is enough; EE FF 12 has one beside a changed byte and is
    // refused; FF FF FF has none and is refused.
    const bool erasedOver = (marker0 || b0 == 0xFF) && (marker1 || b1 == 0xFF) && (header || kind == 0xFF);
    if (int(marker0) + int(marker1) + int(header) < (erasedOver ? 1 : 2))
        return false;
    // an interval log's summary, whole, is what it reads as: no header; nor
    // is the byte before one, nor two value runs' bytes across their records
    if (area == MemoryAreaKind::IntervalTrends
        && (IntervalSummaryEnd(bytes, h) >= 0 || IntervalSummaryEnd(bytes, h + 1) >= 0
            || IntervalRunsAcross(bytes, h) || !IntervalSegmentMayBeginAt(bytes, h)))
        return false;
    const int date = LogHeaderLayoutOf(area).DateAt(bytes, h);
    if (date < 0)
        return false;
    // a date of the clock, or the bytes of one that was reset or never set
    const QByteArray d = bytes.mid(date, 6);
    // These two patterns make no date, so they must be let through before the calendar test below,
    // which would refuse them.
    if (d == QByteArray(6, char(0xDD)) || d == QByteArray(6, char(0xFF)))
        return true;
    auto b = [&](int i) { return static_cast<int>(static_cast<quint8>(d[i])); };
    double ole = 0;
    return DateSerialOle(2000 + b(0) % 100, b(1), b(2), b(3), b(4), b(5), ole);
}

QString LogNameFromDate(const QString& prefix, double dates, const QString& serialNo)
{
    return prefix + FormatOleDate(dates, QStringLiteral("ddhhnnss")) + QLatin1Char('_') + serialNo;
}

QString FolderIdFromDate(double dates)
{
    return FormatOleDate(dates, QStringLiteral("mm/yy"));
}

QString TrendFolderPath(const QString& folderID)
{
    if (DataFolder.isEmpty())
        return QString();
    // The ID is month first, the path year first: "03/24" becomes 24/03 under DataFolder.
    const QString yy = CleanFileName(folderID.right(2));
    const QString mm = CleanFileName(folderID.left(2));
    return QDir(DataFolder).filePath(yy + QLatin1Char('/') + mm);
}

bool MakeTrendFolder(const QString& folder, QString* error)
{
    if (folder.isEmpty() || DataFolder.isEmpty()) {
        if (error)
            *error = LoadResText(22259, QDir::toNativeSeparators(DataFolder), qt_error_string(ENOENT));
        return false;
    }
    const QString year = QFileInfo(folder).absolutePath();
    // The year folder has to come first, because mkdir makes a single level and fails when the
    // parent is missing.
    for (const QString& f : { year, folder }) {
        if (QFileInfo(f).isDir())
            continue;
        // A year folder that leads out of the data folder gets nothing made
        // in it; the trend file's own check refuses it.
        if (f == folder && !RealPathIsInside(year, DataFolder))
            return true;
        // The system call is used directly so that errno holds the reason for the message below.
        if (::mkdir(QFile::encodeName(f).constData(), 0777) == 0)
            continue;
        // Something that is no folder lies there: say so, not "File exists".
        const int e = errno == EEXIST ? ENOTDIR : errno;
        if (error)
            *error = LoadResText(22259, QDir::toNativeSeparators(ShortPathText(f)), qt_error_string(e));
        return false;
    }
    return true;
}

bool MakeTrendFolders(const QString& folderID)
{
    return MakeTrendFolder(TrendFolderPath(folderID));
}

bool DecodeBinaryLogHeader(const QByteArray& block, int16_t& position, LogRecord& record,
                           const HeaderDecodeOptions& options)
{
    LogHeadInfo& head = record.HeadInfo();
    const int h = position;
    int w = 0;

    // Offsets count from the marker: log number at 2, user at 5, station at 21, serial at 38,
    // interval at 58, first gas block at 60. The marker and kind byte are not tested here, so
    // callers check them first. The caller's position is written only near the end, so a false
    // return leaves it at the marker.
    if (!ReadWordBE(block, h + 2, w))
        return false;
    head.LogNo = w;

    const auto user = DumpText(block, h + 5, 16);
    if (!user)
        return false;
    head.UserID = FormatIdText(*user, 0);
    const auto station = DumpText(block, h + 21, 16);
    if (!station)
        return false;
    head.StationID = FormatIdText(*station, 1);
    const auto serial = DumpText(block, h + 38, 20);
    if (!serial)
        return false;
    QString serialNo = FormatIdText(*serial, 2);
    // A serial number ended by ETX after 12 characters is padded with blanks.
    if (serialNo.size() >= 13 && serialNo.at(12) == QChar(3))
        serialNo = serialNo.left(12) + QString(8, QLatin1Char(' '));
    head.SerialNo = serialNo;

    if (!ReadWordBE(block, h + 58, w))
        return false;
    head.Interval = w;

    const LogHeaderLayout& layout = LogHeaderLayoutOf(options.area);
    int p = h + 60;
    int tag = 0;
    // Each turn takes one gas block. A tag without a gas slot ends the loop and stays in tag and p
    // for the end-tag step; damaged bytes cannot keep it running, since p grows by 26 until the
    // read fails.
    for (;;) {
        if (!ReadByteAt(block, p, tag))
            return false;
        int group = 0;
        const int slot = layout.GasSlot(tag, &group);
        if (slot < 0)
            break;
        if (options.setsSampling) {
            if (group == 0x02)
                head.Sampling = 0;
            else if (group == 0x42)
                head.Sampling = 1;
        }
        // With the whole block known to be inside, the results of the byte and word reads below
        // need no check.
        if (p + kGasBlockSize > block.size())
            return false;
        GasInfoRecord& gas = record.GasSlot(slot);
        const auto name = DumpText(block, p + 1, 10);
        if (!name)
            return false;
        int flags = 0;
        ReadByteAt(block, p + 15, flags);
        // The low half of the flags is the number of decimals and the high half the unit: 21 hex
        // means one decimal and ppm.
        const int point = flags & 0x0F;
        gas.Name = name->trimmed();
        gas.Point = static_cast<int16_t>(point);
        gas.Unit = unitOfCode(flags >> 4);
        int full = 0, step = 0, warning = 0, alarm = 0, stel = 0, twa = 0, ratio = 0;
        ReadWordBE(block, p + 11, full);
        ReadWordBE(block, p + 13, step);
        ReadWordBE(block, p + 16, warning);
        ReadWordBE(block, p + 18, alarm);
        ReadWordBE(block, p + 20, stel);
        ReadWordBE(block, p + 22, twa);
        ReadWordBE(block, p + 24, ratio);
        gas.FullScale = ScaleWord(full, point);
        gas.Desit = ScaleWord(step, point);
        gas.Warning = DecodeValueWord(warning, point);
        gas.Alarm = DecodeValueWord(alarm, point);
        gas.Stel = DecodeValueWord(stel, point);
        gas.Twa = DecodeValueWord(twa, point);
        // Unlike the alarm words, the ratio knows DD DD alone as a pattern; other words go through
        // DecodeRawValue before scaling.
        gas.Ratio = ratio == 0xDDDD ? -121.0f : ScaleWord(DecodeRawValue(ratio), point);
        gas.Enable = true;
        p += kGasBlockSize;
    }

    const int t = p;
    if (layout.RangedEnd(tag)) {
        int32_t* words[] = {&head.LEL_lo, &head.LEL_hi, &head.ppm_lo, &head.ppm_hi, &head.vol_lo, &head.vol_hi};
        for (int i = 0; i < 6; ++i) {
            // The six words lie at t + 1 to t + 12. With the sentinel option off, DD DD is kept as
            // the number 56797.
            if (!ReadWordBE(block, t + 1 + 2 * i, w))
                return false;
            *words[i] = (options.rangeWordSentinel && w == 0xDDDD) ? -121 : w;
        }
        // The date starts at t + 14 after range words, with the byte at t + 13 left unread, and
        // directly behind the tag without them.
        p = t + 14;
    } else {
        p = t + 1;
    }

    const auto dates = DumpDate(block, p);
    if (!dates)
        return false;
    head.Dates = *dates;
    int lunch = 0;
    if (!ReadByteAt(block, p + 6, lunch))
        return false;
    head.LunchBreak = static_cast<int16_t>(lunch);
    // Tested before the cast, which would turn 32768 into a negative position.
    if (p + 7 > std::numeric_limits<int16_t>::max())
        return false;
    position = static_cast<int16_t>(p + 7);

    // The folder is made with the trend's file: one that cannot be made
    // fails the store step with its path, never this header.
    if (!options.namePrefix.isEmpty()) {
        head.Names = LogNameFromDate(options.namePrefix, head.Dates, head.SerialNo);
        head.FolderID = FolderIdFromDate(head.Dates);
    }
    return true;
}
