#pragma once
// One Log_Head row as column/value pairs, built from a record's header values
// and gas slots 1 to 5, adjusted by the kind, and inserted with bound values.
#include "LogRecord.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>

class LogHeadRow {
public:
    // Every Log_Head column from the record: SeqNo, Names, Dates, Last, LogNo,
    // the three IDs (placeholders for blanks), Types, RomNum, the counters, the
    // range words and the columns of gas slots 0 to 4. Empty texts become one blank.
    LogHeadRow(const LogRecord& record, int32_t seqNo, int types, int32_t romNum);

    void Set(const QString& column, const QVariant& value);
    void Remove(const QString& column);

    // False with the engine's text when the insert fails.
    bool Insert(QSqlDatabase& db, QString* error) const;

private:
    QStringList m_columns;
    QVariantList m_values;
};

// The identity under which an event kind keeps its one Log_Head row.
struct LogIdentity {
    QString UserID;
    QString StationID;
    QString SerialNo;
};

// SeqNo of the Log_Head row of that identity and kind; -1 when there is none,
// 0 on an engine failure (error set).
int32_t FindIdentityLogHead(QSqlDatabase& db, const LogIdentity& id, int types, QString* error);
// Moves Dates of every Log_Head row of that identity and kind to date.
bool ReDateIdentityLogHead(QSqlDatabase& db, const LogIdentity& id, int types, double date, QString* error);

// A column of a row read back, or fallback when it is Null.
QString ColumnText(const QVariant& v, const QString& fallback);
float ColumnSingle(const QVariant& v, float fallback);
int32_t ColumnInt(const QVariant& v, int32_t fallback);
