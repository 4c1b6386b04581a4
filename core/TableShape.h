#pragma once
// The SQL-text reader and the table comparison of the trust check: a table's
// "Create Table" text as the engine keeps it, read into its columns, types
// and constraints, and compared with the definitions the program makes.
#include <QList>
#include <QString>
#include <QStringList>

// One word of a table's definition as the engine reads it: a name or
// keyword upper-cased (the engine takes them in any case), a quoted name
// without its quotes (quoted, so never a keyword), a string as written, or a
// sign. Spacing and comments are dropped: they change nothing.
struct SqlWord {
    QString text;
    bool quoted = false;
    qsizetype from = 0, to = 0; // where it stands in the text
    bool operator==(const SqlWord& o) const { return text == o.text; }
};

QList<SqlWord> SqlWords(const QString& sql);

// A column as it is made: its name, its type (its words a space apart, its
// signs joined to them: the engine reads "Varchar ( 20 )" as "VARCHAR(20)",
// but "VARC HAR(20)" as no VARCHAR) and its constraints (a constraint's own
// name changes nothing and is left out).
struct ColumnShape {
    QString name;
    QString type;
    QList<SqlWord> constraints;
    QString written; // as the file writes it, for the reason
};

// A table's definition: its columns in order, its table constraints and
// what follows its column list (WITHOUT ROWID, STRICT).
struct TableShape {
    bool parsed = false;
    QList<ColumnShape> columns;
    QStringList constraints; // as the file writes them
    QString options;

    const ColumnShape* column(const QString& upperName) const
    {
        for (const ColumnShape& c : columns)
            if (c.name == upperName)
                return &c;
        return nullptr;
    }
};

// The shape of a "Create Table" text; parsed is false for any other text.
TableShape TableShapeOf(const QString& sql);

// The definitions a file of the program may hold for a table: as the program
// makes it now and, for Leak, as an older version made it (without FolderID,
// or with FolderID added last by the upgrade).
QList<TableShape> ShapesWeMake(const QString& lowerTable);

// What in the file's definition of one of our tables differs from every
// definition the program makes of it; empty when none does.
QString TableMadeOtherwise(const QString& table, const QString& sql);
