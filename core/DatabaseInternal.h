#pragma once
// What the database's own files share (Database.cpp, DatabaseOpen.cpp,
// DatabaseTrust.cpp, DatabaseUpgrade.cpp, TableShape.cpp, DbConnection.cpp,
// DbStoreStep.cpp). No file outside them includes it.
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace DbInternal {

struct Schema {
    QStringList tables;
    QHash<QString, QString> definitions; // by lower-case table name
    QHash<QString, QStringList> columns; // by lower-case table name, lower-case names
    QStringList indexes;
    QStringList replacedIndexes; // made by an earlier version, replaced by one of indexes
    QHash<QString, QString> indexDefinitions;
    QHash<QString, QString> indexTable; // index -> lower-case table name
};

const Schema& TheSchema();

// The older Leak layout (without FolderID) that the upgrade creates, as the
// previous program version did; FolderID is then added as its last column.
QString OldLeakDefinition();
// Log_Head's last column, which an older version did not make (the upgrade
// adds it last), and Log_Head as that version made it.
QString KeptRestColumnDefinition();
QString OldLogHeadDefinition();

QString UniqueConnectionName();

bool Exec(QSqlDatabase& db, const QString& sql, QString* error);

// The first column of every row of sql; false with the engine's words when
// the statement fails. The upgrade reads the schema, so a table or column is
// missing only when the file says so: a damaged page or a busy file is a
// failure, never a missing table.
bool Names(QSqlDatabase& db, const QString& sql, QStringList& names, QString* error);

inline const QString kTablesSql = QStringLiteral("Select name From sqlite_master Where type='table'");

// The database refusal's text (22258: unusable) that the open also uses.
constexpr int kUnusableText = 22258;

// Why the start refused the database, for the tasks that would use it.
QString& TheRefusal();

// Why there is no database file to open at file: none in use in this run
// (refused at start, or none made), or none at its path.
QString MissingDatabaseText(const QString& file);

QString AbsoluteDbPath(const QString& path);

// The running store step's file (absolute) and connection name; false
// while no step runs.
bool RunningStepConnection(QString& file, QString& name);

// The running store step's connection when file is the step's file.
std::optional<QSqlDatabase> StepConnectionOf(const QString& file);

} // namespace DbInternal
