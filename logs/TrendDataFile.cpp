#include "TrendDataFile.h"

#include "BinaryLogHeader.h"
#include "FileNames.h"
#include "Globals.h"
#include "RegularFile.h"
#include "ResText.h"
#include "SafeSave.h"
#include "TrendAsides.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

float storedToValue(float stored)
{
    if (stored == 0.0f)
        return -101.0f;
    if (stored == -100.0f)
        return 0.0f;
    return stored;
}

// One record's bytes decoded: its date and gas values 1 to 5.
void decodeRecordAt(const char* r, double& date, float values[kTrendGases])
{
    date = qFromLittleEndian<double>(r);
    for (int g = 0; g < kTrendGases; ++g)
        values[g] = storedToValue(qFromLittleEndian<float>(r + 8 + 4 * g));
}

} // namespace

QString TrendFileName(const QString& name)
{
    return CleanFileName(name);
}

QString TrendFilePath(const QString& folderID, const QString& names)
{
    const QString folder = TrendFolderPath(folderID);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(TrendFileName(names) + QStringLiteral(".Dat"));
}

QString ReadableTrendFilePath(const QString& folderID, const QString& names)
{
    const QString path = TrendFilePath(folderID, names);
    return RealPathIsInside(path, DataFolder) ? path : QString();
}

QString TrendFileRefusal(const QString& folderID, const QString& names)
{
    const QString path = TrendFilePath(folderID, names);
    if (path.isEmpty())
        return LoadResText(22131, folderID, names);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (RealPathIsInside(path, DataFolder))
        return QString();
    const QString target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    return LoadResText(22130, QDir::toNativeSeparators(path), QDir::toNativeSeparators(target),
        QDir::toNativeSeparators(DataFolder));
}

bool PutTrendValue(int32_t n, QFile& file, int16_t gas, float value, double date)
{
    const qint64 record = (static_cast<qint64>(n) - 1) * kTrendRecordSize;
    const qint64 place = record + 8 + (static_cast<qint64>(gas) - 1) * 4;
    if (record < 0 || place < 0)
        return false;
    char d[8];
    qToLittleEndian(date, d);
    if (!file.seek(record) || file.write(d, 8) != 8)
        return false;
    const float stored = value == 0.0f ? -100.0f : value;
    char v[4];
    qToLittleEndian(stored, v);
    return file.seek(place) && file.write(v, 4) == 4 && file.flush();
}

bool CloseWrittenTrendFile(QFile& file, QString* error)
{
    if (!file.isOpen())
        return true;
    const bool flushed = file.flush();
    file.close();
    const bool ok = flushed && file.error() == QFileDevice::NoError;
    if (!ok && error)
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
    return ok;
}

namespace {
constexpr qint64 kChunkSize = 256 * 1024;
constexpr size_t kChunks = 8;
} // namespace

TrendFileWriter::TrendFileWriter(QFile& file, std::function<bool(QString& reason)> open)
    : m_file(file)
    , m_open(std::move(open))
    , m_fileSize(file.isOpen() ? file.size() : 0)
    , m_end(m_fileSize)
{
    m_chunks.reserve(kChunks);
    if (!file.isOpen() && !m_open)
        fail();
}

bool TrendFileWriter::fileOpen()
{
    if (m_file.isOpen())
        return true;
    QString reason;
    if (!m_open || !m_open(reason)) {
        fail(reason);
        return false;
    }
    return true;
}

void TrendFileWriter::fail(const QString& reason)
{
    // A short write (the disk filled up within it) leaves no error on the file.
    if (!m_failed)
        m_error = m_file.fileName() + QStringLiteral(": ")
            + (reason.isEmpty() ? FileWriteFailureReason(m_file) : reason);
    m_failed = true;
}

TrendFileWriter::~TrendFileWriter()
{
    Flush();
}

void TrendFileWriter::CompareWith(QFile* twin)
{
    // only from the start: what was written already was not compared
    if (!m_failed && m_fileSize == 0 && m_end == 0 && m_chunks.empty()) {
        m_twin = twin;
        m_twinSize = twin ? twin->size() : 0;
    }
}

bool TrendFileWriter::WriteHeldBack()
{
    QFile* twin = std::exchange(m_twin, nullptr);
    const std::map<qint64, qint64> held = std::exchange(m_heldBack, {});
    if (!twin || m_failed)
        return !m_failed;
    if (!held.empty() && !fileOpen())
        return false;
    QByteArray bytes(kChunkSize, Qt::Uninitialized);
    for (const auto& [index, n] : held) {
        const qint64 start = index * kChunkSize;
        QString reason;
        if (!twin->seek(start) || twin->read(bytes.data(), n) != n) {
            fail(twin->fileName() + QStringLiteral(": ") + twin->errorString());
            return false;
        }
        if (!WriteFileAt(m_file, start, bytes.constData(), n, &reason)) {
            fail(reason);
            return false;
        }
    }
    return true;
}

bool TrendFileWriter::twinHolds(qint64 start, const char* data, qint64 n)
{
    // Read a piece at a time into one buffer: memory stays bounded however
    // long the file, and a read costs less than mapping and faulting in its
    // pages would.
    if (start + n > m_twinSize)
        return false;
    if (m_twinBytes.size() < n)
        m_twinBytes.resize(n);
    return m_twin->seek(start) && m_twin->read(m_twinBytes.data(), n) == n
        && std::memcmp(m_twinBytes.constData(), data, static_cast<size_t>(n)) == 0;
}

bool TrendFileWriter::Put(int32_t n, int16_t gas, float value, double date)
{
    const qint64 record = (static_cast<qint64>(n) - 1) * kTrendRecordSize;
    const qint64 place = record + 8 + (static_cast<qint64>(gas) - 1) * 4;
    if (record < 0 || place < 0 || m_failed)
        return false;
    char d[8];
    qToLittleEndian(date, d);
    const float stored = value == 0.0f ? -100.0f : value;
    char v[4];
    qToLittleEndian(stored, v);
    if (m_last && gas >= 1 && gas <= kTrendGases && record / kChunkSize == m_last->index
        && (place + 3) / kChunkSize == m_last->index && place % kChunkSize + 4 <= m_last->bytes.size()) {
        // the whole record lies in the piece of the write before: a long
        // log's samples nearly all do
        char* bytes = m_last->bytes.data();
        std::memcpy(bytes + record % kChunkSize, d, 8);
        std::memcpy(bytes + place % kChunkSize, v, 4);
        m_end = qMax(m_end, place + 4);
        m_last->used = ++m_clock;
        return true;
    }
    return write(record, d, 8) && write(place, v, 4);
}

bool TrendFileWriter::PadTo(qint64 end)
{
    if (m_failed)
        return false;
    static const char zeros[kTrendRecordSize] = {};
    while (m_end < end) {
        const int n = static_cast<int>(qMin<qint64>(end - m_end, kTrendRecordSize));
        if (!write(m_end, zeros, n))
            return false;
    }
    return true;
}

bool TrendFileWriter::write(qint64 at, const char* data, int n)
{
    while (n > 0) {
        // most writes fall into the piece of the write before
        Chunk* c = m_last && m_last->index == at / kChunkSize ? m_last : chunk(at / kChunkSize);
        if (!c)
            return false;
        const qint64 offset = at % kChunkSize;
        const int part = static_cast<int>(qMin<qint64>(n, kChunkSize - offset));
        std::memcpy(room(*c, offset + part) + offset, data, static_cast<size_t>(part));
        at += part;
        data += part;
        n -= part;
        m_end = qMax(m_end, at);
        c->used = ++m_clock;
        m_last = c;
    }
    return true;
}

// The piece's bytes up to size at least, what was not there before 0. A piece
// grows in steps (a short log's file is far smaller than a piece).
char* TrendFileWriter::room(Chunk& c, qint64 size)
{
    const qsizetype had = c.bytes.size();
    if (size > had) {
        const qsizetype grown = qMin<qint64>(kChunkSize, std::max<qint64>({ size, 2 * had, 4096 }));
        if (c.bytes.capacity() < kChunkSize)
            c.bytes.reserve(kChunkSize); // room untouched costs nothing; a copy at each step would
        c.bytes.resize(grown);
        std::memset(c.bytes.data() + had, 0, static_cast<size_t>(grown - had));
    }
    return c.bytes.data();
}

TrendFileWriter::Chunk* TrendFileWriter::chunk(qint64 index)
{
    for (Chunk& c : m_chunks) {
        if (c.index == index) {
            c.used = ++m_clock;
            return &c;
        }
    }
    Chunk* slot = nullptr;
    if (m_chunks.size() < kChunks) {
        slot = &m_chunks.emplace_back();
    } else {
        slot = &m_chunks.front();
        for (Chunk& c : m_chunks)
            if (c.used < slot->used)
                slot = &c;
        if (!writeBack(*slot))
            return nullptr;
    }
    // What the file already holds there is kept; bytes past its end read 0,
    // as a write past the end would leave them.
    slot->index = index;
    slot->used = ++m_clock;
    slot->bytes.resize(0); // the room of a piece written back is reused
    const qint64 start = index * kChunkSize;
    if (m_twin) {
        // Nothing is in the file yet: what was held back there is twin's,
        // anything else reads 0 as a part never written does.
        const auto held = m_heldBack.find(index);
        if (held != m_heldBack.end()) {
            if (!m_twin->seek(start) || m_twin->read(room(*slot, held->second), held->second) != held->second) {
                fail(m_twin->fileName() + QStringLiteral(": ") + m_twin->errorString());
                slot->index = -1;
                return nullptr;
            }
            m_heldBack.erase(held);
        }
    } else if (start < m_fileSize) {
        const qint64 n = qMin(kChunkSize, m_fileSize - start);
        if (!m_file.seek(start) || m_file.read(room(*slot, n), n) != n) {
            fail();
            slot->index = -1;
            return nullptr;
        }
    }
    return slot;
}

bool TrendFileWriter::writeBack(Chunk& c)
{
    if (c.index < 0)
        return true;
    const qint64 start = c.index * kChunkSize;
    const qint64 n = qMin(kChunkSize, m_end - start);
    if (n > 0)
        room(c, n); // a piece the file goes on behind holds 0 where it was not written
    if (m_twin && n > 0 && twinHolds(start, c.bytes.constData(), n)) {
        m_heldBack[c.index] = n;
        m_fileSize = qMax(m_fileSize, start + n);
        c.index = -1;
        return true;
    }
    if (m_twin && !WriteHeldBack()) {
        c.index = -1;
        return false;
    }
    QString reason;
    if (n > 0 && fileOpen() && !WriteFileAt(m_file, start, c.bytes.constData(), n, &reason))
        fail(reason);
    if (!m_failed)
        m_fileSize = qMax(m_fileSize, start + qMax<qint64>(n, 0));
    c.index = -1;
    return !m_failed;
}

bool TrendFileWriter::Flush()
{
    // In file order, so the file only ever grows at its end.
    std::sort(
        m_chunks.begin(), m_chunks.end(), [](const Chunk& a, const Chunk& b) { return a.index < b.index; });
    for (Chunk& c : m_chunks)
        writeBack(c);
    m_chunks.clear();
    m_last = nullptr;
    if (!m_failed && m_file.isOpen() && !m_file.flush())
        fail();
    return !m_failed;
}

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why no trend file may be made in folder: it leads, every link followed,
// out of DataFolder (the rule the readers apply). Empty when it may.
QString folderRefusal(const QString& folder)
{
    if (RealPathIsInside(folder, DataFolder))
        return QString();
    return LoadResText(22440, QDir::toNativeSeparators(folder),
        QDir::toNativeSeparators(QFileInfo(folder).canonicalFilePath()),
        QDir::toNativeSeparators(DataFolder));
}

} // namespace

FreshTrendFile::FreshTrendFile(const QString& target, const QString& shown)
    : m_target(target)
    , m_shown(shown.isEmpty() ? target : shown)
{
}

FreshTrendFile::~FreshTrendFile()
{
    Drop();
}

bool FreshTrendFile::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = QDir::toNativeSeparators(m_shown) + QStringLiteral(": ") + reason;
    Drop();
    return false;
}

QString FreshTrendFile::ErrorString() const
{
    if (!m_error.isEmpty() || !m_writer || !m_writer->Failed())
        return m_error;
    // The writer names the file it writes aside; the user knows the log's.
    const QString prefix = m_file.fileName() + QStringLiteral(": ");
    const QString reason = m_writer->ErrorString();
    return QDir::toNativeSeparators(m_shown) + QStringLiteral(": ")
        + (reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason);
}

bool FreshTrendFile::Open()
{
    Drop();
    if (m_target.isEmpty())
        return fail(QStringLiteral("no trend data folder"));
    // The rule the readers apply, before anything is made: a folder that is
    // a link out of the data folder would take the samples outside it.
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!MakeTrendFolder(folder, &m_error))
        return false;
    m_error = folderRefusal(folder);
    if (!m_error.isEmpty())
        return false;
    m_newPath = AsidePathOf(m_target);
    m_file.setFileName(m_newPath);
    m_sameAsTwin = false;
    m_twin.close();
    const bool twin = !m_twinPath.isEmpty() && RealPathIsInside(m_twinPath, DataFolder)
        && OpenRegularFile(m_twin, m_twinPath, QIODevice::ReadOnly) && m_twin.size() > 0;
    // Compared with a stored file, the new one is made only once a record
    // differs: a log found the same makes nothing on the disk.
    if (!twin && !makeFile()) {
        Drop();
        return false;
    }
    m_writer = std::make_unique<TrendFileWriter>(m_file, [this](QString& reason) {
        if (makeFile())
            return true;
        reason = m_error;
        return false;
    });
    if (twin)
        m_writer->CompareWith(&m_twin);
    return true;
}

bool FreshTrendFile::makeFile()
{
    // One left by an earlier run of this process id: only its name is ours.
    ::unlink(QFile::encodeName(m_newPath).constData());
    // Recorded first, so that a start after a kill finds it.
    if (QString reason; !RecordTrendAside(m_newPath, &reason)) {
        m_error = QDir::toNativeSeparators(m_shown) + QStringLiteral(": ") + reason;
        m_newPath.clear();
        return false;
    }
    // NewOnly creates the file or fails: never a link's target, never an old file.
    if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
        return true;
    TrendAsideGone(m_newPath);
    // What is in the way is named where it lies: a folder or the like at the
    // new file's own path (which the unlink above could not take).
    struct stat st {};
    if (::lstat(QFile::encodeName(m_newPath).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        m_error = QDir::toNativeSeparators(m_newPath) + QStringLiteral(": ") + LoadResText(22251);
    else if (m_error.isEmpty())
        m_error = QDir::toNativeSeparators(m_shown) + QStringLiteral(": ") + m_file.errorString();
    // nothing of ours to remove there
    m_newPath.clear();
    return false;
}

// Whether every byte of the size records equals the twin: the twin is that
// long and every part of the file was compared with it.
bool TrendFileWriter::HeldBackWhole(qint64 size) const
{
    if (!m_twin || m_twin->size() != size)
        return false;
    qint64 covered = 0;
    for (const auto& [index, n] : m_heldBack) {
        if (index * kChunkSize != covered)
            return false;
        covered += n;
    }
    return covered == size;
}

bool FreshTrendFile::Commit(int64_t records, TrendFolderSync& folders)
{
    return Finish(records) && Place(m_target, folders);
}

bool FreshTrendFile::Finish(int64_t records)
{
    if (!m_writer)
        return fail(QStringLiteral("not written"));
    const qint64 size = records * kTrendRecordSize;
    if (!m_writer->PadTo(size) || !m_writer->Flush()) {
        // The writer kept what the system said when the write failed.
        const QString prefix = m_file.fileName() + QStringLiteral(": ");
        const QString reason = m_writer->ErrorString();
        return fail(reason.startsWith(prefix) ? reason.mid(prefix.size()) : FileWriteFailureReason(m_file));
    }
    if (m_writer->HeldBackWhole(size)) {
        // the stored file holds these records: nothing of them was written,
        // and no new file made
        m_writer.reset();
        m_sameAsTwin = true;
        m_finished = true;
        return true;
    }
    if (!m_writer->WriteHeldBack()) {
        if (!m_error.isEmpty()) { // the new file could not be made
            Drop();
            return false;
        }
        const QString prefix = m_file.fileName() + QStringLiteral(": ");
        const QString reason = m_writer->ErrorString();
        return fail(reason.startsWith(prefix) ? reason.mid(prefix.size()) : reason);
    }
    m_twin.close();
    // records that end before the stored file's (none written differ)
    if (!m_file.isOpen() && !makeFile()) {
        Drop();
        return false;
    }
    if (m_file.size() != size)
        return fail(QStringLiteral("%1 bytes written where %2 records make %3")
                        .arg(m_file.size())
                        .arg(records)
                        .arg(size));
    // Synced only when it is placed: a file that turns out to hold a log
    // stored already goes again without ever being forced to the disk.
    m_writer.reset();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    m_finished = true;
    return true;
}

namespace {

// Forces a closed file's data to the disk; false with the reason.
bool syncFileData(const QString& path, QString& reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    const int e = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        reason = systemReason(e);
    return synced;
}

} // namespace

bool FreshTrendFile::Place(const QString& target, TrendFolderSync& folders)
{
    if (!m_finished)
        return fail(QStringLiteral("not written"));
    const QString folder = QFileInfo(target).absolutePath();
    m_error = folderRefusal(folder);
    if (!m_error.isEmpty()) {
        Drop();
        return false;
    }
    if (m_sameAsTwin && !writeTwinCopy())
        return false;
    QString reason;
    if (!syncFileData(m_newPath, reason))
        return fail(reason);
    // The rename replaces a link at the target, never what it points to.
    if (::rename(QFile::encodeName(m_newPath).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(systemReason(errno));
    TrendAsideGone(m_newPath);
    m_newPath.clear();
    m_finished = false;
    folders.Add(folder);
    return true;
}

// The records equal the stored file's and must be placed under another
// name: the new file is made from it after all.
bool FreshTrendFile::writeTwinCopy()
{
    QFile copy(m_newPath);
    if (QString reason; !RecordTrendAside(m_newPath, &reason))
        return fail(reason);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(copy.errorString());
    m_sameAsTwin = false; // from here on the new file is ours to remove
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    const qint64 size = m_twin.size();
    for (qint64 at = 0; at < size;) {
        const qint64 n = qMin<qint64>(bytes.size(), size - at);
        QString reason;
        if (!m_twin.seek(at) || m_twin.read(bytes.data(), n) != n)
            return fail(m_twin.fileName() + QStringLiteral(": ") + m_twin.errorString());
        if (!WriteFileAt(copy, at, bytes.constData(), n, &reason))
            return fail(reason);
        at += n;
    }
    copy.close();
    m_twin.close();
    if (copy.error() != QFileDevice::NoError)
        return fail(copy.errorString());
    return true;
}

bool TrendFolderSync::Sync()
{
    const QSet<QString> folders = std::exchange(m_folders, {});
    bool all = true;
    for (const QString& folder : folders) {
        QString reason;
        if (!SyncFolder(folder, &reason)) {
            if (all)
                m_error = folder + QStringLiteral(": ") + reason;
            all = false;
        }
    }
    return all;
}

void FreshTrendFile::Drop()
{
    m_finished = false;
    m_sameAsTwin = false;
    m_writer.reset();
    if (m_file.isOpen())
        m_file.close();
    m_twin.close();
    if (!m_newPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_newPath).constData());
        TrendAsideGone(m_newPath);
    }
    m_newPath.clear();
}

bool GetTrendValue(int32_t n, QFile& file, int16_t gas, float& value)
{
    const qint64 place
        = (static_cast<qint64>(n) - 1) * kTrendRecordSize + 8 + (static_cast<qint64>(gas) - 1) * 4;
    if (place < 0)
        return false;
    char v[4] = { 0, 0, 0, 0 };
    if (place < file.size()) {
        if (!file.seek(place))
            return false;
        if (file.read(v, 4) < 0)
            return false;
    }
    value = storedToValue(qFromLittleEndian<float>(v));
    return true;
}

int64_t TrendRecordCount(int64_t fileSize)
{
    if (fileSize <= 0)
        return 0;
    return (fileSize + kTrendRecordSize - 1) / kTrendRecordSize;
}

void DecodeTrendRecord(const QByteArray& bytes, double& date, float values[kTrendGases])
{
    char r[kTrendRecordSize];
    std::memset(r, 0, sizeof r);
    std::memcpy(r, bytes.constData(), static_cast<size_t>(qMin<qsizetype>(bytes.size(), kTrendRecordSize)));
    decodeRecordAt(r, date, values);
}

namespace {
// A small piece serves the rows in view or one point of a graph; a pass
// reads large ones.
constexpr int64_t kReadPieceRecords = 128;
constexpr size_t kReadPieces = 16;
constexpr int64_t kPassPieceRecords = 32768;
// Passes side by side, and the dates of a graph's points, read smaller ones:
// each reader's buffers stay in its core's cache and under what the
// allocator maps afresh for every use.
constexpr int64_t kPartPieceRecords = 4096;
// Pieces a part reads between two looks at the file.
constexpr int kLookPieces = 32;
// Records of dates read together while no more than this lies between two.
constexpr int64_t kDatesGapRecords = 1024;

} // namespace

namespace {
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
template <class Identity> bool sameTimes(const Identity& a, const Identity& b)
{
    return sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}
// Times that keep moving while what was read is compared (or read) are
// given up on after this many rounds: the file is then taken as changed.
constexpr int kSameAttempts = 4;
// Digests of stretches read kept before the whole file's are taken instead.
constexpr size_t kReadNotes = 1 << 16;
// Cached pieces are served this long before the file is looked at again.
constexpr qint64 kRecheckMs = 100;
qint64 nowMs()
{
    // a coarse clock: read for every record a view asks for
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

bool TrendFileReader::Open(const QString& path, QString* error)
{
    m_file.close();
    m_pieces.clear();
    m_last = nullptr;
    m_records = 0;
    m_bytes = 0;
    m_error.clear();
    m_changed = false;
    m_path = path;
    m_name = QFile::encodeName(path);
    if (!OpenRegularFile(m_file, path, QIODevice::ReadOnly, error))
        return false;
    struct stat held {};
    if (::fstat(m_file.handle(), &held) != 0) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        m_file.close();
        return false;
    }
    m_identity = { held.st_dev, held.st_ino, held.st_size, held.st_mtim, held.st_ctim };
    m_read.clear();
    m_readBytes = 0;
    m_readWhole = false;
    m_wholeAfter = 2 * static_cast<int64_t>(held.st_size);
    m_seed = static_cast<size_t>(QRandomGenerator::global()->generate64());
    m_checkedAt = nowMs();
    if (!unchanged()) {
        if (error)
            *error = m_error;
        m_file.close();
        return false;
    }
    m_bytes = held.st_size;
    m_records = TrendRecordCount(m_bytes);
    return true;
}

TrendFileReader::Look TrendFileReader::look(const Identity& as, struct stat* seen) const
{
    struct stat held {};
    struct stat named {};
    // a link inside the data folder names the file it leads to
    const bool found = ::lstat(m_name.constData(), &named) == 0
        && (!S_ISLNK(named.st_mode) || ::stat(m_name.constData(), &named) == 0);
    if (::fstat(m_file.handle(), &held) != 0 || !found || held.st_dev != as.device || held.st_ino != as.inode
        || held.st_size != as.size || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return Look::Other;
    if (seen)
        *seen = held;
    // a touch, a link or a mode: the times move, what the file holds may not
    return sameTime(held.st_mtim, as.modified) && sameTime(held.st_ctim, as.changed)
        ? Look::Same
        : Look::TimesMoved;
}

bool TrendFileReader::unchanged()
{
    if (m_changed)
        return false;
    for (int attempt = 0;; ++attempt) {
        struct stat held {};
        const Look now = look(&held);
        m_checkedAt = nowMs();
        if (now == Look::Same)
            return true;
        // (a file whose times keep moving is not found the same)
        if (now == Look::Other || attempt >= kSameAttempts) {
            // the pieces stay until the reader is done with them: a read
            // that fails here may be filling one
            lostFile();
            return false;
        }
        // What was read is compared once the clock has left the tick of
        // the times seen: a write after that moves them again.
        if (!WaitPastFileTick(held.st_ctim)) {
            lostFile();
            return false;
        }
        const int same = readStillSame();
        if (same > 0) {
            readFailed(same);
            return false;
        }
        if (same < 0) {
            lostFile();
            return false;
        }
        struct stat after {};
        if (look(&after) == Look::TimesMoved && sameTime(after.st_mtim, held.st_mtim)
            && sameTime(after.st_ctim, held.st_ctim)) {
            m_identity.modified = held.st_mtim;
            m_identity.changed = held.st_ctim;
        }
    }
}

int TrendFileReader::readStillSame() const
{
    QByteArray bytes;
    for (const auto& [stretch, digest] : m_read) {
        if (const int failure = preadAt(stretch.first, stretch.second, bytes))
            return failure;
        if (noteOf(stretch.first, stretch.second, bytes).digest != digest)
            return -1;
    }
    return 0;
}

TrendFileReader::ReadNote TrendFileReader::noteOf(int64_t first, int64_t count, const QByteArray& bytes) const
{
    return { first, count, qHashBits(bytes.constData(), static_cast<size_t>(bytes.size()), m_seed) };
}

bool TrendFileReader::keepRead(const ReadNote& note)
{
    if (m_readWhole || m_changed)
        return !m_changed;
    const auto [at, made] = m_read.try_emplace({ note.first, note.count }, note.digest);
    if (!made) {
        // the same stretch read twice, the file found the same each time
        if (at->second != note.digest) {
            lostFile();
            return false;
        }
        return true;
    }
    m_readBytes += note.count * kTrendRecordSize;
    if (m_readBytes > m_wholeAfter || m_read.size() > kReadNotes)
        keepWholeFile();
    return true;
}

void TrendFileReader::keepWholeFile()
{
    // tried again only after as much more is read
    m_wholeAfter = 2 * m_readBytes;
    std::map<std::pair<int64_t, int64_t>, size_t> whole;
    QByteArray bytes;
    if (look() != Look::Same)
        return;
    for (int64_t first = 0; first < m_records; first += kPassPieceRecords) {
        const int64_t count = std::min(kPassPieceRecords, m_records - first);
        if (preadAt(first, count, bytes) != 0)
            return;
        whole.emplace(std::make_pair(first, count), noteOf(first, count, bytes).digest);
    }
    if (look() != Look::Same)
        return;
    m_read = std::move(whole);
    m_readWhole = true;
}

void TrendFileReader::lostFile()
{
    if (!m_changed) {
        m_changed = true;
        m_last = nullptr;
        m_error = LoadResText(23052, QDir::toNativeSeparators(m_path));
    }
}

int TrendFileReader::preadAt(int64_t first, int64_t count, QByteArray& bytes) const
{
    const qint64 size = count * kTrendRecordSize;
    bytes.resize(size);
    qint64 got = 0;
    int failure = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_file.handle(), bytes.data() + got, static_cast<size_t>(size - got),
            static_cast<off_t>(first * kTrendRecordSize + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = errno;
        if (n <= 0)
            break;
        got += n;
    }
    // past the end reads as zeros; the rest is overwritten, so only that is cleared
    if (got < size)
        std::memset(bytes.data() + std::max<qint64>(got, 0), 0, static_cast<size_t>(size - std::max<qint64>(got, 0)));
    if (failure != 0) {
        std::memset(bytes.data(), 0, static_cast<size_t>(size));
        return failure;
    }
    // a file that ends before its size as opened was cut (a last record may be short)
    const qint64 there = std::min<qint64>(size, m_bytes - first * kTrendRecordSize);
    if (got < there) {
        std::memset(bytes.data(), 0, static_cast<size_t>(size));
        return -1;
    }
    return 0;
}

bool TrendFileReader::readFailed(int failure)
{
    if (failure > 0 && m_error.isEmpty())
        m_error = m_path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure));
    if (failure < 0)
        lostFile();
    return failure == 0;
}

bool TrendFileReader::preadRecords(int64_t first, int64_t count, QByteArray& bytes)
{
    return readFailed(preadAt(first, count, bytes));
}

bool TrendFileReader::readRecords(int64_t first, int64_t count, QByteArray& bytes)
{
    auto none = [&] {
        bytes.resize(count * kTrendRecordSize);
        std::memset(bytes.data(), 0, static_cast<size_t>(bytes.size()));
        return false;
    };
    for (int attempt = 0;; ++attempt) {
        if (!unchanged())
            return none();
        const Identity before = m_identity;
        if (!preadRecords(first, count, bytes))
            return false;
        // what was read is the file's as opened only while it still is
        if (!unchanged())
            return none();
        if (sameTimes(before, m_identity))
            return keepRead(noteOf(first, count, bytes)) || none();
        // the times moved during the read: read again
        if (attempt >= kSameAttempts) {
            lostFile();
            return none();
        }
    }
}

bool TrendFileReader::Read(int64_t n, double& date, float values[kTrendGases])
{
    static const char zeros[kTrendRecordSize] = {};
    if (n < 0 || n >= m_records) {
        decodeRecordAt(zeros, date, values);
        return true;
    }
    const int64_t first = n / kReadPieceRecords * kReadPieceRecords;
    if (m_changed || (nowMs() - m_checkedAt >= kRecheckMs && !unchanged())) {
        m_pieces.clear();
        decodeRecordAt(zeros, date, values);
        return false;
    }
    Piece* piece = m_last && m_last->first == first ? m_last : nullptr;
    for (size_t i = 0; !piece && i < m_pieces.size(); ++i)
        if (m_pieces[i].first == first)
            piece = &m_pieces[i];
    if (!piece) {
        if (m_pieces.size() < kReadPieces) {
            m_pieces.reserve(kReadPieces); // the pieces never move
            piece = &m_pieces.emplace_back();
        } else {
            piece = &m_pieces.front();
            for (Piece& p : m_pieces)
                if (p.used < piece->used)
                    piece = &p;
        }
        piece->first = first;
        if (!readRecords(first, std::min(kReadPieceRecords, m_records - first), piece->bytes)) {
            piece->first = -1;
            m_last = nullptr;
            // a changed file is never read again: its pieces go
            if (m_changed)
                m_pieces.clear();
            decodeRecordAt(zeros, date, values);
            return false;
        }
    }
    piece->used = ++m_clock;
    m_last = piece;
    decodeRecordAt(piece->bytes.constData() + (n - first) * kTrendRecordSize, date, values);
    return true;
}

bool TrendFileReader::ForEach(int64_t from, int64_t to,
    const std::function<bool(int64_t n, double date, const float* values)>& each, const TrendPassProgress& progress)
{
    return ForEachPiece(
        from, to,
        [&each](int64_t first, int64_t count, const double* dates, const float* values) {
            for (int64_t i = 0; i < count; ++i)
                if (!each(first + i, dates[i], values + i * kTrendGases))
                    return false;
            return true;
        },
        progress);
}

namespace {
// count records as read into dates and values (kTrendGases a record).
void decodePiece(const QByteArray& bytes, int64_t count, std::vector<double>& dates, std::vector<float>& values)
{
    dates.resize(static_cast<size_t>(count));
    values.resize(static_cast<size_t>(count) * kTrendGases);
    const char* r = bytes.constData();
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // the bytes as they lie, then the stored values turned into readings
        for (int64_t i = 0; i < count; ++i, r += kTrendRecordSize) {
            std::memcpy(&dates[static_cast<size_t>(i)], r, sizeof(double));
            std::memcpy(values.data() + i * kTrendGases, r + 8, kTrendGases * sizeof(float));
        }
        for (float& v : values)
            v = storedToValue(v);
    } else {
        for (int64_t i = 0; i < count; ++i, r += kTrendRecordSize)
            decodeRecordAt(r, dates[static_cast<size_t>(i)], values.data() + i * kTrendGases);
    }
}
} // namespace

bool TrendFileReader::ForEachPiece(int64_t from, int64_t to,
    const std::function<bool(int64_t first, int64_t count, const double* dates, const float* values)>& each,
    const TrendPassProgress& progress)
{
    from = std::max<int64_t>(from, 0);
    to = std::min(to, m_records);
    QByteArray bytes;
    std::vector<double> dates;
    std::vector<float> values;
    for (int64_t first = from; first < to;) {
        const int64_t count = std::min(kPassPieceRecords, to - first);
        if (!readRecords(first, count, bytes))
            return false;
        decodePiece(bytes, count, dates, values);
        if (!each(first, count, dates.data(), values.data()))
            return true;
        first += count;
        if (progress)
            progress(first - from, to - from);
    }
    return true;
}

bool TrendFileReader::ForEachPieceInParts(const std::vector<int64_t>& starts, int64_t to, int64_t lead,
    const std::function<bool(int part, int64_t first, int64_t count, const double* dates, const float* values)>& each,
    const std::function<bool(int part)>& settle, const TrendPassProgress& progress)
{
    to = std::min(to, m_records);
    const int parts = static_cast<int>(starts.size());
    if (parts == 0 || !unchanged())
        return false;
    auto partFrom = [&](int c) { return c == 0 ? std::max<int64_t>(starts[0], 0) : std::max<int64_t>(starts[c] - lead, 0); };
    auto partTo = [&](int c) { return c + 1 < parts ? std::min(starts[c + 1], to) : to; };
    const int64_t total = std::max<int64_t>(to - partFrom(0), 0);
    std::atomic<int64_t> done { 0 };
    // Per part: the stretches it read, and where it stopped when only the
    // file's times moved (they are looked into here, after the parts).
    std::vector<std::vector<ReadNote>> notes(static_cast<size_t>(parts));
    std::vector<int64_t> stops(static_cast<size_t>(parts), 0);
    constexpr int kTimesMoved = -2;
    // (the parts compare with the file as found now: what may change
    // meanwhile here is left alone on their threads)
    const Identity as = m_identity;
    // A part's pieces in order; only what never changes after Open is used
    // here, so parts run at once. The file is looked at before the part's
    // first read, after every kLookPieces pieces and after its last: a look
    // at each piece cost a long log's open a fifth of its time, in syscalls
    // the parts made side by side. Every piece read is noted, so what a
    // part passed on before a look found the times moved is compared with
    // the file (unchanged) before the part goes on.
    // The failure that ended it: an error number, -1 for a file no longer as
    // opened, kTimesMoved, 0 for none.
    auto pass = [&](int c) {
        QByteArray bytes;
        std::vector<double> dates;
        std::vector<float> values;
        const int64_t start = std::max(starts[c], partFrom(c));
        int64_t first = partFrom(c);
        auto looked = [&] {
            const Look seen = look(as);
            if (seen == Look::Same)
                return 0;
            stops[static_cast<size_t>(c)] = first;
            return seen == Look::Other ? -1 : kTimesMoved;
        };
        if (const int failure = looked())
            return failure;
        int sinceLook = 0;
        for (const int64_t end = partTo(c); first < end;) {
            const int64_t count = std::min(kPartPieceRecords, end - first);
            if (const int failure = preadAt(first, count, bytes))
                return failure;
            notes[static_cast<size_t>(c)].push_back(noteOf(first, count, bytes));
            decodePiece(bytes, count, dates, values);
            if (!each(c, first, count, dates.data(), values.data())) {
                first = end; // nothing more of the part is wanted
                return looked();
            }
            done += first + count - std::max(first, start);
            first += count;
            if (++sinceLook == kLookPieces || first >= end) {
                sinceLook = 0;
                if (const int failure = looked())
                    return failure;
            }
            if (c == 0 && progress)
                progress(done, total);
        }
        return 0;
    };
    std::vector<std::future<int>> others;
    for (int c = 1; c < parts; ++c)
        others.push_back(std::async(std::launch::async, pass, c));
    std::vector<int> failures(static_cast<size_t>(parts), 0);
    failures[0] = pass(0);
    for (int c = 1; c < parts; ++c) {
        std::future<int>& other = others[static_cast<size_t>(c - 1)];
        while (other.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            if (progress)
                progress(done, total);
        failures[static_cast<size_t>(c)] = other.get();
    }
    if (progress && total > 0)
        progress(done, total);
    for (const std::vector<ReadNote>& part : notes)
        for (const ReadNote& note : part)
            if (!keepRead(note))
                return false;
    // in order: a part settled as far as it came; one to be read again is
    // read here, as ForEachPiece reads, and so is the rest of one that met
    // the file's times moved
    for (int c = 0; c < parts; ++c) {
        int failure = failures[static_cast<size_t>(c)];
        if (failure == kTimesMoved) {
            failure = 0;
            // what the part passed on is compared with the file first,
            // also when nothing of the part is left to read
            if (!unchanged())
                return false;
            const int64_t start = std::max(starts[c], partFrom(c));
            const bool read = ForEachPiece(stops[static_cast<size_t>(c)], partTo(c),
                [&](int64_t first, int64_t count, const double* dates, const float* values) {
                    done += first + count - std::max(first, start);
                    if (progress)
                        progress(std::min<int64_t>(done, total), total);
                    return each(c, first, count, dates, values);
                });
            if (!read)
                return false;
        }
        if (!settle(c)) {
            const int64_t before = std::min(std::max<int64_t>(starts[c], partFrom(0)), to) - partFrom(0);
            const int64_t from = partFrom(c);
            const bool read = ForEachPiece(
                from, partTo(c),
                [&](int64_t first, int64_t count, const double* dates, const float* values) {
                    return each(c, first, count, dates, values);
                },
                [&](int64_t partDone, int64_t) {
                    if (progress)
                        progress(std::clamp<int64_t>(before + partDone - (std::max(starts[c], from) - from), done, total), total);
                });
            settle(c);
            if (!read)
                return false;
            continue;
        }
        if (failure != 0) {
            readFailed(failure);
            return false;
        }
    }
    return true;
}

bool TrendFileReader::ReadDates(const std::vector<int64_t>& records, std::vector<double>& dates, int parts)
{
    dates.assign(records.size(), 0.0);
    if (records.empty())
        return !m_changed;
    if (!unchanged())
        return false;
    // records close together are read in one piece: a read costs as much
    // as copying some thousand records more
    struct Piece {
        size_t from, to; // of records
        int64_t first, count;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < records.size();) {
        if (records[i] < 0 || records[i] >= m_records) {
            ++i;
            continue;
        }
        const int64_t first = records[i];
        size_t j = i + 1;
        while (j < records.size() && records[j] >= records[j - 1] && records[j] < m_records
            && records[j] - records[j - 1] <= kDatesGapRecords && records[j] - first < kPartPieceRecords)
            ++j;
        pieces.push_back({ i, j, first, records[j - 1] - first + 1 });
        i = j;
    }
    const size_t n = pieces.size();
    const size_t stretches = std::clamp<size_t>(static_cast<size_t>(std::max(parts, 1)), 1, std::max<size_t>(n, 1));
    std::vector<ReadNote> notes(n);
    // only what never changes after Open is used here, so stretches of
    // pieces are read at once
    auto read = [&](size_t from, size_t to) {
        QByteArray bytes;
        for (size_t p = from; p < to; ++p) {
            const Piece& piece = pieces[p];
            if (const int failure = preadAt(piece.first, piece.count, bytes))
                return failure;
            notes[p] = noteOf(piece.first, piece.count, bytes);
            for (size_t i = piece.from; i < piece.to; ++i)
                dates[i] = qFromLittleEndian<double>(bytes.constData() + (records[i] - piece.first) * kTrendRecordSize);
        }
        return 0;
    };
    auto none = [&] {
        std::fill(dates.begin(), dates.end(), 0.0);
        return false;
    };
    for (int attempt = 0;; ++attempt) {
        const Identity before = m_identity;
        std::vector<std::future<int>> others;
        for (size_t c = 1; c < stretches; ++c)
            others.push_back(std::async(std::launch::async, read, n * c / stretches, n * (c + 1) / stretches));
        int failure = read(0, n / stretches);
        for (std::future<int>& other : others) {
            const int f = other.get();
            if (failure == 0)
                failure = f;
        }
        // what was read is the file's as opened only while it still is
        if (!readFailed(failure) || !unchanged())
            return none();
        if (sameTimes(before, m_identity)) {
            for (const ReadNote& note : notes)
                if (!keepRead(note))
                    return none();
            return true;
        }
        // the times moved while the dates were read: read again
        if (attempt >= kSameAttempts) {
            lostFile();
            return none();
        }
    }
}

void DeleteTrendFolder(const QString& path)
{
    // The path may come from settings or a stored log: never leave the data folder.
    if (path.isEmpty() || DataFolder.isEmpty() || !PathIsInside(path, DataFolder))
        return;
    QDir dir(path);
    if (dir.exists())
        dir.removeRecursively();
}
