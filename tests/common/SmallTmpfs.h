#pragma once
// A small tmpfs mounted for one test, to write on a full file system for
// real: only root can mount it, so a test checks ok() and skips with
// skipReason() otherwise (ZD_SKIP_UNLESS_MOUNTED). It goes with the object.
#include <QString>

class SmallTmpfs {
public:
    // On a new temporary folder.
    explicit SmallTmpfs(qint64 bytes = 1024 * 1024);
    // On folder, made when missing (the folder itself stays afterwards).
    SmallTmpfs(const QString& folder, qint64 bytes);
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
    void MountAt(qint64 bytes);

    QString m_path;
    QString m_reason;
    bool m_mounted = false;
    bool m_ownFolder = false;
};

#define ZD_SKIP_UNLESS_MOUNTED(fs)                                                                  \
    do {                                                                                           \
        if (!(fs).ok())                                                                            \
            GTEST_SKIP() << "needs a size-limited tmpfs: " << (fs).skipReason().toStdString();     \
    } while (0)
