// The placing of the store's trend files, the digest their waiting names
// carry, and the finishing of what a crash left between a file and its rows.
#include "TrendPlacement.h"

#include "BinaryLogHeader.h"
#include "Database.h"
#include "DbStatement.h"
#include "FileNames.h"
#include "Globals.h"
#include "ResText.h"
#include "TrendStore.h"
#include "TrendStoreInternal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TrendStoreInternal;

void (*TrendStoreStepHook)(const char* step) = nullptr;

void TrendStoreInternal::stepDone(const char* step)
{
    if (TrendStoreStepHook)
        TrendStoreStepHook(step);
}

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The name a file waits under once its rows are final: digest of those rows.
QString digestAsideOf(const QString& target, const QString& digest)
{
    return target + QLatin1Char('.') + digest + kPendingTail;
}

} // namespace

// ------------------------------------------------------------ placing

TrendPlacement::TrendPlacement(QString aside, QString target, int32_t seqNo)
    : m_aside(std::move(aside))
    , m_target(std::move(target))
    , m_seqNo(seqNo)
{
}

TrendPlacement::~TrendPlacement()
{
    Drop();
}

TrendPlacement::TrendPlacement(TrendPlacement&& other) noexcept
    : m_aside(std::exchange(other.m_aside, QString()))
    , m_target(std::exchange(other.m_target, QString()))
    , m_seqNo(std::exchange(other.m_seqNo, 0))
{
}

TrendPlacement& TrendPlacement::operator=(TrendPlacement&& other) noexcept
{
    if (this != &other) {
        Drop();
        m_aside = std::exchange(other.m_aside, QString());
        m_target = std::exchange(other.m_target, QString());
        m_seqNo = std::exchange(other.m_seqNo, 0);
    }
    return *this;
}

bool TrendPlacement::Rename(const QString& aside, QString& error)
{
    if (aside == m_aside)
        return true;
    QString reason;
    if (!RecordTrendAside(aside, &reason)) {
        error = QDir::toNativeSeparators(m_target) + QStringLiteral(": ") + reason;
        return false;
    }
    if (::rename(QFile::encodeName(m_aside).constData(), QFile::encodeName(aside).constData()) != 0) {
        error = QDir::toNativeSeparators(m_target) + QStringLiteral(": ") + systemText(errno);
        TrendAsideGone(aside);
        return false;
    }
    TrendAsideGone(m_aside);
    m_aside = aside;
    return true;
}

bool TrendPlacement::Place(QString& error)
{
    if (m_aside.isEmpty())
        return true;
    // The rename replaces a link at the target, never what it points to.
    if (::rename(QFile::encodeName(m_aside).constData(), QFile::encodeName(m_target).constData()) != 0) {
        error = m_target + QStringLiteral(": ") + systemText(errno);
        return false;
    }
    TrendAsideGone(m_aside);
    m_aside.clear();
    return true;
}

void TrendPlacement::Drop()
{
    if (!m_aside.isEmpty()) {
        ::unlink(QFile::encodeName(m_aside).constData());
        TrendAsideGone(m_aside);
    }
    m_aside.clear();
}

namespace {
TrendPlacements* g_currentPlacements = nullptr;
}

TrendPlacements::TrendPlacements()
    : m_outer(g_currentPlacements)
{
    g_currentPlacements = this;
}

TrendPlacements::~TrendPlacements()
{
    Drop();
    g_currentPlacements = m_outer;
}

TrendPlacements* TrendPlacements::Current()
{
    return g_currentPlacements;
}

void TrendPlacements::Add(TrendPlacement placement, const QSqlDatabase& db)
{
    m_connection = db.connectionName();
    for (TrendPlacement& p : m_waiting)
        if (p.Target() == placement.Target()) {
            p = std::move(placement);
            return;
        }
    m_asideFolders.Add(QFileInfo(placement.Aside()).absolutePath());
    m_waiting.push_back(std::move(placement));
}

QString TrendPlacements::FileFor(const QString& target) const
{
    for (const TrendPlacement& p : m_waiting)
        if (p.Target() == target)
            return p.Aside();
    return target;
}

bool TrendPlacements::Waits(const QString& target) const
{
    return FileFor(target) != target;
}

void TrendPlacements::Claim(int32_t seqNo)
{
    if (!Claimed(seqNo))
        m_claimed.push_back(seqNo);
}

bool TrendPlacements::Claimed(int32_t seqNo) const
{
    return std::find(m_claimed.begin(), m_claimed.end(), seqNo) != m_claimed.end();
}

bool TrendPlacements::SyncAside(QString& error)
{
    if (!m_waiting.empty()) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        for (TrendPlacement& p : m_waiting) {
            const QString digest = TrendRowsDigest(db, p.SeqNo());
            if (digest.isEmpty()) {
                // the rows went (something in the database took them) or could not be read
                const QSqlError why = db.lastError();
                error = LoadResText(22644, QDir::toNativeSeparators(p.Target()),
                    why.text().trimmed().isEmpty() ? LoadResText(22645) : DbEngineText(why));
                return false;
            }
            if (!p.Rename(digestAsideOf(p.Target(), digest), error))
                return false;
        }
        // the names that carry the rows reach the disk before the rows commit
        if (QString reason; !SyncTrendAsides(&reason)) {
            error = reason;
            return false;
        }
    }
    if (m_asideFolders.Sync()) {
        stepDone("aside synced");
        return true;
    }
    error = m_asideFolders.ErrorString();
    return false;
}

bool TrendPlacements::Place(QString& error)
{
    TrendFolderSync folders;
    bool all = true;
    stepDone("placing");
    for (TrendPlacement& p : m_waiting) {
        QString failed;
        if (p.Place(failed)) {
            stepDone("placed");
            folders.Add(QFileInfo(p.Target()).absolutePath());
        } else {
            // its rows are committed: the next start puts it in place
            p.Keep();
            if (all)
                error = failed;
            all = false;
        }
    }
    m_waiting.clear();
    if (!folders.Sync() && all) {
        error = folders.ErrorString();
        all = false;
    }
    stepDone("placed synced");
    return all;
}

void TrendPlacements::Drop()
{
    m_waiting.clear();
    m_asideFolders = TrendFolderSync();
}

// ------------------------------------------------------------ the digest

QString TrendRowsDigest(QSqlDatabase& db, int32_t seqNo)
{
    constexpr size_t kDigestPiece = 1 << 16;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int rows = 0;
    auto add = [&](const QString& sql, const QVariantList& values) {
        // read as Qt's driver reads them (the same types and texts), without
        // its per-row bookkeeping: a log of many events has many rows
        DbStatement q = DbFastPrepared(db, sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            return false;
        const int columns = q.columnCount();
        static const std::string textType = std::to_string(QMetaType::QString) + ':';
        // what Qt's reading gives an integer (a qint64 as its number) and a Null (a null text)
        static const std::string integerType = std::to_string(QMetaType::LongLong) + ':';
        static const std::string nullValue = "-1:";
        // the rows gathered and hashed in large pieces (the hash is the same)
        std::string bytes;
        bytes.reserve(kDigestPiece + 4096);
        while (q.next()) {
            for (int i = 0; i < columns; ++i) {
                qint64 whole = 0;
                if (q.integerValue(i, whole)) {
                    bytes += integerType;
                    char digits[24];
                    bytes.append(digits, std::to_chars(digits, digits + sizeof digits, whole).ptr);
                } else if (q.isNullValue(i)) {
                    bytes += nullValue;
                } else if (const QByteArrayView text = q.textBytes(i); !text.isNull() && text.isValidUtf8()) {
                    // a text as stored is the UTF-8 of what Qt would read
                    bytes += textType;
                    bytes.append(text.data(), static_cast<size_t>(text.size()));
                } else {
                    const QVariant v = q.value(i);
                    bytes += std::to_string(v.isNull() ? -1 : v.typeId());
                    bytes += ':';
                    bytes += v.toString().toStdString();
                }
                bytes += '\x1f';
            }
            bytes += '\x1e';
            ++rows;
            if (bytes.size() >= kDigestPiece) {
                hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
                bytes.clear(); // keeps its room
            }
        }
        hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        q.finish();
        return true;
    };
    if (!add(QStringLiteral("Select * From Log_Head Where SeqNo=?"), { seqNo }) || rows == 0)
        return QString();
    QString sql, error;
    QVariantList values;
    if (!TrendEventsInKeyOrder(db, seqNo, QStringLiteral("*"), sql, values, error) || !add(sql, values))
        return QString();
    return QString::fromLatin1(hash.result().toHex().left(20));
}

// ------------------------------------------------------------ after a crash

namespace {

// Finishes the files the lists name; database gives the connection when a
// waiting file's rows must be looked at (null, with error, when it cannot).
// Every name is reached through its month folder opened without following
// a link, so nothing outside the data folder is placed or removed.
bool finishRecorded(
    const std::function<QSqlDatabase*(QString& error)>& database, QString& error, TrendFinishFaults* faults)
{
    TrendFinishFaults none;
    TrendFinishFaults& out = faults ? *faults : none;
    std::vector<TrendAsideList> lists;
    bool all = ReadTrendAsideLists(lists, &error);
    QStringList left; // of the lists finished here: files still there
    std::vector<TrendAsideList> finished;
    TrendAsideFolders folders;
    const QString data = QFileInfo(DataFolder).absoluteFilePath() + QLatin1Char('/');
    bool stopped = false; // the database could not be read
    for (TrendAsideList& list : lists) {
        const bool used = ForEachTrendAside(list, [&](const TrendAsideName& n) {
            if (stopped)
                return;
            const int month = folders.Month(n.year, n.month);
            struct stat st {};
            if (month < 0 || ::fstatat(month, n.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // nothing there, or a link or the like on the way: no file of a step
                if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                    left << data + n.Relative();
                return;
            }
            // what lies there now is none of the step's files
            if (!S_ISREG(st.st_mode))
                return;
            const QString path = data + n.Relative();
            if (!n.digest.isEmpty()) {
                // its rows committed: it takes its place, whoever made it
                QSqlDatabase* db = database(error);
                const QString fileName = n.Target();
                std::vector<int32_t> rows;
                if (!db
                    || !rowsNamingFile(*db, QString::fromUtf8(n.month + '/' + n.year),
                        fileName.left(fileName.size() - 4), rows, error)) {
                    stopped = true;
                    return;
                }
                bool committed = false;
                for (int32_t seq : rows)
                    committed = committed || TrendRowsDigest(*db, seq) == QLatin1String(n.digest);
                if (committed) {
                    // (the rename replaces a link at the target, never what it points to)
                    const QByteArray target = n.name.left(n.targetEnd);
                    const bool placed = ::renameat(month, n.name.constData(), month, target.constData()) == 0;
                    if (placed)
                        TrendAsideGone(path);
                    if (!placed || ::fsync(month) != 0) {
                        const int why = errno;
                        if (!placed && !list.ownerRuns)
                            left << path;
                        const QString failure = data + QString::fromUtf8(n.year + '/' + n.month + '/' + target)
                            + QStringLiteral(": ") + systemText(why);
                        if (all)
                            error = failure;
                        if (out.failure.isEmpty())
                            out.failure = failure;
                        all = false;
                        out.targets.insert(QString::fromUtf8(n.year + '/' + n.month + '/') + fileName);
                    }
                    return;
                }
            }
            // a running copy's file may still be in its step
            if (list.ownerRuns)
                return;
            // its rows went back, or were never final: the file goes with them
            if (::unlinkat(month, n.name.constData(), 0) != 0 && errno != ENOENT)
                left << path;
            TrendAsideGone(path);
        });
        if (stopped) {
            out.other = true;
            if (out.failure.isEmpty())
                out.failure = error;
            return false;
        }
        if (!used) {
            // one that cannot be used stays, and is told, each time
            if (all)
                error = list.unusable;
            all = false;
            out.unusable.push_back(list);
            continue;
        }
        if (!list.ownerRuns)
            finished.push_back(list);
    }
    if (finished.empty())
        return all;
    QString kept;
    if (!KeepTrendAsides(finished, left, &kept)) {
        if (all)
            error = kept;
        all = false;
        out.other = true;
        if (out.failure.isEmpty())
            out.failure = kept;
    }
    return all;
}

} // namespace

bool FinishTrendPlacements(QSqlDatabase& db, QString& error)
{
    return finishRecorded([&db](QString&) { return &db; }, error, nullptr);
}

bool FinishTrendPlacements(const QString& databasePath, QString& error, TrendFinishFaults* faults)
{
    if (!QFileInfo(databasePath).isFile())
        return true;
    // opened only when a waiting file's rows must be read
    std::optional<DbConnection> connection;
    return finishRecorded(
        [&](QString& failed) -> QSqlDatabase* {
            if (!connection)
                connection.emplace(databasePath);
            if (connection->isOpen())
                return &connection->db();
            failed = connection->errorText();
            return nullptr;
        },
        error, faults);
}

bool TrendFinishBlocksClear(const QString& databasePath, const TrendFinishFaults& faults, const QString& serial,
    std::vector<bool>* listsNaming)
{
    // (what cannot be looked into may name anything)
    if (listsNaming)
        listsNaming->assign(faults.unusable.size(), true);
    if (faults.other)
        return true;
    if (faults.targets.isEmpty() && faults.unusable.empty())
        return false;
    // the trend files of the instrument's stored logs, as a list names them
    QSet<QString> files;
    {
        DbConnection connection(databasePath);
        if (!connection.isOpen())
            return true;
        DbStatement q = DbFastPrepared(connection.db(),
            QStringLiteral("Select FolderID, Names From Log_Head Where Trim(SerialNo)=?"));
        q.addBindValue(serial.trimmed());
        if (!q.exec())
            return true;
        while (q.next()) {
            const QString folderID = q.value(0).toString();
            files.insert(CleanFileName(folderID.right(2)) + QLatin1Char('/') + CleanFileName(folderID.left(2))
                + QLatin1Char('/') + TrendFileName(q.value(1).toString()) + QStringLiteral(".Dat"));
        }
    }
    bool blocks = false;
    for (const QString& target : faults.targets)
        blocks = blocks || files.contains(target);
    for (size_t i = 0; i < faults.unusable.size() && (listsNaming || !blocks); ++i) {
        const bool names = TrendAsideListNames(faults.unusable[i], files);
        if (listsNaming)
            (*listsNaming)[i] = names;
        blocks = blocks || names;
    }
    return blocks;
}
