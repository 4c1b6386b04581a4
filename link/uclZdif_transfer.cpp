// The memory dump transfer: the instrument's 512 KiB data memory copied block
// by block into the memory image file, completely or by the fast plan that
// fetches only the used part of each area, and the image handed to a log
// collection.
#include "uclZdif.h"

#include "DateFormat.h"
#include "DefaultLocale.h"
#include "Language.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SerialLog.h"
#include "Transport.h"
#include "SafeSave.h"
#include "DumpLedger.h"
#include "modBinaryDump.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// A block number as four uppercase hex digits, written by hand: it is
// formatted twice for every block of a transfer.
template <typename Text> Text HexDigits4(int block)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    Text out(4, Qt::Uninitialized);
    for (int i = 3; i >= 0; --i, block >>= 4)
        out[i] = digits[block & 15];
    return out;
}

QString BlockHex(int block)
{
    if (block < 0 || block > 0xFFFF)
        return QStringLiteral("%1").arg(block, 4, 16, QLatin1Char('0')).toUpper();
    return HexDigits4<QString>(block);
}

// The request of a block in the instrument's code page, which keeps ASCII as
// it is: no converter per block.
QByteArray BlockRequest(int block)
{
    if (block < 0 || block > 0xFFFF)
        return InstrumentEncode("EP,R," + BlockHex(block));
    return "EP,R," + HexDigits4<QByteArray>(block);
}

// The serial-log line of a block that came in, made once for each second of
// the log's clock (and again when the language or the locale change).
const QString& BlockDoneLogText()
{
    static QDateTime at;
    static Language lang = Language::English;
    static QLocale locale;
    static QString text;
    const QDateTime now = LogClockNow();
    if (text.isNull() || now != at || CurrentLanguage() != lang || DefaultLocale() != locale) {
        at = now;
        lang = CurrentLanguage();
        locale = DefaultLocale();
        text = LoadResText(5570, now);
    }
    return text;
}

} // namespace

QString uclZdif::ElapsedSince(const QDateTime& start)
{
    const qint64 secs = qMax<qint64>(0, start.secsTo(QDateTime::currentDateTime()));
    return FormatOleDate(secs / 86400.0, QStringLiteral("hh:nn:ss"));
}

void uclZdif::ImageWriteFailed(const QString& what, const QString& error)
{
    // The first failure says where; the transfer ends on it.
    if (!m_imageFailed)
        WriteTimedLogLine(QStringLiteral("<<< %1 not written%2: %3 >>>")
                              .arg(QDir::toNativeSeparators(m_binDumpPath), what, error));
    m_imageFailed = true;
}

bool uclZdif::WriteImageBlock()
{
    if (m_imageFailed)
        return false;
    if (!m_image.isOpen() || m_imageName != m_binDumpPath) {
        if (!CloseImage())
            return false;
        if (m_binDumpPath.isEmpty()) {
            ImageWriteFailed(QString(), QStringLiteral("no image"));
            return false;
        }
        m_imageName = m_binDumpPath;
        QString error;
        if (!OpenRegularFile(m_image, m_binDumpPath, QIODevice::ReadWrite | QIODevice::Unbuffered, &error, true)) {
            ImageWriteFailed(QString(), error);
            return false;
        }
    }
    // One positioned write straight to the file, no buffer that could hide
    // a failure until the close.
    QString error;
    if (!WriteFileAt(m_image, m_blockOffset, m_blockBuffer.constData(), m_blockBuffer.size(), &error)) {
        ImageWriteFailed(QStringLiteral(" (block %1)").arg(BlockHex(int(m_blockOffset / DumpBlockSize))), error);
        return false;
    }
    return true;
}

bool uclZdif::CloseImage()
{
    if (!m_image.isOpen())
        return !m_imageFailed;
    // The bytes on the disk, or the error that kept them off it.
    bool ok = m_image.flush();
    QString error = m_image.errorString();
    if (ok && ::fdatasync(m_image.handle()) != 0) {
        ok = false;
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    m_image.close();
    if (ok && m_image.error() != QFileDevice::NoError) {
        ok = false;
        error = m_image.errorString();
    }
    if (!ok)
        ImageWriteFailed(QString(), error);
    return !m_imageFailed;
}

bool uclZdif::BeginImage(const QString& path, bool blank, bool irdaCreate)
{
    CloseImage();
    m_imageFailed = false;
    setBinDumpPath(path);
    QString error;
    bool made = true;
    if (blank && irdaCreate) {
        IrdaPort().setImagePath(path);
        made = IrdaPort().CreateImage(DumpImageSize);
        error = IrdaPort().ImageError();
    } else if (blank) {
        made = CreateBlankDump(path, DumpImageSize, &error);
    } else {
        // The kept image, exactly the memory's size (a short one reads as
        // erased where it ends), made afresh beside its place: a link there
        // is replaced, never written through.
        QFile kept;
        made = OpenRegularFile(kept, path, QIODevice::ReadOnly, &error);
        QByteArray bytes = made ? kept.read(DumpImageSize) : QByteArray();
        if (made && kept.error() != QFileDevice::NoError) {
            made = false;
            error = kept.errorString();
        }
        if (made) {
            bytes.append(QByteArray(DumpImageSize - bytes.size(), char(0xFF)));
            made = ReplaceFileAside(path, bytes, &error);
        }
    }
    if (!made) {
        ImageWriteFailed(QString(), error);
        return false;
    }
    m_fetched = blank ? QBitArray(DumpBlockCount) : DumpFetchMap(path);
    // The map goes first: a transfer cut before its end never leaves an image
    // that reads as whole.
    if (!SetDumpFetchMap(path, m_fetched.isEmpty() ? QBitArray(DumpBlockCount, true) : m_fetched, &error, true)) {
        ImageWriteFailed(QStringLiteral(" (fetch map)"), error);
        return false;
    }
    m_imageName = path;
    if (!OpenRegularFile(m_image, path, QIODevice::ReadWrite | QIODevice::Unbuffered, &error)) {
        ImageWriteFailed(QString(), error);
        return false;
    }
    return true;
}

bool uclZdif::EndImage()
{
    if (!CloseImage())
        return false;
    // Which blocks were fetched goes with the image, or the image is not kept as read.
    QString error;
    if (!SetDumpFetchMap(m_binDumpPath, m_fetched, &error)) {
        ImageWriteFailed(QStringLiteral(" (fetch map)"), error);
        return false;
    }
    return true;
}

int uclZdif::inRecord(qint64 address, int recordSize, bool stopAtFirstErased)
{
    std::optional<QByteArray> block;
    if (m_image.isOpen() && m_imageName == BinDumpPath()) {
        // The image the transfer holds open: one read where it is.
        QByteArray bytes(DumpBlockSize, Qt::Uninitialized);
        if (address >= 0 && ::pread(m_image.handle(), bytes.data(), DumpBlockSize, address) == DumpBlockSize)
            block = bytes;
    } else {
        block = ReadDumpBytes(BinDumpPath(), address, DumpBlockSize);
    }
    if (!block || recordSize <= 0)
        return 0;
    bool erased = false;
    bool used = false;
    for (int at = 0; at + recordSize <= block->size() && !(erased && used); at += recordSize) {
        bool allFF = true;
        for (int i = at; i < at + recordSize; ++i) {
            if (static_cast<quint8>(block->at(i)) != 0xFF) {
                allFF = false;
                break;
            }
        }
        if (allFF) {
            erased = true;
            if (stopAtFirstErased)
                break;
        } else {
            used = true;
        }
    }
    return (used ? 2 : 0) + (erased ? 1 : 0);
}

int uclZdif::FetchBlock(int block)
{
    QByteArray previous;
    int overruns = 0;
    for (int fetches = 0;; ++fetches) {
        BeginBlock(qint64(block) * DumpBlockSize);
        const int status = RunExchange(BlockRequest(block), LinkBlockRunning, {}, true);
        if (status != LinkCompleted) {
            // A late reply mixed into the block: ask for it again.
            if (BlockOverrun() && !Cancel() && overruns++ < Retry())
                continue;
            return status;
        }
        // A raw block carries no name: while an earlier request may still be
        // answered, the bytes could be that answer, so the block counts only
        // when the next fetch brings the same bytes.
        if (!LateReplyPossible() || (fetches > 0 && LastBlock() == previous)) {
            if (block >= 0 && block < m_fetched.size())
                m_fetched.setBit(block);
            return status;
        }
        if (fetches > 2 * (Retry() + 1)) {
            setStatus(LinkFailed);
            return LinkFailed;
        }
        previous = LastBlock();
    }
}

bool uclZdif::FetchBlocks(int firstBlock, int lastBlock, int recordSize, bool logEachBlock)
{
    int erasedRun = 0;
    // A block whose wait ended any other way than completed did not land,
    // whatever the blocks after it do.
    bool allCompleted = true;
    for (int b = firstBlock; b <= lastBlock; ++b) {
        if (FetchBlock(b) != LinkCompleted)
            allCompleted = false;
        QString progress = QStringLiteral("Get FLASH Image ");
        progress += BlockHex(b);
        emit DumpMessage(progress);
        if (logEachBlock && !m_imageFailed)
            AddLog(BlockDoneLogText());
        if (Status() == LinkFailed || Cancel())
            break;
        // A port lost (unplugged) after this block: the rest cannot come.
        if (b < lastBlock && !PortOpen()) {
            allCompleted = false;
            break;
        }
        if (recordSize != 0) {
            if (inRecord(qint64(b) * DumpBlockSize, recordSize, true) == 2)
                erasedRun = 0;
            else if (++erasedRun >= 3)
                break;
        }
    }
    SerialPort().EndBlockWait();
    // A cancel that came in with the last block still stops the transfer: the
    // next fetch would clear it.
    if (allCompleted && !Cancel() && !m_imageFailed && Status() == LinkCompleted)
        return true;
    setStatus(LinkReady);
    return false;
}

void uclZdif::FetchMissing(int firstBlock, int lastBlock, bool& allFetched)
{
    for (int b = firstBlock; b <= lastBlock && !Cancel() && !m_imageFailed; ++b) {
        if (b < m_fetched.size() && m_fetched.testBit(b))
            continue;
        int last = b;
        while (last < lastBlock && !(last + 1 < m_fetched.size() && m_fetched.testBit(last + 1)))
            ++last;
        if (!GetBinDump2(b, last, 0))
            allFetched = false;
        b = last;
    }
}

bool uclZdif::GetBinDump(const QString& path, int firstBlock, int lastBlock)
{
    SerialLogHold logOpen;
    setCancel(false);
    setBinaryRetry(false);
    emit DumpMessage(QStringLiteral("Initialize Local Image"));
    setBlockLength(DumpBlockSize);
    const bool whole = firstBlock == 0 && lastBlock == DumpBlockCount - 1;
    // The IrDA component makes the image itself when it is the route.
    if (!BeginImage(path, !QFileInfo::exists(path) || whole, IrdaRouted())) {
        setStatus(LinkReady);
        return false;
    }
    emit DumpMessage(QStringLiteral("Get FLASH Image"));
    const QDateTime start = QDateTime::currentDateTime();
    AddLog(LoadResText(5569, start));
    setCancel(false);
    setBinDumpPath(path);
    setBinaryRetry(false);
    const bool fetched = FetchBlocks(firstBlock, lastBlock, 0, true);
    const bool imageWhole = EndImage();
    if (!fetched || !imageWhole)
        LogTransferEnd(start);
    if (!imageWhole) {
        setStatus(LinkReady);
        return false;
    }
    return fetched;
}

bool uclZdif::GetBinDump2(int firstBlock, int lastBlock, int recordSize)
{
    SerialLogHold logOpen;
    setCancel(false);
    return FetchBlocks(firstBlock, lastBlock, recordSize, false);
}

bool uclZdif::GetFastBinDump(const QString& path)
{
    SerialLogHold logOpen;
    setCancel(false);
    setBinaryRetry(false);
    emit DumpMessage(QStringLiteral("Initialize Local Image"));
    setBlockLength(DumpBlockSize);
    // The IrDA component makes the image on either transport.
    if (!BeginImage(path, true, true)) {
        setStatus(LinkReady);
        return false;
    }
    emit DumpMessage(QStringLiteral("Get FLASH Image"));
    const QDateTime start = QDateTime::currentDateTime();
    AddLog(LoadResText(5569, start));
    setBinDumpPath(path);
    setCancel(false);
    setBinaryRetry(false);

    // Every block the plan needs must arrive: a failed fetch anywhere makes
    // the whole transfer fail, so a partial image is never taken as complete.
    bool allFetched = true;
    const auto fetch = [&](int first, int last, int recordSize) {
        if (!GetBinDump2(first, last, recordSize))
            allFetched = false;
    };
    // A block the image could not take ends the plan: nothing after it counts;
    // a port that was lost (unplugged) is asked no more.
    const auto stopped = [&] { return Cancel() || m_imageFailed || !PortOpen(); };
    const auto areaDone = [&] {
        if (stopped())
            return false;
        AddLog(QStringLiteral("---"));
        return true;
    };
    // Where what was fetched of a stretch holds data behind erased memory, or
    // a unit that begins erased but holds data, the run's early end proves
    // nothing: the rest of the stretch is fetched too, so that the walk reads
    // it as a complete read would.
    const auto completeIfUncertain = [&](int first, int last, qint64 unit) {
        if (stopped())
            return;
        const qint64 from = qint64(first) * DumpBlockSize;
        const qint64 size = qint64(last - first + 1) * DumpBlockSize;
        const auto bytes = ReadDumpBytes(BinDumpPath(), 0, int(DumpImageSize));
        if (bytes && FetchedPartUncertain(*bytes, m_fetched, from, size, unit))
            FetchMissing(first, last, allFetched);
    };
    // Every used part of an area is found by a probe of each flash sector's
    // first block (a writer that goes on behind erased memory, a ring's
    // erased run wherever it stands, across the area's end too, never hides
    // a sector from it) and of the stretch's last block.
    // A failed probe of a stretch's last block ends the plan; one of a
    // sector fails the transfer, and the plan goes on.
    const auto probe = [&](int block, int& lastUsed, bool ends = false) {
        if (!(block < m_fetched.size() && m_fetched.testBit(block)) && !GetBinDump2(block, block, 0)) {
            allFetched = false;
            return !ends && !stopped();
        }
        if (inRecord(qint64(block) * DumpBlockSize, DumpBlockSize, false) >= 2)
            lastUsed = qMax(lastUsed, block);
        return true;
    };
    // A stretch the writer fills from its start (a half, a ring): its run
    // from the start, then fetched from its start through the sector after
    // the last one a probe found used (a used last block: all of it, a ring
    // gone round), then whole where what came shows data behind erased
    // memory.
    const auto stretch = [&](int first, int last, const MemoryArea& area) {
        int lastUsed = -1;
        if (!probe(last, lastUsed, true))
            return false;
        // Its run from the start, ended early by erased records, finds data
        // that begins behind erased units of the first sector.
        fetch(first, last - 1, lastUsed >= 0 ? 0 : int(area.unit));
        if (stopped())
            return false;
        for (int b = first; b <= last; b += SectorBlocks)
            if (!probe(b, lastUsed))
                return false;
        if (lastUsed >= 0) {
            const int sectorEnd = first + ((lastUsed - first) / SectorBlocks + 2) * SectorBlocks - 1;
            FetchMissing(first, qMin(last, sectorEnd), allFetched);
        }
        completeIfUncertain(first, last, area.unit);
        return !stopped();
    };
    // An area of units larger than a block (the alarm trend slots): each
    // unit probed at each sector's first block. A slot whose first block
    // holds data is fetched through its header and first samples, then
    // sample by sample to where they end; one whose first sector is erased
    // but another holds data (a slot erase cut off) is fetched whole, so it
    // is named as a complete read names it.
    const auto slotArea = [&](const MemoryArea& area) {
        constexpr int sampleBytes = 16;
        const int blocks = int(area.unit / DumpBlockSize);
        for (int k = 0; k < area.Units(); ++k) {
            const int f = int(area.UnitAt(k) / DumpBlockSize);
            int lastUsed = -1;
            for (int b = f; b < f + blocks; b += SectorBlocks)
                if (!probe(b, lastUsed, b == f))
                    return false;
            if (inRecord(qint64(f) * DumpBlockSize, DumpBlockSize / 2, true) >= 2) {
                FetchMissing(f + 1, f + blocks / 2, allFetched);
                if (!stopped())
                    fetch(f + blocks / 2 + 1, f + blocks - 1, sampleBytes);
                completeIfUncertain(f + blocks / 2 + 1, f + blocks - 1, sampleBytes);
            } else if (lastUsed >= 0) {
                FetchMissing(f, f + blocks - 1, allFetched);
            }
            // A cancel inside a slot ends the plan here; the next probe would clear it.
            if (stopped())
                return false;
        }
        return true;
    };
    const auto fetchArea = [&](const MemoryArea& area) {
        if (area.unit > DumpBlockSize) {
            if (!slotArea(area))
                return false;
        } else {
            const int stretchBlocks = int(area.StretchSize() / DumpBlockSize);
            for (int first = area.FirstBlock(); first <= area.LastBlock(); first += stretchBlocks)
                if (!stretch(first, first + stretchBlocks - 1, area))
                    return false;
        }
        return areaDone();
    };
    bool planDone = true;
    for (const MemoryArea& area : MemoryAreas())
        if (!(planDone = fetchArea(area)))
            break;
    // The check before a clear compares blocks of the image with the
    // instrument's: each must be one the instrument sent, never an unfetched
    // 0xFF taken for erased memory. A block fetched here may show more data,
    // and so more blocks to check.
    while (planDone && !stopped()) {
        DumpImage fetchedImage(ReadDumpBytes(BinDumpPath(), 0, int(DumpImageSize)).value_or(QByteArray()));
        fetchedImage.SetFetchMap(m_fetched);
        QList<int> missing;
        for (const MemoryArea& area : MemoryAreas())
            for (const int b : MemoryCheckBlocks(fetchedImage, area))
                if (!m_fetched.testBit(b))
                    missing << b;
        if (missing.isEmpty())
            break;
        const qsizetype before = m_fetched.count(true);
        for (const int b : std::as_const(missing))
            FetchMissing(b, b, allFetched);
        if (m_fetched.count(true) == before)
            break;
    }

    const bool imageWhole = EndImage();
    if (planDone && allFetched && imageWhole && Status() == LinkCompleted) {
        AddLog(LoadResText(5570, QDateTime::currentDateTime(), ElapsedSince(start)));
        return true;
    }
    LogTransferEnd(start);
    setStatus(LinkReady);
    return false;
}

void uclZdif::LogTransferEnd(const QDateTime& start)
{
    // The serial log tells the end of a transfer that failed or was cancelled
    // as it tells one that finished.
    AddLog(LoadResText(Cancel() ? 22171 : 22170, QDateTime::currentDateTime(), ElapsedSince(start)));
}

