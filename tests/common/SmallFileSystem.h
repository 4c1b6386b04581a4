#pragma once
// A size-limited tmpfs mounted for one test, so that writes meet a full disk
// for real. Mounting needs root; without it the test skips with the reason.
#include <QString>
#include <QTemporaryDir>

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    ~SmallFileSystem(); // unmounts
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Mounts a tmpfs of bytes at a new folder; false with reason when it cannot.
    bool Mount(qint64 bytes, QString* reason);
    void Unmount();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Bytes still free for new data.
    qint64 Free() const;
    // Takes space with a filler file until at most freeBytes are left;
    // Unfill gives it back.
    bool FillUpTo(qint64 freeBytes);
    void Unfill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
