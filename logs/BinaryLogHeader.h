#pragma once
// The header that opens every log in the memory image (all but the power
// events): EE EE, log number, kind byte, user, station and serial IDs,
// interval, 26-byte gas blocks, end tag with optional range words, start date
// and lunch-break byte. Big-endian 16-bit words throughout.
#include "LogHeaderLayout.h"
#include "LogRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// How a kind's header decoder departs from the interval trend's.
struct HeaderDecodeOptions {
    // Gas tags 02-07 set Sampling 0 and 42-47 set it 1 (interval trends only).
    bool setsSampling = true;
    // A range word DD DD gives -121; otherwise it is stored as read.
    bool rangeWordSentinel = true;
    // Log name prefix ("iv", "al"); empty: no Names, no FolderID, no folders.
    QString namePrefix;
    // The area whose header layouts give the gas tags and the end tags that
    // carry range words (LogHeaderLayoutOf).
    MemoryAreaKind area = MemoryAreaKind::IntervalTrends;
};

// Decodes the header whose marker is at position of block into the record's
// header values and gas slots, and leaves position after the lunch-break byte.
// False when a field lies outside the block (or position does not fit 16
// bits); fields decoded before keep their new values. The trend folders are
// not made here (see MakeTrendFolder).
bool DecodeBinaryLogHeader(const QByteArray& block, int16_t& position, LogRecord& record,
                           const HeaderDecodeOptions& options);

// Whether a log header stands at position of bytes whose marker or kind
// byte may be damaged: two of the two marker bytes and the kind byte (00 or
// 40) are there, or one with the others erased, and what follows reads as a header's layout of area (gas
// blocks up to an end tag, then a start date as the instrument writes one),
// the whole of it inside bytes, and (in the interval area) it does not read
// whole as a summary. A walk that knows a header by its marker and kind
// passes such a header over.
bool LogHeaderLayoutAt(
    const QByteArray& bytes, int position, MemoryAreaKind area = MemoryAreaKind::IntervalTrends);

// Whether the header whose marker is at position can be read as one the
// instrument writes into area: EE EE, gas blocks up to an end tag of one of
// the area's layouts (LogHeaderLayoutOf), the whole header inside bytes.
// Bytes that only look like a marker (a record changed to EE EE) or a header
// whose end tag changed are no log: the walks name them and store nothing
// of them.
bool LogHeaderReadable(
    const QByteArray& bytes, int position, MemoryAreaKind area = MemoryAreaKind::IntervalTrends);

// The start date of the readable header at position as the instrument's
// clock wrote it; nullopt for bytes that make no date (a clock never set),
// which tell nothing of which log is older.
std::optional<double> LogHeaderClockDate(const QByteArray& bytes, int position);

// "iv" + "ddhhnnss" of the start date + "_" + serial number.
QString LogNameFromDate(const QString& prefix, double dates, const QString& serialNo);
// "mm/yy" of the start date.
QString FolderIdFromDate(double dates);

// The folders DataFolder/YY and DataFolder/YY/MM of a FolderID "MM/YY"; each
// part passes the file-name cleaner, so the path stays inside DataFolder.
QString TrendFolderPath(const QString& folderID);
// Makes the two folders of a FolderID when missing. False when one cannot be
// made (or DataFolder is not set).
bool MakeTrendFolders(const QString& folderID);
// The same for a trend folder's path (DataFolder/YY/MM): the year folder,
// then the month folder. Nothing is made in a year folder that leads out of
// DataFolder. False, with the user's text naming the folder that cannot be
// made and the system's reason (something else lies there, no permission, no
// space) in error.
bool MakeTrendFolder(const QString& folder, QString* error = nullptr);

// Unsigned big-endian word at index; false when the two bytes are not inside block.
bool ReadWordBE(const QByteArray& block, int index, int& word);
bool ReadByteAt(const QByteArray& block, int index, int& byte);
// word / 10^point rounded to a Single, or the fill-pattern code (-121, -118,
// -101) for DD DD, FE FE, FF FF.
float DecodeValueWord(int word, int point);
float ScaleWord(double word, int point);
