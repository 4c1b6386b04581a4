// The data tables of the calibration and bump-test histories and of the
// event logs (alarm, trouble, power, sensor change).
#include "BrowseCodes.h"
#include "SqlNames.h"
#include "BrowseText.h"
#include "LogBrowse.h"

#include "Database.h"
#include "Dialogs.h"
#include "Globals.h"
#include "Numeric.h"
#include "ResText.h"
#include "SmallRoutinesUi.h"
#include "ValueCodes.h"
#include "clsHistory.h"
#include "PanelContext.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

// Lays out each history entry as a block of rows: three for a calibration, four for a bump test,
// whose last row is the verdict. The block's first row carries the number, date and gas title, and
// the rows under it leave the first two columns blank. Texts go in first; shading, alignment and
// units are later passes that find a row's place in its block from its row number.
void LogBrowse::HistoryTable(bool bump)
{
    FlexGrid* g = vfgBrowse;
    const clsHistory& log = HistoryLog();
    const int per = bump ? 4 : 3;
    const int32_t entries = log.DataCount();
    g->Clear();
    g->setCols(4);
    g->setRows(per * entries + 1);
    SetGridRowTexts(g, 0, 0, false, {LoadResText(5620), LoadResText(5621), QString(), QString()});
    // Decimals fall back to 0 when the stored point doesn't convert to 16 bits.
    const int16_t decimals = ToInt16(log.GasListInfo(0, GasInfoItem::Point).toDouble()).value_or(0);
    const QString unit = log.GasListInfo(0, GasInfoItem::Unit).toString();
    for (int32_t n = 0; n < entries; ++n) {
        // Blocks start below the heading row: with four rows per entry, n = 2 starts at row 9 and
        // ends at row 12.
        const int r = per * n + 1;
        SetGridRowTexts(g, r, 0, false, {n + 1, GeneralDate(log.Dates(n)), LoadResText(5631), log.GasName(0, n)});
        SetGridRowTexts(g, r + 1, 0, false,
            {QString(), QString(), LoadResText(bump ? 5682 : 5633), FormatGasValue(log.Before(0, n), decimals)});
        SetGridRowTexts(g, r + 2, 0, false,
            {QString(), QString(), LoadResText(bump ? 5681 : 5634), FormatGasValue(log.After(0, n), decimals)});
        if (bump) {
            const float judge = log.Judge(0, n);
            const QString text = judge == 2 ? QStringLiteral("PASS")
                : judge == 1                ? QStringLiteral("FAIL")
                                            : QStringLiteral("-----");
            SetGridRowTexts(g, r + 3, 0, false, {QString(), QString(), LoadResText(5683), text});
        }
    }
    const QColor shade = ColorFromVb(VbRgb(240, 240, 240));
    const int lastCol = g->Cols() - 1;
    // Row 0 is the heading, so a remainder of 1 marks the first row of a block for both block
    // sizes (rows 1, 4, 7 or 1, 5, 9). Column 0 is left out of the shading.
    for (int r = 1; r < g->Rows(); ++r)
        for (int c = 1; c <= lastCol; ++c)
            g->setCellBackColorAt(r, c, r % per == 1 ? shade : QColor());
    g->setColAlignment(-1, kAlignCentre);
    g->setColAlignment(0, kAlignCentre);
    g->setColAlignment(1, kAlignLeft);
    g->setColAlignment(2, kAlignLeft);
    g->setRangeAlignment(0, 0, 0, lastCol, kAlignCentre);
    // Reads the cells back, so it has to follow the loop that writes them, and it may run only
    // once per fill or a value would be tested with its unit already attached.
    for (int r = 1; r < g->Rows(); ++r) {
        if (r % per == 1)
            for (int c = 3; c <= lastCol; ++c)
                g->setCellAlignmentAt(r, c, kAlignLeft);
        // the gas title never reads as a number, so only values get the unit
        if (IsNumberText(g->TextMatrix(r, 3)))
            g->setTextMatrix(r, 3, g->TextMatrix(r, 3) + QLatin1Char(' ') + unit);
    }
}

namespace {

// What differs between the event kinds. The column count covers the whole grid, including the
// number and date columns that the headings here leave out.
struct EventKindInfo {
    int cols;
    QStringList headings; // columns 2 onward
    QString table;
};

// The headings after the date: the Data panel's headings of the kind
// without its first, in the session's language.
QStringList headingsAfterDate(int id) { return LoadResText(id).split(QLatin1Char('|')).mid(1); }

// Any kind not named here is treated as a sensor change. The column counts must agree with the
// cells EventTable appends for the same kind.
EventKindInfo eventKindInfo(int kind)
{
    switch (kind) {
    case LogType::AlarmEvents: return {4, headingsAfterDate(22750), QStringLiteral("Alarm_Event")};
    case LogType::TroubleEvents: return {4, headingsAfterDate(22749), QStringLiteral("Trouble_Event")};
    case LogType::PowerEvents: return {3, headingsAfterDate(22747), QStringLiteral("Power_Event")};
    default: return {5, headingsAfterDate(22748), QStringLiteral("SensorHistory")};
    }
}

} // namespace

// Reads the events straight from the database: the log's head row by its SeqNo first, then the
// events whose RelNo matches it, newest first. The grid is cut to its heading before any query, so
// every early exit leaves a table without rows.
void LogBrowse::EventTable(int kind)
{
    FlexGrid* g = vfgBrowse;
    const EventKindInfo info = eventKindInfo(kind);
    m_tableError.clear();
    g->setCols(info.cols);
    g->setRows(1);
    g->setMergeCells(2);
    QVariantList heading {LoadResText(5620), LoadResText(5621)};
    for (const QString& h : info.headings)
        heading << h;
    SetGridRowTexts(g, 0, 0, false, heading);

    // Called on each way out, so an empty or failed table is aligned like a filled one. The
    // centring of column 4 comes last because it overrides the left alignment set for all columns.
    auto align = [g, kind] {
        g->setColAlignment(-1, kAlignLeft);
        g->setColAlignment(0, kAlignCentre);
        g->setRangeAlignment(0, 0, 0, g->Cols() - 1, kAlignCentre);
        if (kind == LogType::SensorChange)
            g->setColAlignment(4, kAlignCentre);
    };
    // Keeps the reason in m_tableError and finishes the grid's alignment before the message box
    // opens.
    auto fail = [this, &align](const QString& why) {
        m_tableError = why;
        align();
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5697, why), vbOKOnly + vbExclamation, LoadResText(5151));
    };

    // Declared before the queries so that it is destroyed after them; db is only a reference into
    // it.
    DbConnection connection;
    if (!connection.isOpen())
        return fail(connection.errorText());
    QSqlDatabase& db = connection.db();
    QSqlQuery head(db);
    head.prepare(QStringLiteral("Select SeqNo, SerialNo, UserID, Dates From Log_Head Where SeqNo = ?;"));
    head.addBindValue(Selection.seqNo);
    if (!head.exec())
        return fail(DbEngineText(head.lastError()));
    // 32-bit: SeqNo = Max + 1 keeps growing past 16 bits
    int32_t relNo = 0;
    // A missing head row is not an error: relNo stays 0, the event query still runs with it, and a
    // sensor change summary shows blank values.
    const bool found = head.next();
    if (found)
        relNo = head.value(0).toInt();
    // BuildSummary leaves the summary alone for this kind, so it is filled here, ahead of the
    // table check, and the log's identity shows even when there are no events to list.
    if (kind == LogType::SensorChange) {
        FlexGrid* s = vfgSummary;
        s->Clear();
        s->setCols(2);
        s->setRows(4);
        s->setMergeCells(2);
        SetGridRowTexts(s, 0, 0, false, {LoadResText(5604), LoadResText(5605)});
        SetGridRowTexts(s, 1, 0, false, {LoadResText(5608), found ? head.value(1).toString() : QString()});
        SetGridRowTexts(s, 2, 0, false, {LoadResText(5610), found ? head.value(2).toString() : QString()});
        SetGridRowTexts(s, 3, 0, false,
            {LoadResText(5668), found ? GeneralDate(DbDateValue(head.value(3))) : QString()});
        s->setRangeAlignment(0, 0, 0, s->Cols() - 1, kAlignCentre);
        s->setRangeAlignment(1, 0, 3, s->Cols() - 1, kAlignLeft);
    }
    // Releases the result only now, since the summary above still reads its values.
    head.finish();

    // Nothing creates the sensor change table: without it the table keeps its heading row.
    if (kind == LogType::SensorChange && !DbHasTable(db, info.table)) {
        // Not a failure: m_tableError stays empty and no message is shown.
        align();
        return;
    }
    QSqlQuery q(db);
    // Has to be set before the query is prepared. The rows are read once, in order, so the result
    // need not be cached.
    q.setForwardOnly(true);
    // the table name is one of four constants; the key is bound
    q.prepare(QStringLiteral("Select * From %1 Where RelNo = ? Order By Dates DESC;").arg(info.table));
    q.addBindValue(relNo);
    if (!q.exec())
        return fail(DbEngineText(q.lastError()));
    // Collected first because the grid must be sized before its rows are written.
    std::vector<QVariantList> rows;
    while (q.next()) {
        const int32_t i = static_cast<int32_t>(rows.size());
        QVariantList v {i + 1, GeneralDate(DbDateValue(q.value(QStringLiteral("Dates"))))};
        // Adds the cells after number and date: two for alarm and trouble (4 columns), one for
        // power (3), three for a sensor change (5). Fields are read by name, as the select takes
        // all columns in table order.
        switch (kind) {
        case LogType::AlarmEvents:
        case LogType::TroubleEvents:
            v << q.value(QStringLiteral("GasName")).toString()
              << GetEventCodeText(q.value(QStringLiteral("Alarm_type")).toInt());
            break;
        case LogType::PowerEvents:
            v << (DbYesNoValue(q.value(QStringLiteral("Power_Type"))) ? QStringLiteral("ON") : QStringLiteral("OFF"));
            break;
        default:
            v << q.value(QStringLiteral("SensorNo")).toString() << q.value(QStringLiteral("GasName")).toString()
              << q.value(QStringLiteral("FullScale")).toString();
            break;
        }
        rows.push_back(std::move(v));
    }
    if (!rows.empty()) {
        g->setRows(static_cast<int>(rows.size()) + 1);
        for (size_t i = 0; i < rows.size(); ++i)
            SetGridRowTexts(g, static_cast<int>(i) + 1, 0, false, rows[i]);
    }
    align();
}
