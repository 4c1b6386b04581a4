#pragma once
// The database lock file: an OS lock (flock) on a small text file that names
// the computer and the user of the copy holding it. A second copy, on this
// machine or another one sharing the folder, can read the names but cannot
// take the lock. A file left by a copy that ended abnormally is held by nobody.
#include <QString>

class LockFile {
public:
    LockFile() = default;
    ~LockFile(); // closes (keeps the file)
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    enum class Result { Taken, Busy, NotAFile, Failed };

    // Takes the lock at path and writes the two name lines into the file.
    // Busy when another holder has it (the file is left as it is); NotAFile,
    // without waiting, when a link or anything but a regular file is at path;
    // Failed when the file cannot be made, locked or written. Unless Taken or
    // Busy, reason says why (the system's reason, or that no file lies there).
    Result take(const QString& path, const QString& computer, const QString& user, QString* reason = nullptr);
    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // Deletes the file while still holding it, then closes. Only when held.
    void releaseAndDelete();
    // Closes without deleting.
    void close();

    // Reads the holder's two names; false when the file is a link, no regular
    // file, longer than a holder writes (64 KiB), cannot be read or has fewer
    // than two lines.
    static bool readNames(const QString& path, QString& computer, QString& user);

    // The names this copy writes: host name and $USER (or $USERNAME).
    static QString computerName();
    static QString userName();

private:
    int m_fd = -1;
    QString m_path;
};
