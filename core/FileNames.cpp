/*
 * Turns names into one path component and tests whether a path lies in a folder, by its text alone
 * or with links resolved. The second test resolves both sides and hands them to the first.
 */
#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

// Each character gives one, so the length stays: "a/b:c" becomes "a_b_c" and ".." becomes "__".
// Only an empty name grows, to "_".
QString CleanFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() == 0x7F)
            out += QLatin1Char('_');
        else
            out += c;
    }
    // A name of dots alone would name the folder itself or its parent.
    if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size())
        out.fill(QLatin1Char('_'));
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

bool PathIsInside(const QString& path, const QString& folder)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (f.isEmpty())
        return false;
    // The added slash keeps /data2 out of /data; a root folder already ends in one, and a second
    // would match nothing.
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

bool RealPathIsInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realPath.isEmpty() && !realFolder.isEmpty() && PathIsInside(realPath, realFolder);
}
