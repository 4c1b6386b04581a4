#include "DbStatement.h"

#include "ResText.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <vector>

struct DbStatement::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int next = 1; // the placeholder the next value binds
    bool onRow = false; // exec() or next() stands on a row not yet read by next()
    bool rowPending = false; // exec() read the first row ahead of next()
    bool inTransaction = false; // runs only inside a transaction
    QSqlError error;
    // Each placeholder's bound text, kept until it is bound anew: the engine
    // reads it in place (no copy of its own) and the buffer is reused.
    std::vector<QByteArray> texts;

    ~Impl()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }

    QByteArray& heldText(int i)
    {
        if (size_t(i) >= texts.size())
            texts.resize(size_t(i) + 1);
        return texts[size_t(i)];
    }

    void fail(const QString& what, int code)
    {
        error = QSqlError(what, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(),
            QSqlError::StatementError, QString::number(code));
    }
};

namespace {

sqlite3* HandleOf(QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// Qt's test for a value it binds as Null.
bool BindsAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    default:
        return false;
    }
}

// Bound as UTF-8, the database's own encoding: the engine would otherwise
// translate the UTF-16 text byte by byte. The stored text is the same. The
// bytes go into the placeholder's own buffer, which outlives the binding.
int BindText(sqlite3_stmt* stmt, int i, const QString& s, QByteArray& held)
{
    const qsizetype n = s.size();
    const ushort* from = s.utf16();
    held.resize(n); // its room is kept from the value before
    char* to = held.data();
    qsizetype k = 0;
    while (k < n && from[k] < 0x80) {
        to[k] = static_cast<char>(from[k]);
        ++k;
    }
    if (k < n)
        held = s.toUtf8();
    return sqlite3_bind_text(stmt, i, held.constData(), int(held.size()), SQLITE_STATIC);
}

} // namespace

DbStatement::DbStatement(QSqlDatabase& db, const QString& sql)
    : d(std::make_shared<Impl>())
{
    d->db = HandleOf(db);
    if (!d->db) {
        d->error = QSqlError(QStringLiteral("No SQLite connection"), QString(), QSqlError::ConnectionError);
        return;
    }
    const int rc = sqlite3_prepare16_v2(d->db, sql.utf16(), int(sql.size() * sizeof(QChar)), &d->stmt, nullptr);
    if (rc != SQLITE_OK) {
        d->fail(QStringLiteral("Unable to prepare statement"), rc);
        if (d->stmt)
            sqlite3_finalize(d->stmt);
        d->stmt = nullptr;
    }
}

bool DbInTransaction(QSqlDatabase& db)
{
    sqlite3* h = HandleOf(db);
    return h && sqlite3_get_autocommit(h) == 0;
}

void DbStatement::requireTransaction()
{
    if (d)
        d->inTransaction = true;
}

bool DbFileHasMoved(QSqlDatabase& db)
{
    sqlite3* h = HandleOf(db);
    int moved = 0;
    return h && sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool DbStatement::isValid() const
{
    return d && d->stmt;
}

void DbStatement::addBindValue(const QVariant& v)
{
    if (!isValid())
        return;
    if (d->next == 1) {
        // the first value of a new run: end the previous one (exec binds
        // every placeholder anew, so the old values need no clearing)
        sqlite3_reset(d->stmt);
        d->onRow = d->rowPending = false;
        if (d->error.type() != QSqlError::NoError)
            d->error = QSqlError();
    }
    const int i = d->next++;
    int rc = SQLITE_OK;
    if (BindsAsNull(v)) {
        rc = sqlite3_bind_null(d->stmt, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const auto* ba = static_cast<const QByteArray*>(v.constData());
            rc = sqlite3_bind_blob(d->stmt, i, ba->constData(), int(ba->size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            rc = sqlite3_bind_int(d->stmt, i, v.toInt());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(d->stmt, i, v.toDouble());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(d->stmt, i, v.toLongLong());
            break;
        case QMetaType::QString:
            rc = BindText(d->stmt, i, *static_cast<const QString*>(v.constData()), d->heldText(i));
            break;
        default:
            rc = BindText(d->stmt, i, v.toString(), d->heldText(i));
            break;
        }
    }
    if (rc != SQLITE_OK && d->error.type() == QSqlError::NoError)
        d->fail(QStringLiteral("Unable to bind parameters"), rc);
}

bool DbStatement::exec()
{
    if (!isValid())
        return false;
    const int bound = d->next - 1;
    d->next = 1;
    if (bound == 0) {
        sqlite3_reset(d->stmt);
        d->onRow = d->rowPending = false;
        if (d->error.type() != QSqlError::NoError)
            d->error = QSqlError();
    }
    if (d->error.type() != QSqlError::NoError) {
        sqlite3_reset(d->stmt);
        return false;
    }
    if (bound != sqlite3_bind_parameter_count(d->stmt)) {
        d->error = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
        sqlite3_reset(d->stmt);
        return false;
    }
    if (d->inTransaction && sqlite3_get_autocommit(d->db) != 0) {
        d->error = QSqlError(QString(), QStringLiteral("not run: the database rolled back its transaction"),
            QSqlError::TransactionError);
        sqlite3_reset(d->stmt);
        return false;
    }
    const int rc = sqlite3_step(d->stmt);
    if (rc == SQLITE_ROW) {
        d->onRow = false;
        d->rowPending = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(d->stmt);
        return true;
    }
    d->fail(QStringLiteral("Unable to fetch row"), rc);
    sqlite3_reset(d->stmt);
    return false;
}

bool DbStatement::next()
{
    if (!isValid())
        return false;
    if (d->rowPending) {
        d->rowPending = false;
        d->onRow = true;
        return true;
    }
    if (!d->onRow)
        return false;
    const int rc = sqlite3_step(d->stmt);
    d->onRow = rc == SQLITE_ROW;
    if (!d->onRow) {
        if (rc != SQLITE_DONE)
            d->fail(QStringLiteral("Unable to fetch row"), rc);
        sqlite3_reset(d->stmt);
    }
    return d->onRow;
}

int DbStatement::columnType(int column) const
{
    if (!isValid() || !d->onRow || column < 0 || column >= sqlite3_column_count(d->stmt))
        return 0;
    return sqlite3_column_type(d->stmt, column);
}

int DbStatement::columnCount() const
{
    return isValid() ? sqlite3_column_count(d->stmt) : 0;
}

QVariant DbStatement::value(int column) const
{
    switch (columnType(column)) {
    case 0:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(d->stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(d->stmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(d->stmt, column)),
            sqlite3_column_bytes(d->stmt, column)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        // Read as UTF-8, the database's own encoding: the engine would otherwise
        // translate it to UTF-16 into a buffer of its own. The text is the same.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, column)),
            sqlite3_column_bytes(d->stmt, column)));
    }
}

int DbStatement::intValue(int column) const
{
    if (columnType(column) == SQLITE_INTEGER)
        return static_cast<int>(sqlite3_column_int64(d->stmt, column)); // as QVariant's toInt narrows
    return value(column).toInt();
}

bool DbStatement::integerValue(int column, qint64& whole) const
{
    if (columnType(column) != SQLITE_INTEGER)
        return false;
    whole = sqlite3_column_int64(d->stmt, column);
    return true;
}

bool DbStatement::isNullValue(int column) const
{
    return columnType(column) == SQLITE_NULL;
}

QByteArrayView DbStatement::textBytes(int column) const
{
    if (columnType(column) != SQLITE_TEXT)
        return QByteArrayView();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(d->stmt, column)) : QByteArrayView();
}

void DbStatement::finish()
{
    if (!isValid())
        return;
    sqlite3_reset(d->stmt);
    d->onRow = d->rowPending = false;
}

QSqlError DbStatement::lastError() const
{
    return d ? d->error : QSqlError();
}


namespace {

// The engine's own words inside a sentence of ours, and what stands for
// them when it gave none.
constexpr int kEngineWordsText = 22663;
constexpr int kNoEngineWordsText = 22664;

} // namespace

QString DbEngineText(const QString& engineText)
{
    const QString words = engineText.simplified();
    return LoadResText(kEngineWordsText, words.isEmpty() ? LoadResText(kNoEngineWordsText) : words);
}

QString DbEngineText(const QSqlError& error)
{
    // The engine's words, without the driver's note of which call failed.
    const QString words = error.databaseText().trimmed();
    return DbEngineText(words.isEmpty() ? error.text() : words);
}
