// The store steps: one transaction a step on one shared connection (a
// savepoint of it a record), the statements the step keeps prepared, and
// the session that keeps the connection from one step to the next.
#include "DbStoreStep.h"
#include "DatabaseInternal.h"
#include "DbStatement.h"

#include "Globals.h"
#include "ResText.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <memory>
#include <utility>

using namespace DbInternal;

namespace {

// The connection of the running store step, shared by the step's tasks.
struct StoreStepShare {
    QString file; // absolute path
    QString name; // connection name; empty while no step holds one
    bool running = false; // a step's transaction is open on it
    QString sessionFile; // absolute path of a running DbStoreSession's file
    int savepoints = 0;
    // The engine rolled the step's transaction back by itself (a full disk,
    // an I/O error, no memory): nothing more of the step runs or commits.
    bool lost = false;
    // prepared on the step's connection; a query is not to be copied, so the
    // step and its callers share each one
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    QHash<QString, DbStatement> fast; // the same, straight on its SQLite connection
    // The last texts asked for, found by their buffer: most callers ask with
    // the same static text for every record, and a long text is slow to hash.
    // Each keeps its buffer alive, so the same buffer is the same text.
    std::array<std::pair<QString, DbStatement>, 16> recent;
    size_t nextRecent = 0;
};

// Moves on whenever a step begins or ends or a record of it goes back.
quint64 StepEpoch = 1;
// Moves on whenever a step begins: the running step's own number.
quint64 StepNumber = 0;

StoreStepShare& TheStoreStep()
{
    static StoreStepShare s;
    return s;
}

// Whether the running step's transaction still stands on db; once the
// engine dropped it, the step is lost for good (a new transaction would
// commit later records on their own).
bool StepTransactionHeld(StoreStepShare& step, QSqlDatabase& db)
{
    if (!step.lost && !DbInTransaction(db)) {
        step.lost = true;
        ++StepEpoch;
        // Whatever a caller still runs on the connection runs inside a
        // transaction that the step's end rolls back, never on its own.
        QSqlQuery q(db);
        q.exec(QStringLiteral("Begin"));
    }
    return !step.lost;
}

// What a record of a lost step is told.
QString LostStepText()
{
    return LoadResText(22640);
}

} // namespace

bool DbInternal::RunningStepConnection(QString& file, QString& name)
{
    const StoreStepShare& step = TheStoreStep();
    if (!step.running)
        return false;
    file = step.file;
    name = step.name;
    return true;
}

DbTransaction::DbTransaction(QSqlDatabase& db)
    : m_db(db)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running && m_db.connectionName() == step.name) {
        // Savepoints nest by name, the latest first: one name serves them all,
        // and its statements are prepared once per step.
        m_savepoint = QStringLiteral("zd_step");
        // Outside the step's transaction a savepoint would begin one of its
        // own and commit the record alone.
        if (!StepTransactionHeld(step, m_db)) {
            m_error = LostStepText();
            return;
        }
        static const QString open = QStringLiteral("Savepoint zd_step");
        DbStatement q = DbFastPrepared(m_db, open);
        m_active = q.exec();
        if (!m_active)
            m_error = DbEngineText(q.lastError());
        return;
    }
    m_active = m_db.transaction();
    if (!m_active)
        m_error = DbEngineText(m_db.lastError());
}

namespace {

// Takes back what a record of the step stored; the engine may have taken
// back the whole step already, which the step then learns.
void RollBackToSavepoint(QSqlDatabase& db, const QString& savepoint)
{
    ++StepEpoch;
    QSqlQuery q(db);
    q.exec(QStringLiteral("Rollback To ") + savepoint);
    q.exec(QStringLiteral("Release ") + savepoint);
    StoreStepShare& step = TheStoreStep();
    if (step.running && db.connectionName() == step.name)
        StepTransactionHeld(step, db);
}

} // namespace

DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    if (!m_savepoint.isEmpty()) {
        RollBackToSavepoint(m_db, m_savepoint);
        return;
    }
    m_db.rollback();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (!m_savepoint.isEmpty()) {
        static const QString close = QStringLiteral("Release zd_step");
        DbStatement release = DbFastPrepared(m_db, close);
        // the engine's hold is looked at whatever the release did: a lost step is told as such
        const bool released = release.exec();
        if (StepTransactionHeld(TheStoreStep(), m_db) && released)
            return true;
        m_error = TheStoreStep().lost ? LostStepText() : DbEngineText(release.lastError());
        RollBackToSavepoint(m_db, m_savepoint);
        return false;
    }
    if (m_db.commit())
        return true;
    m_error = DbEngineText(m_db.lastError());
    m_db.rollback();
    return false;
}

namespace {

// Ends every read of the step's kept statements, so that no statement holds
// the file between steps.
void ResetStepStatements(StoreStepShare& step)
{
    for (auto it = step.statements.begin(); it != step.statements.end(); ++it)
        it.value()->finish();
    for (auto it = step.fast.begin(); it != step.fast.end(); ++it)
        it.value().finish();
}

// Closes the step connection and forgets its statements (finalized before
// the connection closes); a session's file stays.
void CloseStepConnection()
{
    StoreStepShare& step = TheStoreStep();
    const QString name = step.name;
    const QString sessionFile = step.sessionFile;
    step.statements.clear();
    step.fast.clear();
    step.recent = {};
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && step.running)
            db.rollback();
        db.close();
    }
    step = StoreStepShare();
    step.sessionFile = sessionFile;
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

} // namespace

DbStoreStep::DbStoreStep(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        m_open = true; // inside a running step
        return;
    }
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        m_error = MissingDatabaseText(file);
        return;
    }
    const QString absolute = AbsoluteDbPath(file);
    if (!step.name.isEmpty()) {
        // the session's kept connection: a new transaction on it
        if (step.file == absolute) {
            QSqlDatabase db = QSqlDatabase::database(step.name, false);
            if (db.isOpen() && db.transaction()) {
                m_name = step.name;
                step.running = true;
                step.lost = false;
                step.savepoints = 0;
                ++StepEpoch;
                ++StepNumber;
                m_open = true;
                m_outer = true;
                return;
            }
        }
        CloseStepConnection(); // start afresh
    }
    m_name = UniqueConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open() || !db.transaction()) {
        m_error = DbEngineText(db.lastError());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        return;
    }
    step.file = absolute;
    step.name = m_name;
    step.running = true;
    step.savepoints = 0;
    ++StepEpoch;
    ++StepNumber;
    m_open = true;
    m_outer = true;
}

DbStoreStep::~DbStoreStep()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    ++StepEpoch;
    if (m_open || m_failed || step.sessionFile != step.file) {
        // rolled back, failed, or no session keeps it: closed now
        CloseStepConnection();
        return;
    }
    ResetStepStatements(step);
    step.running = false;
    step.savepoints = 0;
}

quint64 DbStoreStepEpoch(const QSqlDatabase& db)
{
    const StoreStepShare& step = TheStoreStep();
    return step.running && db.connectionName() == step.name ? StepEpoch : 0;
}

quint64 DbStoreStepNumber(const QSqlDatabase& db)
{
    const StoreStepShare& step = TheStoreStep();
    return step.running && db.connectionName() == step.name ? StepNumber : 0;
}

quint64 DbStoreStepEpochOf(const QString& path)
{
    const StoreStepShare& step = TheStoreStep();
    if (!step.running || step.lost || step.name.isEmpty())
        return 0;
    const QString& file = path.isEmpty() ? DatabasePath : path;
    return file == step.file || AbsoluteDbPath(file) == step.file ? StepEpoch : 0;
}

std::shared_ptr<QSqlQuery> DbPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    if (shared) {
        const auto it = step.statements.constFind(sql);
        if (it != step.statements.constEnd()) {
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    auto q = std::make_shared<QSqlQuery>(db);
    const bool prepared = q->prepare(sql);
    if (ok)
        *ok = prepared;
    if (shared && prepared)
        step.statements.insert(sql, q);
    return q;
}

DbStatement DbFastPrepared(QSqlDatabase& db, const QString& sql, bool* ok)
{
    StoreStepShare& step = TheStoreStep();
    const bool shared = step.running && db.connectionName() == step.name;
    auto remember = [&step, &sql](const DbStatement& s) {
        step.recent[step.nextRecent] = { sql, s };
        step.nextRecent = (step.nextRecent + 1) % step.recent.size();
    };
    if (shared) {
        for (const auto& [text, kept] : step.recent) {
            if (text.constData() == sql.constData() && text.size() == sql.size() && kept.isValid()) {
                if (ok)
                    *ok = true;
                return kept;
            }
        }
        const auto it = step.fast.constFind(sql);
        if (it != step.fast.constEnd()) {
            remember(it.value());
            if (ok)
                *ok = true;
            return it.value();
        }
    }
    DbStatement s(db, sql);
    if (ok)
        *ok = s.isValid();
    if (shared && s.isValid()) {
        s.requireTransaction();
        step.fast.insert(sql, s);
        remember(s);
    }
    return s;
}

bool DbStoreStep::commit()
{
    if (!m_outer)
        return m_open;
    if (!m_open)
        return false;
    m_open = false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    StoreStepShare& step = TheStoreStep();
    ResetStepStatements(step);
    if (!StepTransactionHeld(step, db)) {
        m_error = LostStepText();
        m_failed = true;
        return false;
    }
    if (db.commit())
        return true;
    m_error = DbEngineText(db.lastError());
    db.rollback();
    m_failed = true;
    return false;
}

bool DbStoreStep::TransactionLost()
{
    StoreStepShare& step = TheStoreStep();
    if (!step.running)
        return false;
    QSqlDatabase db = QSqlDatabase::database(step.name, false);
    return !StepTransactionHeld(step, db);
}

DbStoreSession::DbStoreSession(const QString& path)
{
    StoreStepShare& step = TheStoreStep();
    if (!step.sessionFile.isEmpty() || step.running)
        return; // inside a running session or step: that one keeps the connection
    const QString file = path.isEmpty() ? DatabasePath : path;
    if (file.isEmpty())
        return;
    step.sessionFile = AbsoluteDbPath(file);
    m_outer = true;
}

DbStoreSession::~DbStoreSession()
{
    if (!m_outer)
        return;
    StoreStepShare& step = TheStoreStep();
    if (step.running) {
        step.sessionFile.clear(); // the running step closes it at its end
        return;
    }
    CloseStepConnection();
    step.sessionFile.clear();
}
