/*
 * Folds and compares SQL names by their ASCII letters alone. The list, prefix and table lookups
 * all go through SameSqlName, so they agree on what counts as the same name.
 */
#include "SqlNames.h"

#include <QSqlDatabase>

#include <algorithm>

namespace {

QChar AsciiUpper(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
}

QChar AsciiLower(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() - 'A' + 'a') : c;
}

} // namespace

QString SqlUpper(const QString& name)
{
    QString out = name;
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

QString SqlLower(const QString& name)
{
    QString out = name;
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

bool SameSqlName(const QString& a, const QString& b)
{
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
        return AsciiUpper(x) == AsciiUpper(y);
    });
}

bool SqlNamesContain(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return SameSqlName(n, name); });
}

bool SqlNameStartsWith(const QString& name, QLatin1StringView start)
{
    return name.size() >= start.size() && SameSqlName(name.left(start.size()), QString(start));
}

bool DbHasTable(const QSqlDatabase& db, const QString& table)
{
    // tables() lists user tables by default, so a view of that name does not count.
    return SqlNamesContain(db.tables(), table);
}
