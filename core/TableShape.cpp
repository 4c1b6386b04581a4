#include "TableShape.h"
#include "Database.h"
#include "DatabaseInternal.h"
#include "ResText.h"
#include "SqlNames.h"

#include <algorithm>
#include <iterator>

namespace {

bool NameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127;
}

// A sign ("(", ",", ...): one character, unquoted, that begins no name and no string.
bool IsSign(const SqlWord& w)
{
    return !w.quoted && w.text.size() == 1 && !NameChar(w.text.front()) && w.text.front() != QLatin1Char('\'');
}

} // namespace

QList<SqlWord> SqlWords(const QString& sql)
{
    QList<SqlWord> words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Up to the closing quote, a doubled one standing for itself.
    auto quotedUpTo = [&](QChar close) {
        QString text;
        for (++i; i < n; ++i) {
            if (sql[i] == close) {
                if (i + 1 < n && sql[i + 1] == close && close != QLatin1Char(']')) {
                    text += close;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            text += sql[i];
        }
        return text;
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype from = i;
        // (the engine's spaces are ASCII ones: any other character is part of a name)
        if (c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'))) {
            ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        SqlWord w;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            w = { SqlUpper(quotedUpTo(c == QLatin1Char('[') ? QLatin1Char(']') : c)), true };
        } else if (c == QLatin1Char('\'')) {
            quotedUpTo(c);
            w.text = sql.mid(from, i - from); // a string is taken as written
        } else if (NameChar(c)) {
            while (i < n && NameChar(sql[i]))
                ++i;
            w.text = SqlUpper(sql.mid(from, i - from));
        } else {
            w.text = c;
            ++i;
        }
        w.from = from;
        w.to = i;
        words.append(w);
    }
    return words;
}

namespace {

bool IsWord(const SqlWord& w, const char* keyword)
{
    return !w.quoted && w.text == QLatin1String(keyword);
}

// The words as the file writes them (its spacing made single).
QString SqlText(const QString& sql, const QList<SqlWord>& words)
{
    return words.isEmpty() ? QString() : sql.mid(words.front().from, words.back().to - words.front().from).simplified();
}

// Texts that say what in a table of ours is made otherwise.
constexpr int kColumnNeverMadeText = 22753;
constexpr int kColumnOtherwiseText = 22754;
constexpr int kTableConstraintText = 22755;
constexpr int kColumnOrderText = 22756;

} // namespace

TableShape TableShapeOf(const QString& sql)
{
    TableShape shape;
    const QList<SqlWord> words = SqlWords(sql);
    // The engine keeps every table's text as "CREATE TABLE name (...)...".
    if (words.size() < 5 || !IsWord(words[0], "CREATE") || !IsWord(words[1], "TABLE")
        || words[3].text != QLatin1String("(") || words[3].quoted)
        return shape;
    QList<QList<SqlWord>> parts(1);
    int depth = 0;
    qsizetype k = 4;
    for (; k < words.size(); ++k) {
        const SqlWord& w = words[k];
        if (!w.quoted && w.text == QLatin1String("("))
            ++depth;
        else if (!w.quoted && w.text == QLatin1String(")") && depth-- == 0)
            break;
        if (depth == 0 && !w.quoted && w.text == QLatin1String(","))
            parts.append(QList<SqlWord>());
        else
            parts.last().append(w);
    }
    if (k >= words.size())
        return shape;
    shape.options = SqlText(sql, words.mid(k + 1));
    static const char* const tableConstraints[] = { "CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN" };
    static const char* const columnConstraints[] = { "CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK",
        "DEFAULT", "COLLATE", "REFERENCES", "GENERATED", "AS" };
    auto isOneOf = [](const SqlWord& w, const auto& keywords) {
        return std::any_of(std::begin(keywords), std::end(keywords), [&w](const char* kw) { return IsWord(w, kw); });
    };
    for (const QList<SqlWord>& part : parts) {
        if (part.isEmpty())
            return shape;
        if (isOneOf(part.front(), tableConstraints)) {
            shape.constraints.append(SqlText(sql, part));
            continue;
        }
        ColumnShape c;
        c.name = part.front().text;
        c.written = SqlText(sql, part);
        qsizetype j = 1;
        // The type's words stay apart, as the engine keeps them ("VARC HAR"
        // is no VARCHAR to it: it reads the type's affinity from its text);
        // its signs join them ("Varchar ( 20 )" is "VARCHAR(20)").
        for (; j < part.size() && !isOneOf(part[j], columnConstraints); ++j) {
            if (j > 1 && !IsSign(part[j - 1]) && !IsSign(part[j]))
                c.type += QLatin1Char(' ');
            c.type += part[j].text;
        }
        for (; j < part.size(); ++j) {
            if (IsWord(part[j], "CONSTRAINT")) {
                ++j; // its name
                continue;
            }
            c.constraints.append(part[j]);
        }
        shape.columns.append(c);
    }
    shape.parsed = true;
    return shape;
}

// The definitions a file of the program may hold for a table: as the program
// makes it now and, for Leak, as an older version made it (without FolderID,
// or with FolderID added last by the upgrade), for Log_Head without KeptRest.
QList<TableShape> ShapesWeMake(const QString& lowerTable)
{
    QList<TableShape> shapes { TableShapeOf(TableDefinition(lowerTable)) };
    if (lowerTable == QLatin1String("leak")) {
        TableShape old = TableShapeOf(DbInternal::OldLeakDefinition());
        shapes << old;
        old.columns << TableShapeOf(QStringLiteral("Create Table t (FolderID varchar(10))")).columns;
        shapes << old;
    }
    if (lowerTable == QLatin1String("log_head"))
        shapes << TableShapeOf(DbInternal::OldLogHeadDefinition());
    return shapes;
}

QString TableMadeOtherwise(const QString& table, const QString& sql)
{
    const TableShape file = TableShapeOf(sql);
    const QList<TableShape> ours = ShapesWeMake(SqlLower(table));
    if (!file.parsed)
        return LoadResText(kTableConstraintText, table, sql.simplified());
    if (!file.constraints.isEmpty())
        return LoadResText(kTableConstraintText, table, file.constraints.front());
    if (!file.options.isEmpty())
        return LoadResText(kTableConstraintText, table, file.options);
    // The definition whose columns the file has, in its order; else the
    // program's own, for the first column that differs.
    const TableShape* like = &ours.front();
    for (const TableShape& s : ours) {
        if (s.columns.size() == file.columns.size()
            && std::equal(s.columns.cbegin(), s.columns.cend(), file.columns.cbegin(),
                [](const ColumnShape& a, const ColumnShape& b) { return a.name == b.name; }))
            like = &s;
    }
    for (const ColumnShape& c : file.columns) {
        const ColumnShape* we = like->column(c.name);
        if (!we)
            return LoadResText(kColumnNeverMadeText, table, c.written);
        if (we->type != c.type || we->constraints != c.constraints)
            return LoadResText(kColumnOtherwiseText, table, c.written, we->written);
    }
    for (qsizetype k = 0; k < file.columns.size() && k < like->columns.size(); ++k)
        if (file.columns[k].name != like->columns[k].name)
            return LoadResText(kColumnOrderText, table);
    return {};
}
