#include "TrendDataFile.h"

#include "BinaryLogHeader.h"
#include "FileNames.h"
#include "Globals.h"
#include "ResText.h"
#include <QFileInfo>

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

float storedToValue(float stored)
{
    if (stored == 0.0f)
        return -101.0f;
    if (stored == -100.0f)
        return 0.0f;
    return stored;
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

TrendFileWriter::TrendFileWriter(QFile& file)
    : m_file(file)
    , m_fileSize(file.isOpen() ? file.size() : 0)
    , m_end(m_fileSize)
{
    m_chunks.reserve(kChunks);
    if (!file.isOpen())
        fail();
}

void TrendFileWriter::fail()
{
    // A short write (the disk filled up within it) leaves no error on the file.
    if (!m_failed)
        m_error = m_file.fileName() + QStringLiteral(": ")
            + (m_file.error() == QFileDevice::NoError ? QStringLiteral("not every byte could be written")
                                                      : m_file.errorString());
    m_failed = true;
}

TrendFileWriter::~TrendFileWriter()
{
    Flush();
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
    return write(record, d, 8) && write(place, v, 4);
}

bool TrendFileWriter::write(qint64 at, const char* data, int n)
{
    while (n > 0) {
        Chunk* c = chunk(at / kChunkSize);
        if (!c)
            return false;
        const qint64 offset = at % kChunkSize;
        const int part = static_cast<int>(qMin<qint64>(n, kChunkSize - offset));
        std::memcpy(c->bytes.data() + offset, data, static_cast<size_t>(part));
        at += part;
        data += part;
        n -= part;
        m_end = qMax(m_end, at);
    }
    return true;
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
    slot->bytes = QByteArray(kChunkSize, '\0');
    const qint64 start = index * kChunkSize;
    if (start < m_fileSize) {
        const qint64 n = qMin(kChunkSize, m_fileSize - start);
        if (!m_file.seek(start) || m_file.read(slot->bytes.data(), n) != n) {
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
    if (n > 0 && (!m_file.seek(start) || m_file.write(c.bytes.constData(), n) != n))
        fail();
    else
        m_fileSize = qMax(m_fileSize, start + qMax<qint64>(n, 0));
    c.index = -1;
    return !m_failed;
}

bool TrendFileWriter::Flush()
{
    // In file order, so the file only ever grows at its end.
    std::sort(m_chunks.begin(), m_chunks.end(), [](const Chunk& a, const Chunk& b) { return a.index < b.index; });
    for (Chunk& c : m_chunks)
        writeBack(c);
    m_chunks.clear();
    if (!m_failed && m_file.isOpen() && !m_file.flush())
        fail();
    return !m_failed;
}

bool GetTrendValue(int32_t n, QFile& file, int16_t gas, float& value)
{
    const qint64 place = (static_cast<qint64>(n) - 1) * kTrendRecordSize + 8 + (static_cast<qint64>(gas) - 1) * 4;
    if (place < 0)
        return false;
    char v[4] = {0, 0, 0, 0};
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
    date = qFromLittleEndian<double>(r);
    for (int g = 0; g < kTrendGases; ++g)
        values[g] = storedToValue(qFromLittleEndian<float>(r + 8 + 4 * g));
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
