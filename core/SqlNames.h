#pragma once
// Names and type names of SQL compared as the engine compares them: the
// ASCII letters in either case, every other character only as itself (the
// engine folds no other letter: "ﬂoat" is no FLOAT, "Leaĸ" no LEAK).
#include <QString>
#include <QStringList>

class QSqlDatabase;

QString SqlUpper(const QString& name);
QString SqlLower(const QString& name);
bool SameSqlName(const QString& a, const QString& b);
bool SqlNamesContain(const QStringList& names, const QString& name);
bool SqlNameStartsWith(const QString& name, QLatin1StringView start);
// Whether the database holds a table of that name.
bool DbHasTable(const QSqlDatabase& db, const QString& table);
