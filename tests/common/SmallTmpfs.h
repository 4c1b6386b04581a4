#pragma once
// A small tmpfs mounted for one test, to write on a full file system: only
// root can mount it, so a test checks ok() and skips with skipReason()
// otherwise. The file system goes when the object does.
#include <QString>

class SmallTmpfs {
public:
    explicit SmallTmpfs(qint64 bytes = 1024 * 1024);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool ok() const { return m_mounted; }
    QString skipReason() const { return m_reason; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Takes every free byte but room (whole pages) with a filler file: a
    // write beyond that fails with ENOSPC. Free() gives the room back.
    bool Fill(qint64 room = 0);
    void Free();

private:
    QString m_path;
    QString m_reason;
    bool m_mounted = false;
};
