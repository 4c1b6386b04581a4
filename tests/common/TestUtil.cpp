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
