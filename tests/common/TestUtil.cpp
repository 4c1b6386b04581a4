#include "TestUtil.h"

#include <QFile>

QString TestSourceDir()
{
#ifdef ZD_SOURCE_DIR
    return QStringLiteral(ZD_SOURCE_DIR) + "/tests";
#else
    return QString();
#endif
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}
