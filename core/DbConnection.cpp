// The connections: one per task (DbConnection), one a reader keeps
// between its reads (DbKeptConnection); both share a running store step's.
#include "DbConnection.h"
#include "DatabaseInternal.h"
#include "DbStatement.h"

#include "Globals.h"
#include "ResText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>

using namespace DbInternal;

namespace {

// A task that finds no database: none in use in this run, none at its path.
constexpr int kNoDatabaseInUseText = 22665;
constexpr int kNoDatabaseFileText = 22666;

// Opens db on an existing file only (the engine would make an empty one).
bool OpenFile(QSqlDatabase& db, const QString& file, QString& error)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        error = MissingDatabaseText(file);
        return false;
    }
    db.setDatabaseName(file);
    // Another task of this program or a copy finishing its write: wait a moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open())
        return true;
    error = DbEngineText(db.lastError());
    return false;
}

} // namespace

QString DbInternal::AbsoluteDbPath(const QString& path)
{
    return QFileInfo(path.isEmpty() ? DatabasePath : path).absoluteFilePath();
}

std::optional<QSqlDatabase> DbInternal::StepConnectionOf(const QString& file)
{
    QString stepFile, name;
    // the step's own path needs no look-up: every record of a step asks with it
    if (!file.isEmpty() && RunningStepConnection(stepFile, name) && (file == stepFile || AbsoluteDbPath(file) == stepFile))
        return QSqlDatabase::database(name, false);
    return std::nullopt;
}

QString DbInternal::MissingDatabaseText(const QString& file)
{
    return file.isEmpty() ? (TheRefusal().isEmpty() ? LoadResText(kNoDatabaseInUseText) : TheRefusal())
                          : LoadResText(kNoDatabaseFileText, QDir::toNativeSeparators(file));
}

DbConnection::DbConnection(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_db = *step;
        m_open = m_db.isOpen();
        m_shared = true;
        return;
    }
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_open = OpenFile(m_db, file, m_error);
}

DbConnection::~DbConnection()
{
    if (m_shared) {
        m_db = QSqlDatabase();
        return;
    }
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

DbKeptConnection::~DbKeptConnection()
{
    Close();
}

std::array<qint64, 6> DbKeptConnection::fileStamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, 1 };
}

qint64 DbKeptConnection::dataVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    const qint64 version = q.exec(QStringLiteral("PRAGMA data_version")) && q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return version;
}

void DbKeptConnection::Close()
{
    m_step = QSqlDatabase();
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_file.clear();
}

bool DbKeptConnection::Open(const QString& path)
{
    const QString file = path.isEmpty() ? DatabasePath : path;
    m_step = QSqlDatabase();
    m_error.clear();
    if (std::optional<QSqlDatabase> step = StepConnectionOf(file)) {
        m_step = *step;
        if (m_step.isOpen())
            return true;
        m_step = QSqlDatabase();
        m_error = LoadResText(kNoDatabaseFileText, QDir::toNativeSeparators(file));
        return false;
    }
    const QString absolute = file.isEmpty() ? QString() : AbsoluteDbPath(file);
    // The same file still under the path: kept. The engine tells other
    // connections' commits by the file's counter, but not another file copied
    // over this one in place with the same counter: the file changed on the
    // disk (size, times) while the engine saw no commit.
    if (!m_name.isEmpty() && absolute == m_file && m_db.isOpen() && QFileInfo(file).isFile()
        && !DbFileHasMoved(m_db)) {
        const std::array<qint64, 6> stamp = fileStamp(file);
        const qint64 version = dataVersion(m_db);
        const bool replacedInPlace = stamp != m_stamp && version == m_version;
        m_stamp = stamp;
        m_version = version;
        if (!replacedInPlace && version >= 0)
            return true;
    }
    Close();
    m_name = UniqueConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!OpenFile(m_db, file, m_error)) {
        Close();
        return false;
    }
    m_file = absolute;
    m_stamp = fileStamp(file);
    // Each read steps once through a whole index, in a library where the
    // wait matters larger than the engine's usual cache of a few hundred
    // pages: a later read finds nothing of the earlier one there. Filling
    // that cache only made the first read touch fresh memory a page at a
    // time, several times the later reads' cost; a few pages serve as well.
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size = 32"));
    m_version = dataVersion(m_db);
    return true;
}

DbConnectedTransaction::DbConnectedTransaction(const QString& path)
    : m_connection(path)
{
    if (!m_connection.isOpen()) {
        m_error = m_connection.errorText();
        return;
    }
    m_transaction.emplace(m_connection.db());
    if (!m_transaction->isActive())
        m_error = m_transaction->errorText();
}
