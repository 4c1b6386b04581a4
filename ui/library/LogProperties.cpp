// The property grid vfgLog of the Data panel: one log's header, its gas and
// its newest detail rows, or the folder rows of a group node.
#include "LogLibrary.h"

#include "AlarmTrendGrids.h"
#include "Database.h"
#include "RegularFile.h"
#include "DateFormat.h"
#include "Globals.h"
#include "LogExport.h"
#include "LogHeadRow.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "TrendDataFile.h"
#include "ValueCodes.h"
#include "clsInterval.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <optional>

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
// Marks a value that is absent or not shown. It parses as no number, so IsLocaleNumberText turns
// it down and no gas unit is ever put behind it.
const QString kNone = QStringLiteral("-----");

// A Null of a numeric type can convert to 0 with ok set, so isNull is asked as well. Null and text
// that is no number both give the fallback, which callers leave at the NoValue marker.
float SingleOf(const QVariant& v, float fallback = ValueCode::NoValue)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return v.isNull() || !ok ? fallback : static_cast<float>(d);
}

// Null, unreadable text and numbers outside the 16-bit range all give 0. Without the range test a
// stored 40000 would wrap to -25536 in the cast.
int16_t PointOf(const QVariant& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isNull() || !ok || n < -32768 || n > 32767 ? 0 : static_cast<int16_t>(n);
}

QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// "General Date" of a stored date; "-----" for a Null or unreadable one.
QString StoredGeneralDate(const QVariant& v)
{
    double d = 0;
    // d is read only after DbDateFromText has accepted the text, so its starting 0 never reaches
    // the screen.
    if (v.isNull() || !DbDateFromText(v.toString(), d))
        return kNone;
    return ShownDate(d);
}

// Unlike CountText this leaves the stored digits ungrouped.
QString NumberText(const QVariant& v)
{
    return v.isNull() ? kNone : v.toString();
}

// A count as the view and the summary write it: grouped as the locale groups
// numbers; "-----" for a Null.
QString CountText(const QVariant& v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // Three outcomes: Null gives the dashes, a whole number is grouped (1234567 becomes 1,234,567
    // in an English locale), and anything else is shown as it is stored.
    return v.isNull() ? kNone : ok ? QLocale().toString(n) : v.toString();
}

// Decides whether a shown text gets a unit behind it. The C locale is tried second, so a text with
// a decimal point also counts as a number where the locale writes a comma.
bool IsLocaleNumberText(const QString& text)
{
    bool ok = false;
    QLocale().toDouble(text, &ok);
    if (!ok)
        QLocale::c().toDouble(text, &ok);
    return ok;
}

// The gas notation of a source row: title, level and reading.
struct GasRow {
    QString name, unit;
    float full = ValueCode::NoValue;
    int16_t point = 0;
    // Works for head rows and for detail rows alike, as both are read by the same column names. A
    // column the record lacks comes back as an invalid value and falls to the same defaults as a
    // Null.
    explicit GasRow(const QSqlRecord& r)
        : name(TextOf(r.value(QStringLiteral("Gas1Name"))))
        , unit(TextOf(r.value(QStringLiteral("Gas1Unit"))))
        , full(SingleOf(r.value(QStringLiteral("Gas1Full"))))
        , point(PointOf(r.value(QStringLiteral("Gas1Point"))))
    {
    }
    QString Title() const { return MakeGasTitle(name, unit, full, point); }
    // Warning and alarm levels are only formatted, while readings also pass through CheckOverRange
    // with the gas's full scale.
    QString Level(const QVariant& v) const { return FormatGasValue(SingleOf(v), point); }
    QString Reading(float x) const { return CheckOverRange(FormatGasValue(x, point), full); }
    QString Reading(const QVariant& v) const { return Reading(SingleOf(v)); }
};

// The log's own Log_Head row, by the key's value; nothing for a value that
// is no number, a missing row or a failing query.
std::optional<QSqlRecord> HeadRow(QSqlDatabase& db, const QString& value)
{
    bool numeric = false;
    const int seq = value.trimmed().toInt(&numeric);
    QSqlRecord row;
    bool found = false;
    // The number test comes first, so a value that is no number never reaches the database. A
    // query that runs but finds nothing is told apart by found, and both cases end in nullopt.
    if (!numeric || !SelectLogHeadRow(db, seq, row, found, nullptr) || !found)
        return std::nullopt;
    return row;
}

// What the views of a trend hold when its trend data file is shorter than
// the stored count says (a file cut or lost after the download): the
// records the file holds, with the interval trend's events. Nothing when the
// file holds the whole count.
std::optional<qint64> HeldTrendCount(QSqlDatabase& db, const QSqlRecord& r, int seq, bool alarm)
{
    bool ok = false;
    const qint64 stored = r.value(QStringLiteral("Dcount")).toLongLong(&ok);
    // With a Null, unreadable or zero count there is nothing to compare the file with, so the
    // caller keeps the stored text.
    if (!ok || stored <= 0)
        return std::nullopt;
    const QString path = ReadableTrendFilePath(
        TextOf(r.value(QStringLiteral("FolderID"))), TextOf(r.value(QStringLiteral("Names"))));
    const QFileInfo file(path);
    // Rounded up, so a cut last record still counts as one: a file one byte longer than two
    // records gives 3. An empty path or a missing file gives 0.
    const qint64 records
        = !path.isEmpty() && file.isFile() ? (file.size() + kTrendRecordSize - 1) / kTrendRecordSize : 0;
    qint64 events = 0;
    // Only an interval trend's stored count is compared with its event rows added; an alarm trend
    // is measured by its file alone.
    if (!alarm) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("Select Count(*) From Interval_Event Where RelNo=? And BaseDate=?"));
        q.addBindValue(seq);
        q.addBindValue(r.value(QStringLiteral("Dates")));
        // If the events can't be counted the shortfall is unknown, so none is reported.
        if (!q.exec() || !q.next())
            return std::nullopt;
        events = q.value(0).toLongLong();
    }
    // With 500 stored, 300 records in the file and 20 events the result is 320; with 480 records
    // and 20 events the count is met and nothing is returned.
    if (records + events >= stored)
        return std::nullopt;
    return records + events;
}

} // namespace

// The key's letter picks the page and the rest of the key is the log's number. The grid is first
// cut back to a two by two frame with a header, then one of the four page methods rebuilds it.
// Those methods may return early, so redrawing is switched off and on here, around them, and
// nothing between the two may return.
void LogLibrary::ShowLogProperties(const QString& key)
{
    FlexGrid* g = vfgLog;
    // Must come before the page is built, because ShowGroupProperties switches the button off
    // again for folders.
    cmdDetail->setEnabled(true);
    const QString letter = GetKeyKind(key);
    // A key kind that is not exactly one character becomes the null character, which matches none
    // of the letter lists below.
    const QChar l = letter.size() == 1 ? letter[0] : QChar();
    if (QStringLiteral("GacKHbVWP").contains(l) && !letter.isEmpty()) {
        // Q and d also get a page below but leave Selection as it was. A key without a number
        // selects 0.
        Selection = { LeafLogType(letter), GetKeyNumber(key).value_or(0) };
    }
    g->setRedraw(false);
    g->Clear();
    g->setCols(2);
    g->setRows(2);
    g->setMergeCells(0);
    // This header is what remains, above a blank row, when the database can't be opened or the
    // letter has no page.
    SetGridRowTexts(g, 0, 0, false, { LoadResText(5105), LoadResText(5106) });
    const QString value = StripKeyKind(key);
    // The type folders of bar holes, bump tests, snapshots and leak checks
    // get the folder rows too, like every other type folder.
    if (IsGroupLetter(letter) || IsTypeFolderLetter(letter)) {
        ShowGroupProperties();
    } else if (QStringLiteral("GacdKHbVWPQ").contains(l) && !letter.isEmpty()) {
        // The connection lives only to the end of this branch; the page methods borrow it and must
        // not keep it.
        DbConnection conn(DatabasePath);
        if (!conn.isOpen()) {
            ShowError(LogsUnreadText(conn.errorText()));
        } else if (QStringLiteral("PQVWHb").contains(l)) {
            ShowEventLikeProperties(conn.db(), value, l);
        } else if (QStringLiteral("GaK").contains(l)) {
            ShowTrendProperties(conn.db(), value, l);
        } else {
            ShowSampleProperties(conn.db(), value, l);
        }
    }
    g->setRedraw(true);
    g->Refresh();
    Context.Relayout();
    // each log's properties open at their top, wherever the last were scrolled
    g->scrollToTop();
}

// Needs no database: both rows are fixed resource texts, and they replace the header that
// ShowLogProperties wrote.
void LogLibrary::ShowGroupProperties()
{
    FlexGrid* g = vfgLog;
    g->setCols(2);
    g->setRows(2);
    SetGridRowTexts(g, 0, 0, false, { LoadResText(5604), LoadResText(5605) });
    SetGridRowTexts(g, 1, 0, false, { LoadResText(5622), LoadResText(5623) });
    cmdDetail->setEnabled(false);
    g->setColAlignment(-1, kLeft);
    g->setRangeAlignment(0, 0, 0, g->Cols() - 1, kCentre);
}

// Power, sensor-change, trouble and alarm events, calibration history and bump tests.
void LogLibrary::ShowEventLikeProperties(QSqlDatabase& db, const QString& value, QChar l)
{
    FlexGrid* g = vfgLog;
    // One entry per event kind. The table name is pasted into the SQL text, since a table can't be
    // a bound parameter, so it must come from this fixed list and not from a key.
    struct Display {
        QChar letter;
        const char* table;
        int captions; // the headings, "|" between them, in the session's language
    };
    // Built once for the whole run, so it holds resource numbers; the headings themselves are
    // loaded at each call.
    static const QList<Display> displays = {
        { 'P', "Power_Event", 22747 },
        { 'Q', "SensorHistory", 22748 },
        { 'W', "Trouble_Event", 22749 },
        { 'V', "Alarm_Event", 22750 },
        { 'H', "cHistory", 22751 },
        { 'b', "Bump", 22752 },
    };
    // l must be one of the six letters listed above. The caller lets only PQVWHb through, and a
    // letter added there needs an entry here, because d is used straight after the loop.
    const Display* d = nullptr;
    for (const Display& x : displays)
        if (x.letter == l)
            d = &x;
    const QStringList captions = LoadResText(d->captions).split(QLatin1Char('|'));
    // The number of headings sets the number of columns. The cells built below are two for P,
    // three for V and W, four for Q and H and five for b, so a translated heading text has to keep
    // its separators.
    const int cols = static_cast<int>(captions.size());
    g->setCols(cols);
    g->setRows(2);
    g->setMergeCells(2);
    SetGridRowTexts(g, 0, 0, false, QVariantList(captions.begin(), captions.end()));

    // The log's own row: its SeqNo, and the gas of the history kinds.
    int relNo = 0;
    QString title;
    int16_t decimals = 0;
    float logFull = ValueCode::NoValue;
    // Without a head row relNo stays 0 and the title stays empty, and the query below still runs
    // with that 0.
    if (const auto r = HeadRow(db, value)) {
        relNo = r->value(QStringLiteral("SeqNo")).toInt();
        if (l == QLatin1Char('H') || l == QLatin1Char('b')) {
            const GasRow gas(*r);
            title = gas.Title();
            decimals = gas.point;
            logFull = gas.full;
        }
    }

    // The detail rows, newest first: all are counted, the shown ones kept.
    const int keep = l == QLatin1Char('H') ? 11 : 10; // the most rows any count shows
    QList<QSqlRecord> records;
    int n = 0;
    {
        QSqlQuery q(db);
        // Has to be set before the query is executed. The rows are walked once from first to last,
        // so the driver need not cache them all.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("Select * From %1 Where RelNo=? Order By Dates Desc").arg(QLatin1String(d->table)));
        q.addBindValue(relNo);
        if (!q.exec()) {
            // a table this database lacks (SensorHistory is made by no writer)
            SetGridRowTexts(g, 1, 0, true, { kNone });
            g->setColAlignment(-1, kLeft);
            g->setRangeAlignment(0, 0, 0, cols - 1, kCentre);
            return;
        }
        while (q.next()) {
            // Only the first rows are kept but n goes on counting, so n can be far larger than
            // records.size(). Use n for totals and records for indexing.
            if (n < keep)
                records.append(q.record());
            ++n;
        }
    }

    // Rows of the listing rule.
    QList<int> rowOf;
    // The header and one blank row, which is what a log without detail rows shows.
    int rowCount = 2;
    int summaryRow = -1;
    // Ten rows are still listed in full; from the eleventh on the list is shortened and closed
    // with a summary row.
    const bool many = n > 10;
    if (l == QLatin1Char('b')) {
        if (!many) {
            // Each bump test takes six grid rows and writes its texts in the first. Three tests
            // make 19 rows, with texts in rows 1, 7 and 13.
            rowCount = n > 0 ? 6 * n + 1 : 2;
            for (int i = 0; i < n; ++i)
                rowOf << 6 * i + 1;
        } else {
            // Two tests in rows 1 and 7, then the summary in row 13, where a third test would
            // start.
            rowCount = 14;
            rowOf = { 1, 7 };
            summaryRow = 13;
        }
    } else if (l == QLatin1Char('H')) {
        // Four records make five rows. A shortened list has eleven records in rows 1 to 11, a
        // blank row 12 and the summary in row 13.
        rowCount = many ? 14 : (n > 0 ? n + 1 : 2);
        for (int i = 0; i < (many ? 11 : n); ++i)
            rowOf << i + 1;
        summaryRow = many ? 13 : -1;
    } else {
        // A shortened list has eight records in rows 1 to 8, a blank row 9 and the summary in row
        // 10.
        rowCount = many ? 11 : (n > 0 ? n + 1 : 2);
        for (int i = 0; i < (many ? 8 : n); ++i)
            rowOf << i + 1;
        summaryRow = many ? 10 : -1;
    }
    // The final row count must be set before the texts are written, as the grid has had only two
    // rows so far.
    g->setRows(rowCount);

    // Both bounds are needed: a shortened list keeps more records than it shows, for example ten
    // kept bump tests for two places.
    for (int i = 0; i < rowOf.size() && i < records.size(); ++i) {
        const QSqlRecord& r = records[i];
        QVariantList cells { StoredGeneralDate(r.value(QStringLiteral("Dates"))) };
        switch (l.unicode()) {
        case 'P':
            cells << (DbYesNoValue(r.value(QStringLiteral("Power_Type"))) ? QStringLiteral("ON") : QStringLiteral("OFF"));
            break;
        case 'Q':
            cells << TextOf(r.value(QStringLiteral("SensorNo"))) << TextOf(r.value(QStringLiteral("GasName")))
                  << TextOf(r.value(QStringLiteral("FullScale")));
            break;
        case 'V':
        case 'W': {
            const QVariant code = r.value(QStringLiteral("Alarm_Type"));
            cells << TextOf(r.value(QStringLiteral("GasName")))
                  << (code.isNull() ? QString() : GetEventCodeText(code.toInt()));
            break;
        }
        default: {
            // H and b: the form is chosen by the title held before the record
            const bool shortForm = title == QLatin1String("----(---)");
            const QString unit = TextOf(r.value(QStringLiteral("Gas1Unit")));
            // A shortened list uses the head row's title and decimals throughout. A full list
            // takes them from each record, and the title carries over to the next turn: once a
            // record's title comes out as "----(---)", that record is still written in full but
            // all later ones take the short form.
            if (!shortForm && !many) {
                // the record's own gas, at the log's own full scale
                decimals = PointOf(r.value(QStringLiteral("Gas1Point")));
                title = MakeGasTitle(TextOf(r.value(QStringLiteral("Gas1Name"))), unit, logFull, decimals);
            }
            cells << title;
            if (shortForm) {
                cells << kNone << kNone;
                if (l == QLatin1Char('b'))
                    cells << QString();
                break;
            }
            const float before = SingleOf(r.value(QStringLiteral("Gas1Before")));
            const float after = SingleOf(r.value(QStringLiteral("Gas1After")));
            auto withUnit = [&](float v) {
                // For a bump test only the exact NoValue marker loses its unit; for calibration
                // history any value at or below it does. The blank before the unit stays either
                // way.
                const bool noUnit = l == QLatin1Char('b') ? v == ValueCode::NoValue : v <= ValueCode::NoValue;
                return FormatGasValue(v, decimals) + QLatin1Char(' ') + (noUnit ? QString() : unit);
            };
            cells << withUnit(before) << withUnit(after);
            if (l == QLatin1Char('b')) {
                const QVariant judge = r.value(QStringLiteral("Gas1Judge"));
                // A missing reading before the test outranks the stored verdict, so no PASS or
                // FAIL stands beside it. Of the stored verdicts only 2 and 1 have a word; Null and
                // other numbers show dashes.
                cells << (before == ValueCode::NoValue ? kNone
                        : !judge.isNull() && judge.toInt() == 2 ? QStringLiteral("PASS")
                        : !judge.isNull() && judge.toInt() == 1 ? QStringLiteral("FAIL")
                                                                 : kNone);
            }
            break;
        }
        }
        SetGridRowTexts(g, rowOf[i], 0, false, cells);
    }
    if (summaryRow > 0) {
        // The total of all detail rows, not of those listed: with 25 events the list shows eight
        // and the summary says 25.
        const QString count = QLocale().toString(n);
        if (l == QLatin1Char('P') || l == QLatin1Char('Q'))
            SetGridRowTexts(g, summaryRow, 0, false, { QStringLiteral("..."), LoadResText(22744, count) });
        else if (l == QLatin1Char('V') || l == QLatin1Char('W'))
            SetGridRowTexts(g, summaryRow, 0, false, { QStringLiteral("..."), LoadResText(22742), LoadResText(22743, count) });
        else
            SetGridRowTexts(g, summaryRow, 0, false, { QStringLiteral("..."), LoadResText(22742), count, LoadResText(22745) });
    }

    // Alignment: left columns, then the centred ones; the header centred.
    int leftCols = cols;
    if (l == QLatin1Char('Q'))
        leftCols = 3;
    else if (l == QLatin1Char('H') || l == QLatin1Char('b'))
        leftCols = 2;
    for (int c = 0; c < cols; ++c)
        g->setColAlignment(c, c < leftCols ? kLeft : kCentre);
    // Comes after the loop, which has just aligned whole columns, header included.
    g->setRangeAlignment(0, 0, 0, cols - 1, kCentre);
    for (int r = 0; r < g->Rows(); ++r)
        g->setMergeRow(r, false);
}

// Interval trends, bar holes and alarm trends.
void LogLibrary::ShowTrendProperties(QSqlDatabase& db, const QString& value, QChar l)
{
    FlexGrid* g = vfgLog;
    bool numeric = false;
    const int seq = value.trimmed().toInt(&numeric);
    const bool alarm = l == QLatin1Char('K');
    // Fills AlarmMomentValue, which the first gas row reads further down. For a key that is no
    // number the old value stays, but then HeadRow finds nothing and the method returns before
    // using it.
    if (alarm && numeric)
        ReadAlarmMomentValue(seq);
    // Row 0 is the header, 1 to 7 describe the log, 8 is the gas title and the gas rows start at
    // 9: three for an alarm trend (12 in all), five otherwise (14).
    const int rows = alarm ? 12 : 14;
    g->setCols(2);
    g->setRows(rows);
    g->setMergeCells(2);
    SetGridRowTexts(g, 0, 0, true, { LoadResText(5604), LoadResText(5605) });
    g->setMergeRow(0, true);

    const auto head = HeadRow(db, value);
    if (!head)
        return; // only the header row
    const QSqlRecord& r = *head;
    const bool enabled = DbYesNoValue(r.value(QStringLiteral("Gas1Enable")));
    QString dates = StoredGeneralDate(r.value(QStringLiteral("Dates")));
    const qint64 lunchColumn = r.value(QStringLiteral("LunchBreak")).toLongLong();
    const qint64 keptColumn = r.value(QStringLiteral("KeptRest")).toLongLong();
    const int16_t lunchBreak = MarksOfRow(lunchColumn, keptColumn);
    const int32_t restKept = RestKeptOfRow(keptColumn);
    double end = kClearedDate;
    if (!alarm) {
        const QVariant last = r.value(QStringLiteral("Last"));
        double d = 0;
        // A stored end of 1900-01-01 00:00:00 counts as no end, like a Null or unreadable one. The
        // period is then built with an empty end text, and end keeps kClearedDate for the ending
        // note.
        const bool closed = !last.isNull() && DbDateFromText(last.toString(), d)
            && DbDateText(d) != QLatin1String("1900-01-01 00:00:00");
        dates = PeriodText(dates, closed ? ShownDate(d) : QString());
        if (closed)
            end = d;
    }
    const bool barHole = l == QLatin1Char('a');
    QString count = CountText(r.value(QStringLiteral("Dcount")));
    // A bar hole shows dashes in place of its count, so its file is not measured.
    if (!barHole && numeric) {
        if (const std::optional<qint64> held = HeldTrendCount(db, r, seq, alarm))
            count = LoadResText(22476, QLocale().toString(*held), count);
    }
    // An interval log stored only up to a record that could not be read.
    const bool partial = !alarm && (lunchBreak & kPartialLogMark) != 0;
    // Wraps whatever count holds by now, so a log that is both partly stored and short of its file
    // carries both notes.
    if (partial)
        count = LoadResText(22156, count);
    // Must stay at seven entries, as they fill rows 1 to 7 and the rows after them are addressed
    // by fixed numbers. That is why a bar hole keeps its count row, filled with dashes.
    const QList<QVariantList> logRows = {
        { LoadResText(5606), TextOf(r.value(QStringLiteral("Names"))) },
        { LoadResText(alarm ? 5616 : 5607), dates },
        { LoadResText(5608), FormatIdText(TextOf(r.value(QStringLiteral("SerialNo"))), IdKindSerial) },
        { LoadResText(5609), FormatIdText(TextOf(r.value(QStringLiteral("StationID"))), IdKindStation) },
        { LoadResText(5610), FormatIdText(TextOf(r.value(QStringLiteral("UserID"))), IdKindUser) },
        barHole ? QVariantList { kNone, kNone } : QVariantList { LoadResText(5611), count },
        { LoadResText(5612), NumberText(r.value(QStringLiteral("Interval"))) },
    };
    for (int i = 0; i < logRows.size(); ++i)
        SetGridRowTexts(g, i + 1, 0, true, logRows[i]);

    const GasRow gas(r);
    QList<QVariantList> gasRows;
    if (alarm) {
        gasRows = {
            { LoadResText(5605), gas.Reading(AlarmMomentValue) },
            { LoadResText(5642), gas.Level(r.value(QStringLiteral("Gas1Warning"))) },
            { LoadResText(5643), gas.Level(r.value(QStringLiteral("Gas1Alarm"))) },
        };
    } else {
        const QVariant maxDate = r.value(QStringLiteral("Gas1MaxDate"));
        double md = 0;
        const bool hasMaxDate = !maxDate.isNull() && DbDateFromText(maxDate.toString(), md);
        gasRows = {
            { LoadResText(5613), gas.Reading(r.value(QStringLiteral("Gas1Avr"))) },
            { LoadResText(5614), gas.Reading(r.value(QStringLiteral("Gas1Max"))) },
            { LoadResText(5663),
                hasMaxDate ? FormatPeakDateOnScreen(SingleOf(r.value(QStringLiteral("Gas1Max"))), md) : kNone },
            { LoadResText(5642), gas.Level(r.value(QStringLiteral("Gas1Warning"))) },
            { LoadResText(5643), gas.Level(r.value(QStringLiteral("Gas1Alarm"))) },
        };
    }
    SetGridRowTexts(g, 8, 0, false, { LoadResText(5750), gas.Title() });
    for (int i = 0; i < gasRows.size(); ++i) {
        QVariantList cells = gasRows[i];
        // A gas that is not enabled keeps its captions but loses its values, levels included. Done
        // before the unit pass below, so the dashes get no unit.
        if (!enabled)
            cells[1] = kNone;
        SetGridRowTexts(g, 9 + i, 0, false, cells);
    }
    // unit rows: 9 to 13 (alarm trend 9 to 11), except the date row
    for (int row = 9; row < rows; ++row) {
        const QString t = g->TextMatrix(row, 1);
        // Judged by the text already in the cell, so whatever was formatted as something other
        // than a number stays without a unit.
        if (IsLocaleNumberText(t))
            g->setTextMatrix(row, 1, t + QLatin1Char(' ') + gas.unit);
    }
    for (int row = 1; row <= 7; ++row)
        g->setMergeRow(row, true);
    for (int row = 8; row < rows; ++row)
        g->setMergeRow(row, false);
    g->setColAlignment(-1, kLeft);
    g->setRangeAlignment(0, 0, 0, g->Cols() - 1, kCentre);
    g->setRangeAlignment(8, 1, rows - 1, g->Cols() - 1, kCentre);
    // Row 11 holds the date of the peak. This must follow the centring of rows 8 to the end, which
    // would otherwise take its value cell along.
    if (!alarm)
        g->setRangeAlignment(11, 0, 11, g->Cols() - 1, kLeft);
    g->setRangeBackColor(8, 1, 8, g->Cols() - 1, QColor(224, 224, 224));
    if (!alarm) {
        // The ending note goes in an extra row 14. It is added only now, so the loops and ranges
        // above, which run up to rows, leave it alone.
        g->setRows(rows + 1);
        SetGridRowTexts(
            g, rows, 0, true, { LoadResText(22832), LogEndingText(lunchBreak, restKept, end, barHole) });
        g->setMergeRow(rows, true);
        g->setRangeAlignment(rows, 0, rows, g->Cols() - 1, kLeft);
        // whole, on as many lines as it takes in either language
        g->setWrapRow(rows, true);
    }
    // the count cell carries the short mark, the note the whole of it
    if (partial)
        MarkSummaryTruncated(g, PartialLogText(lunchBreak, restKept, false));
}

// Snapshots (c) and leak checks (d): the header, then the newest detail row.
void LogLibrary::ShowSampleProperties(QSqlDatabase& db, const QString& value, QChar l)
{
    FlexGrid* g = vfgLog;
    const bool leak = l == QLatin1Char('d');
    g->setCols(2);
    g->setRows(10);
    g->setMergeCells(2);
    SetGridRowTexts(g, 0, 0, true, { LoadResText(5604), LoadResText(5605) });
    g->setMergeRow(0, true);

    // These defaults stand when the head row is missing: the detail query runs with 0, and a
    // reading it might find is shown as dashes because enabled is false.
    int relNo = 0;
    bool enabled = false;
    if (const auto head = HeadRow(db, value)) {
        {
            const QSqlRecord& r = *head;
            relNo = r.value(QStringLiteral("SeqNo")).toInt();
            enabled = DbYesNoValue(r.value(QStringLiteral("Gas1Enable")));
            // Seven entries as on the trend page, the last two only dashes, so that the gas title
            // stays in row 8 and the reading in row 9.
            const QList<QVariantList> logRows = {
                { LoadResText(5606), TextOf(r.value(QStringLiteral("Names"))) },
                { LoadResText(5607), StoredGeneralDate(r.value(QStringLiteral("Dates"))) },
                { LoadResText(5608), FormatIdText(TextOf(r.value(QStringLiteral("SerialNo"))), IdKindSerial) },
                { LoadResText(5609), FormatIdText(TextOf(r.value(QStringLiteral("StationID"))), IdKindStation) },
                { LoadResText(5610), FormatIdText(TextOf(r.value(QStringLiteral("UserID"))), IdKindUser) },
                { kNone, kNone },
                { kNone, kNone },
            };
            for (int i = 0; i < logRows.size(); ++i)
                SetGridRowTexts(g, i + 1, 0, true, logRows[i]);
        }
    }

    QSqlQuery q(db);
    q.prepare(QStringLiteral("Select * From %1 Where RelNo=? Order By Dates Desc")
                  .arg(leak ? QStringLiteral("Leak") : QStringLiteral("SnapShot")));
    q.addBindValue(relNo);
    // Only the first row is fetched, the newest by the sort order. A failing query and an empty
    // result are treated alike and leave rows 8 and 9 without texts.
    const bool found = q.exec() && q.next();
    if (found) {
        const QSqlRecord r = q.record();
        // Name, unit, scale and decimals come from the detail row itself; only the enabled flag is
        // taken from the head row.
        const GasRow gas(r);
        SetGridRowTexts(g, 8, 0, false, { LoadResText(5750), gas.Title() });
        const QString reading = enabled ? gas.Reading(r.value(QStringLiteral("Gas1val"))) : kNone;
        SetGridRowTexts(g, 9, 0, false,
            { leak ? TextOf(r.value(QStringLiteral("Mode"))) : LoadResText(5680),
                IsLocaleNumberText(reading) ? reading + QLatin1Char(' ') + gas.unit : reading });
    }
    if (found || !leak) {
        for (int row = 1; row <= 7; ++row)
            g->setMergeRow(row, true);
        for (int row = 8; row < 10; ++row)
            g->setMergeRow(row, false);
    }
    g->setColAlignment(-1, kLeft);
    g->setRangeAlignment(0, 0, 0, g->Cols() - 1, kCentre);
    g->setRangeAlignment(8, 1, 9, g->Cols() - 1, kCentre);
    g->setRangeBackColor(8, 1, 8, g->Cols() - 1, QColor(224, 224, 224));
}

// Hands its result over in AlarmMomentValue and returns nothing. It opens its own connection,
// separate from the one its caller holds, and closes it before the trend file is read.
void LogLibrary::ReadAlarmMomentValue(int seqNo)
{
    // Reset first, so that each early return below leaves NoValue and not the reading of the log
    // shown before.
    AlarmMomentValue = ValueCode::NoValue;
    QString folderID, names;
    {
        DbConnection conn(DatabasePath);
        if (!conn.isOpen())
            return;
        QSqlQuery q(conn.db());
        q.prepare(QStringLiteral("Select FolderID, Names From Log_Head Where SeqNo=?"));
        q.addBindValue(seqNo);
        if (!q.exec() || !q.next())
            return;
        // Copied into locals because the query and its connection end with this block.
        folderID = TextOf(q.value(0));
        names = TextOf(q.value(1));
    }
    const QString path = ReadableTrendFilePath(folderID, names);
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly))
        return; // no trend file: the value row shows "-----"
    // Rounded to the nearest whole record, where HeldTrendCount rounds up: a file of 360.6 records
    // counts as 361 here, one of 360.4 as 360.
    const double records = std::nearbyint(static_cast<double>(file.size()) / kTrendRecordSize);
    if (records < 361)
        return;
    float v = ValueCode::NoValue;
    // The member changes only when the read succeeds; otherwise it keeps the NoValue set at the
    // top.
    if (GetTrendValue(361, file, 1, v))
        AlarmMomentValue = v;
}
