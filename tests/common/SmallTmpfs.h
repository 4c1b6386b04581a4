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

    // Takes every free byte with a filler file: the next write that needs
    // room fails with ENOSPC. Free() gives the room back.
    bool Fill();
    void Free();

private:
    QString m_path;
    QString m_reason;
    bool m_mounted = false;
};
