// The start-up step and the end: the data folder and the database file,
// the lock file, the trust check and the upgrade in their order, and the
// clean end recorded at shutdown.
#include "Database.h"
#include "DatabaseCleanEnd.h"
#include "DatabaseInternal.h"
#include "DatabaseTrust.h"

#include "Globals.h"
#include "LockFile.h"
#include "ResText.h"
#include "RegularFile.h"
#include "SafeSave.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <utility>

using namespace DbInternal;

namespace {

bool EndsWithSeparator(const QString& s)
{
    return s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'));
}

// Warnings of a start that runs without a database or without the lock.
constexpr int kNoDatabaseText = 22201;
constexpr int kNoLockText = 22202;

LockFile& TheLock()
{
    static LockFile lock;
    return lock;
}

// Removes what a start killed while making the database left beside it: the
// file made aside ("ZD4400.mdb.<pid>.new") and its journal, but only of a
// process that no longer runs (another copy may be making its file now).
void RemoveStaleDatabaseAsides(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    RemoveStaleAsides(target.absolutePath(), [&name](const QString& base) { return base == name; },
        { QStringLiteral(".new"), QStringLiteral(".new-journal"), QStringLiteral(".new-wal"),
            QStringLiteral(".new-shm") });
}

// What the start wrote into a refused file: nothing, or the engine's
// rollback of a transaction that a crash cut half-way.
constexpr int kNothingWrittenText = 22759;
constexpr int kRolledBackText = 22760;
// What a task that would use a refused database is told (path, reason).
constexpr int kRefusedText = 22662;

// The database file this run took and where its clean end is to be recorded.
struct CleanEndPlace {
    QString database;
    QString record;
};

CleanEndPlace& TheCleanEndPlace()
{
    static CleanEndPlace place;
    return place;
}

} // namespace

QString& DbInternal::TheRefusal()
{
    static QString text;
    return text;
}

QString DataFolderFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("Data");
}

QString DatabasePathFor(const QString& dataLocation)
{
    return dataLocation + (EndsWithSeparator(dataLocation) ? QString() : QStringLiteral("/"))
        + QStringLiteral("ZD4400.mdb");
}

QString LockFilePathFor(const QString& databasePath)
{
    return databasePath.left(databasePath.size() - 4) + QStringLiteral(".LCK");
}

QString ResolvedDataLocation(const QString& dataLocation)
{
    if (dataLocation.isEmpty())
        return StartDir;
    if (QDir::isRelativePath(dataLocation))
        return QDir(StartDir).filePath(dataLocation);
    return dataLocation;
}

DatabaseOpenResult OpenDatabaseLocked(const DatabaseCheckNotice& notice)
{
    DatabaseOpenResult result;
    TheRefusal().clear();
    TheCleanEndPlace() = {};
    const QString location = ResolvedDataLocation(DataLocation);
    DataFolder = DataFolderFor(location);
    if (!QFileInfo(DataFolder).isDir()) {
        errno = 0;
        if (!QDir().mkdir(DataFolder)) {
            const int reason = errno;
            // No folder: go on without database and lock, and say so.
            result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DataFolder),
                reason != 0 ? qt_error_string(reason) : QStringLiteral("the folder could not be made"));
            return result;
        }
    }
    DatabasePath = DatabasePathFor(location);
    RemoveStaleDatabaseAsides(DatabasePath);
    QString error;
    if (!CreateDatabase(DatabasePath, &error)) {
        result.message = LoadResText(kNoDatabaseText, QDir::toNativeSeparators(DatabasePath), error);
        return result;
    }
    // The lock first: a copy that runs on the same file is told so, and the
    // checks below never hold the file while that copy stores into it.
    const QString lockPath = LockFilePathFor(DatabasePath);
    LockFile& lock = TheLock();
    QString reason;
    const LockFile::Result taken = lock.take(lockPath, LockFile::computerName(), LockFile::userName(), &reason);
    QString computer, user;
    const bool namesRead = taken == LockFile::Result::Busy && LockFile::readNames(lockPath, computer, user);
    if (namesRead) {
        result.state = DatabaseLockState::Refused;
        result.message = LoadResText(300, { computer, user });
        return result;
    }
    // A file of another program, a damaged one, or one the engine cannot
    // read, is refused before anything is written into it; no task of this
    // run opens it, and each that would is told why.
    const QString record = CleanEndRecordPath();
    result.checkedInFull = CheckInFull(DatabasePath, record);
    if (const Refusal refusal = CheckedDatabase(DatabasePath, result.checkedInFull, notice); refusal.head != 0) {
        lock.releaseAndDelete();
        const QString shown = QDir::toNativeSeparators(ShortPathText(DatabasePath));
        // the not-ours text also names the settings file whose DataLocation entry can point elsewhere
        result.message = LoadResText(refusal.head, shown, refusal.reason,
            QDir::toNativeSeparators(ShortPathText(SettingsFilePath())),
            LoadResText(refusal.recovered ? kRolledBackText : kNothingWrittenText));
        TheRefusal() = LoadResText(kRefusedText, shown, refusal.reason);
        DatabasePath.clear();
        return result;
    }
    if (taken == LockFile::Result::Busy) {
        // Held, but its names unreadable: run without a lock, and say so.
        result.message = LoadResText(kNoLockText, QDir::toNativeSeparators(lockPath));
        return result;
    }
    if (taken != LockFile::Result::Taken) {
        result.message = LoadResText(22250, QDir::toNativeSeparators(lockPath), reason);
        return result;
    }
    result.state = DatabaseLockState::Locked;
    TheCleanEndPlace() = { DatabasePath, record };

    DbConnection conn(DatabasePath);
    if (!conn.isOpen())
        error = conn.errorText();
    else if (UpgradeDatabase(conn.db(), &error))
        return result;
    result.message = LoadResText(22258, QDir::toNativeSeparators(ShortPathText(DatabasePath)), error);
    return result;
}

QString RefusedDatabaseText()
{
    return TheRefusal();
}

void ReleaseDatabaseLock()
{
    // Recorded while the lock still keeps other copies out. A record that
    // cannot be written costs the next start a full check, nothing more.
    const CleanEndPlace place = std::exchange(TheCleanEndPlace(), {});
    if (TheLock().held() && !place.database.isEmpty())
        KeepCleanEnd(place.database, place.record);
    TheLock().releaseAndDelete();
}

bool DatabaseLockHeld()
{
    return TheLock().held();
}
