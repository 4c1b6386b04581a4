#include "TrendDataFile.h"

#include "BinaryLogHeader.h"
#include "FileNames.h"
#include "Globals.h"

#include <QDir>
#include <QtEndian>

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
    return file.seek(place) && file.write(v, 4) == 4;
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
