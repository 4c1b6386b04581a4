#include "SafeSave.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile& file, QString* error)
{
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit(); // closes and removes the new file; the old one stays
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool SaveWholeFile(const QString& path, const std::function<bool(QIODevice& out, QString& error)>& write,
    QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QString reason;
    if (write && !write(file, reason)) {
        if (reason.isEmpty())
            reason = file.errorString();
        if (error)
            *error = reason;
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file, error);
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return SaveWholeFile(
        path,
        [&bytes](QIODevice& out, QString& reason) {
            if (out.write(bytes) == bytes.size())
                return true;
            reason = out.errorString();
            return false;
        },
        error);
}
