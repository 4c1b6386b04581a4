#pragma once
// A size-limited tmpfs mounted on a folder for one test, so that writes there
// fail with ENOSPC as on a full disk. Mounting needs root: without it Mount
// says why, and the test skips. Unmounted when the object goes.
#include <QString>

class TmpfsMount {
public:
    TmpfsMount() = default;
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // Mounts a tmpfs of sizeKiB on folder (made when missing). False, with
    // the reason in why, when it cannot be mounted.
    bool Mount(const QString& folder, int sizeKiB, QString* why = nullptr);
    // Writes a filler file until the file system is full; Free removes it.
    bool Fill();
    void Free();
    void Unmount();

private:
    QString m_folder;
    QString m_filler;
};

// Skips the running test unless a tmpfs can be mounted on folder.
#define ZD_MOUNT_TMPFS_OR_SKIP(mount, folder, sizeKiB)                                                \
    do {                                                                                           \
        QString why_;                                                                              \
        if (!(mount).Mount((folder), (sizeKiB), &why_))                                            \
            GTEST_SKIP() << "needs a size-limited tmpfs (run as root): " << why_.toStdString();     \
    } while (0)
