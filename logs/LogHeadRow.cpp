/*
 * Writes, finds, re-dates and reads back the rows of the Log_Head table. On the way in, a
 * LogRecord and its LogHeadRowValues are gathered into a LogHeadRowSource, turned into a list of
 * bound values and inserted; two sources can also be compared without touching the database. The
 * look-ups match a row by its kind and the three formatted identifiers, some also by date, log
 * number or the instrument's last clear. On the way back, a row is selected by SeqNo and copied
 * into a record, with a fallback for what is null or cannot be read. Database errors are handed
 * out as text through an optional error pointer.
 */
#include "LogHeadRow.h"
#include "MemoryClears.h"

#include "Database.h"
#include "DateFormat.h"
#include "DbStatement.h"
#include "Numeric.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "clsInstrument.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An empty text is stored as one space, so the column is neither empty nor NULL. On reload RowText
// then returns that space and not its fallback, which is kept for NULL.
QString orBlank(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// The order here is a contract with LogHeadRowBindings, which adds its values by position. There
// are 21 columns before the gases, 16 for each of five gases and KeptRest at the end: 21 + 80 + 1
// = 102. A column added or moved here needs the same change there.
QString columnList()
{
    static const QString cols = [] {
        QString s
            = QStringLiteral("SeqNo,Names,Dates,Last,LogNo,UserID,StationID,SerialNo,Types,RomNum,Interval,"
                             "Sampling,FolderID,Dcount,LunchBreak,LEL_lo,LEL_hi,ppm_lo,ppm_hi,vol_lo,vol_hi");
        for (int n = 1; n <= 5; ++n)
            s += QStringLiteral(
                ",Gas%1Name,Gas%1Full,Gas%1Desit,Gas%1Enable,Gas%1Point,Gas%1Unit,Gas%1Max,"
                "Gas%1Avr,Gas%1Min,Gas%1MaxDate,Gas%1MinDate,Gas%1Warning,Gas%1Alarm,Gas%1Stel,"
                "Gas%1Twa,Gas%1Ratio")
                     .arg(n);
        return s + QStringLiteral(",KeptRest");
    }();
    return cols;
}

} // namespace

QString InsertStatement(const QString& table, const QString& columns)
{
    // One mark more than there are commas: "a,b,c" has two commas, so n is 3, the loop runs twice
    // and the marks are "?,?,?". The table and column names go into the text unquoted, so they
    // must be plain SQL names.
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1, n = columns.count(QLatin1Char(',')) + 1; i < n; ++i)
        marks += QStringLiteral(",?");
    return QStringLiteral("Insert Into %1 (%2) Values (%3)").arg(table, columns, marks);
}

// Fills what the record itself knows. The sequence number, the end date, the identifiers and
// whether LogNo is written keep their defaults, for the caller to set before the row is used.
// Without an instrument romNum is 0.
LogHeadRowValues LogHeadRowFromRecord(const LogRecord& record, int32_t types)
{
    const LogHeadInfo& h = record.HeadInfo();
    LogHeadRowValues row;
    row.types = types;
    row.romNum = record.Instrument() ? record.Instrument()->RomNumber() : 0;
    row.names = h.Names;
    row.dates = h.Dates;
    row.folderID = h.FolderID;
    row.dcount = h.Dcount;
    row.sampling = h.Sampling;
    return row;
}

// The identifiers are taken as the record holds them. FormatIdText is applied later, where they
// are bound or made into a key.
LogIds LogIdsOf(const LogRecord& record)
{
    const LogHeadInfo& h = record.HeadInfo();
    return { h.UserID, h.StationID, h.SerialNo };
}

// A text key made of the same four parts, formatted the same way, as BindKindAndIds binds. The
// 0x1f character keeps neighbouring parts apart: without it "1" and "23" would give the same key
// as "12" and "3".
QString StepHeadKey(int32_t types, const LogIds& ids)
{
    return QString::number(types) + QChar(0x1f) + FormatIdText(ids.serialNo, IdKindSerial) + QChar(0x1f)
        + FormatIdText(ids.stationID, IdKindStation) + QChar(0x1f) + FormatIdText(ids.userID, IdKindUser);
}

LogHeadRowSource LogHeadRowSourceOf(const LogRecord& record, const LogHeadRowValues& row)
{
    const LogHeadInfo& h = record.HeadInfo();
    LogHeadRowSource s;
    s.row = row;
    // Identifiers set in the row win over those of the record. From here on ids is filled, which
    // SameLogHeadRow and LogHeadRowBindings rely on when they dereference it unchecked.
    if (!s.row.ids)
        s.row.ids = LogIdsOf(record);
    // Dates are held as the text that is bound, so two dates that give the same text count as the
    // same in SameLogHeadRow.
    s.datesText = DbDateText(row.dates);
    // Without an end date lastText stays a null string, and the Last column is bound as NULL.
    if (row.last)
        s.lastText = DbDateText(*row.last);
    s.logNo = h.LogNo;
    s.interval = h.Interval;
    s.lunchBreak = LunchBreakColumn(h.LunchBreak);
    s.keptRest = KeptRestColumn(h.LunchBreak, h.RestKept);
    const int32_t ranges[6] = { h.LEL_lo, h.LEL_hi, h.ppm_lo, h.ppm_hi, h.vol_lo, h.vol_hi };
    std::copy(std::begin(ranges), std::end(ranges), s.ranges);
    for (int g = 0; g < kServedGases; ++g)
        s.gas[g] = record.GasSlot(g);
    return s;
}

namespace {

// Compares the bytes and not the values: a NaN equals a NaN of the same bits, where == would call
// a row different from itself, while 0.0 and -0.0 count as different. T must be a type without
// padding, as float and double are.
template <class T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameGas(const GasInfoRecord& a, const GasInfoRecord& b)
{
    return a.Name == b.Name && a.Unit == b.Unit && a.Point == b.Point && a.Enable == b.Enable
        && sameBits(a.FullScale, b.FullScale) && sameBits(a.Desit, b.Desit) && sameBits(a.Avr, b.Avr)
        && sameBits(a.Max, b.Max) && sameBits(a.Min, b.Min) && sameBits(a.MaxDate, b.MaxDate)
        && sameBits(a.MinDate, b.MinDate) && sameBits(a.Warning, b.Warning) && sameBits(a.Alarm, b.Alarm)
        && sameBits(a.Stel, b.Stel) && sameBits(a.Twa, b.Twa) && sameBits(a.Ratio, b.Ratio);
}

} // namespace

// Tells whether two sources would write the same row. It is strict: identifiers are compared
// before formatting, and LogNo even where writesLogNo leaves it out, so false does not prove that
// the stored rows would differ. Both sources need their ids filled, as LogHeadRowSourceOf does.
bool SameLogHeadRow(const LogHeadRowSource& a, const LogHeadRowSource& b)
{
    const LogHeadRowValues& x = a.row;
    const LogHeadRowValues& y = b.row;
    if (x.seqNo != y.seqNo || x.types != y.types || x.romNum != y.romNum || x.names != y.names
        || x.folderID != y.folderID || x.dcount != y.dcount || x.sampling != y.sampling
        || x.writesLogNo != y.writesLogNo || x.ids->userID != y.ids->userID
        || x.ids->stationID != y.ids->stationID || x.ids->serialNo != y.ids->serialNo)
        return false;
    // The isNull test is needed beside the comparison because Qt treats a null and an empty
    // QString as equal, whereas here null means that no end date is written.
    if (a.datesText != b.datesText || a.lastText.isNull() != b.lastText.isNull() || a.lastText != b.lastText
        || a.logNo != b.logNo || a.interval != b.interval || a.lunchBreak != b.lunchBreak
        || a.keptRest != b.keptRest
        || !std::equal(std::begin(a.ranges), std::end(a.ranges), std::begin(b.ranges)))
        return false;
    for (int g = 0; g < kServedGases; ++g)
        if (!sameGas(a.gas[g], b.gas[g]))
            return false;
    return true;
}

// The source's ids must be set. The values follow columnList one for one: 15 for the head, six
// ranges, 16 per gas, then the kept rest.
QVariantList LogHeadRowBindings(const LogHeadRowSource& source)
{
    const LogHeadRowValues& row = source.row;
    const LogIds& ids = *row.ids;
    QVariantList v;
    v.reserve(22 + 16 * kServedGases);
    // A missing end date or an unwritten LogNo is bound as a typed null, so it still takes its
    // place in the list and the values after it stay under their own columns.
    v << row.seqNo << orBlank(row.names) << QVariant(source.datesText)
      << (row.last ? QVariant(source.lastText) : QVariant(QMetaType::fromType<QString>()))
      << (row.writesLogNo ? QVariant(source.logNo) : QVariant(QMetaType::fromType<int>()))
      << FormatIdText(ids.userID, IdKindUser) << FormatIdText(ids.stationID, IdKindStation)
      << FormatIdText(ids.serialNo, IdKindSerial) << row.types << row.romNum << source.interval << row.sampling
      << orBlank(row.folderID) << row.dcount << source.lunchBreak;
    for (int32_t w : source.ranges)
        v << w;
    for (const GasInfoRecord& s : source.gas) {
        v << orBlank(s.Name) << DbSingle(s.FullScale) << DbSingle(s.Desit) << DbYesNo(s.Enable) << s.Point
          << orBlank(s.Unit) << DbSingle(s.Max) << DbSingle(s.Avr) << DbSingle(s.Min) << DbDate(s.MaxDate)
          << DbDate(s.MinDate) << DbSingle(s.Warning) << DbSingle(s.Alarm) << DbSingle(s.Stel)
          << DbSingle(s.Twa) << DbSingle(s.Ratio);
    }
    // the kept rest is the interval ring's alone: no other kind fills it
    const bool interval = row.types == LogType::IntervalTrend || row.types == LogType::BarHole;
    v << (interval ? QVariant(qlonglong(source.keptRest)) : QVariant(QMetaType::fromType<qlonglong>()));
    return v;
}

QVariantList LogHeadRowBindings(const LogRecord& record, const LogHeadRowValues& row)
{
    return LogHeadRowBindings(LogHeadRowSourceOf(record, row));
}

// Takes a finished list, so the values can be built apart from the insert. The list must hold one
// value per column of columnList, in that order. A failed prepare is reported before anything is
// bound.
bool InsertLogHeadValues(QSqlDatabase& db, const QVariantList& values, QString* error)
{
    static const QString sql = InsertStatement(QStringLiteral("Log_Head"), columnList());
    bool prepared = false;
    DbStatement q = DbFastPrepared(db, sql, &prepared);
    if (!prepared) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    return true;
}

bool InsertLogHeadRow(QSqlDatabase& db, const LogRecord& record, const LogHeadRowValues& row, QString* error)
{
    return InsertLogHeadValues(db, LogHeadRowBindings(record, row), error);
}

// Binds four marks in the order Types, SerialNo, StationID, UserID. Each statement that uses it
// must name these columns in that order and bind its other values before or after, as their marks
// stand. The identifiers are formatted as the insert formats them; otherwise a stored row would
// not be matched.
void BindKindAndIds(DbStatement& q, int32_t types, const LogIds& ids)
{
    q.addBindValue(types);
    q.addBindValue(FormatIdText(ids.serialNo, IdKindSerial));
    q.addBindValue(FormatIdText(ids.stationID, IdKindStation));
    q.addBindValue(FormatIdText(ids.userID, IdKindUser));
}

namespace {
// The first row's SeqNo, -1 where there is none; nothing where the look-up failed.
std::optional<int32_t> FirstLogSeqNo(DbStatement& q, QString* error)
{
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return std::nullopt;
    }
    // A missing row (-1) and a failed look-up (no value) stay distinct, so a caller can insert on
    // the first and stop on the second.
    const int32_t seq = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    return seq;
}
} // namespace

// Gives the lowest SeqNo of the kind and identifiers, and of the date when one is given. ids, when
// not null, replaces the record's own identifiers. Rows from before a clear of the instrument are
// found too, unlike in FindStoredLog.
std::optional<int32_t> FindLogHeadRow(QSqlDatabase& db, const LogRecord& record, int32_t types,
    std::optional<double> dates, QString* error, const LogIds* ids)
{
    const LogIds h = ids ? *ids : LogIdsOf(record);
    static const QString byIds = QStringLiteral("Select SeqNo From Log_Head Where Types=? And SerialNo=? "
                                                "And StationID=? And UserID=? Order By SeqNo Limit 1");
    static const QString byIdsAndDate
        = QStringLiteral("Select SeqNo From Log_Head Where Types=? And SerialNo=? "
                         "And StationID=? And UserID=? And Dates=? Order By SeqNo "
                         "Limit 1");
    DbStatement q = DbFastPrepared(db, dates ? byIdsAndDate : byIds);
    BindKindAndIds(q, types, h);
    if (dates)
        q.addBindValue(DbDate(*dates));
    return FirstLogSeqNo(q, error);
}

// A stricter look-up than FindLogHeadRow: date and LogNo must match as well, and the row must lie
// above the SeqNo that ClearedBelow gives for this serial number. If that bound cannot be read the
// result is empty, not -1.
std::optional<int32_t> FindStoredLog(QSqlDatabase& db, const LogRecord& record, int32_t types, QString* error)
{
    const LogIds h = LogIdsOf(record);
    const std::optional<int32_t> after = ClearedBelow(db, h.serialNo, QStringLiteral("Log_Head"), error);
    if (!after)
        return std::nullopt;
    static const QString sql = QStringLiteral("Select SeqNo From Log_Head Where Types=? And SerialNo=? "
                                              "And StationID=? And UserID=? And Dates=? And LogNo=? And SeqNo>? "
                                              "Order By SeqNo Limit 1");
    DbStatement q = DbFastPrepared(db, sql);
    BindKindAndIds(q, types, h);
    q.addBindValue(DbDate(record.HeadInfo().Dates));
    q.addBindValue(record.HeadInfo().LogNo);
    q.addBindValue(*after);
    return FirstLogSeqNo(q, error);
}

// Inserts the row unless it is stored already. True covers both outcomes, and inserted tells them
// apart; row.seqNo gets a new number only when an insert is tried. With twinsBefore, LogNo joins
// the match and that many equal rows are accepted as belonging to other records.
bool InsertLogHeadOnce(QSqlDatabase& db, const LogRecord& record, LogHeadRowValues& row, bool& inserted,
    QString* error, std::optional<int> twinsBefore)
{
    inserted = false;
    const LogIds h = row.ids ? *row.ids : LogIdsOf(record);
    // A row read before the instrument's last clear stands for no record of
    // this memory.
    const std::optional<int32_t> after = ClearedBelow(db, h.serialNo, QStringLiteral("Log_Head"), error);
    if (!after)
        return false;
    static const QString sqlOf[2]
        = { QStringLiteral("Select Count(*) From Log_Head Where Types=? And SerialNo=? "
                           "And StationID=? And UserID=? And Dates=? And SeqNo>?"),
              QStringLiteral("Select Count(*) From Log_Head Where Types=? And SerialNo=? "
                             "And StationID=? And UserID=? And Dates=? And SeqNo>? And LogNo=?") };
    // LogNo is the last mark of the second statement, so it can be bound after the values both
    // statements share.
    DbStatement q = DbFastPrepared(db, sqlOf[twinsBefore ? 1 : 0]);
    BindKindAndIds(q, row.types, h);
    q.addBindValue(DbDate(row.dates));
    q.addBindValue(*after);
    if (twinsBefore)
        q.addBindValue(record.HeadInfo().LogNo);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    const int stored = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    // Without twinsBefore one stored row is enough to skip the insert. With twinsBefore = 1, one
    // stored row is the earlier twin and this record is inserted; two stored rows mean this record
    // is there already.
    if (stored > twinsBefore.value_or(0))
        return true;
    row.seqNo = NextSeqNo(db, QStringLiteral("Log_Head"), error);
    if (row.seqNo <= 0)
        return false;
    if (!InsertLogHeadRow(db, record, row, error))
        return false;
    inserted = true;
    return true;
}

// Sets the date on every row of the kind and identifiers, not just the first. True also when no
// row matched or needed the change.
bool ReDateLogHeadRows(
    QSqlDatabase& db, const LogRecord& record, int32_t types, double date, QString* error, const LogIds* ids)
{
    const LogIds h = ids ? *ids : LogIdsOf(record);
    // A row that holds that date already is left as it is: the records of one
    // download re-date the same row many times within a second.
    static const QString sql = QStringLiteral("Update Log_Head Set Dates=? Where Types=? And SerialNo=? "
                                              "And StationID=? And UserID=? And Dates Is Not ?");
    DbStatement q = DbFastPrepared(db, sql);
    const QVariant dates = DbDate(date);
    // The date is bound twice, first for Set and last for the comparison, with the kind and
    // identifiers between, as the marks stand in the statement.
    q.addBindValue(dates);
    BindKindAndIds(q, types, h);
    q.addBindValue(dates);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    return true;
}

HeadRowRead ReadLogHeadRow(const QString& path, int32_t seqNo, QSqlRecord& row, QString* error)
{
    // An absent file is answered before a connection is made, so it counts as Missing, like an
    // absent row, and not as Failed.
    if (!QFileInfo::exists(path))
        return HeadRowRead::Missing;
    DbConnection connection(path);
    if (!connection.isOpen()) {
        if (error)
            *error = connection.errorText();
        return HeadRowRead::Failed;
    }
    bool found = false;
    if (!SelectLogHeadRow(connection.db(), seqNo, row, found, error))
        return HeadRowRead::Failed;
    return found ? HeadRowRead::Found : HeadRowRead::Missing;
}

// The fallback is for NULL or an absent column; an empty stored text is returned as it is.
QString RowText(const QVariant& v, const QString& fallback)
{
    return v.isNull() ? fallback : v.toString();
}

float RowSingle(const QVariant& v, float fallback)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return v.isNull() || !ok ? fallback : static_cast<float>(d);
}

// Reads the value as a double first and then converts it, so a column holding a real number is
// accepted. NULL, text that is no number and a value ToInt32 gives no result for all end in the
// fallback.
int32_t RowLong(const QVariant& v, int32_t fallback)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (v.isNull() || !ok)
        return fallback;
    const auto r = ToInt32(d);
    return r ? *r : fallback;
}

int16_t RowInteger(const QVariant& v, int16_t fallback)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (v.isNull() || !ok)
        return fallback;
    const auto r = ToInt16(d);
    return r ? *r : fallback;
}

// No such row is a success with found false, and row is then left unchanged. On failure found is
// not set, so callers must test the return value first.
bool SelectLogHeadRow(QSqlDatabase& db, int32_t seqNo, QSqlRecord& row, bool& found, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("Select * From Log_Head Where SeqNo=?"));
    q.addBindValue(seqNo);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    found = q.next();
    if (found)
        row = q.record();
    return true;
}

// The open connection stays with the caller in conn, for further reads from the same database. No
// path or no file is not an error: the result is true, with found false and conn null.
bool OpenLogHeadRow(const QString& path, int32_t seqNo, std::unique_ptr<DbConnection>& conn, QSqlRecord& row,
    bool& found, QString* error)
{
    conn.reset();
    found = false;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return true;
    conn = std::make_unique<DbConnection>(path);
    if (!conn->isOpen()) {
        if (error)
            *error = conn->errorText();
        return false;
    }
    return SelectLogHeadRow(conn->db(), seqNo, row, found, error);
}

// Where the file or the row is absent the record keeps what it held and the result is still true.
// conn then tells whether a database was opened, but not whether the row was found.
bool BeginRecordReload(
    LogRecord& record, std::unique_ptr<DbConnection>& conn, int gases, unsigned columns, QString* error)
{
    QSqlRecord row;
    bool found = false;
    if (!OpenLogHeadRow(record.RecordDatabasePath(), record.SeqNo(), conn, row, found, error))
        return false;
    if (found)
        ReadLogHeadColumns(row, record, gases, columns);
    return true;
}

// columns is a set of HeadColumns bits: Last, Dcount and the group of marks and ranges are read
// only when asked for, and otherwise keep their value in the record. A column the row lacks comes
// back from QSqlRecord as an invalid value, which counts as null and takes the fallback.
void ReadLogHeadColumns(const QSqlRecord& row, LogRecord& record, int gases, unsigned columns)
{
    auto col = [&row](const QString& name) { return row.value(name); };
    LogHeadInfo& h = record.HeadInfo();
    h.Names = RowText(col(QStringLiteral("Names")), QStringLiteral("Name None"));
    h.Dates = DbDateValue(col(QStringLiteral("Dates")), OleNow());
    if (columns & HeadColumnsLast)
        h.Last = DbDateValue(col(QStringLiteral("Last")), kClearedDate);
    h.UserID = FormatIdText(RowText(col(QStringLiteral("UserID")), QStringLiteral(" ")), IdKindUser);
    h.StationID = FormatIdText(RowText(col(QStringLiteral("StationID")), QStringLiteral(" ")), IdKindStation);
    h.SerialNo = FormatIdText(RowText(col(QStringLiteral("SerialNo")), QStringLiteral(" ")), IdKindSerial);
    h.Interval = RowLong(col(QStringLiteral("Interval")), 0);
    h.Sampling = RowInteger(col(QStringLiteral("Sampling")), 0);
    h.FolderID = RowText(col(QStringLiteral("FolderID")), QStringLiteral("00/00"));
    if (columns & HeadColumnsDcount)
        h.Dcount = RowLong(col(QStringLiteral("Dcount")), 0);
    if (columns & HeadColumnsRanges) {
        const int32_t lunchBreak = RowLong(col(QStringLiteral("LunchBreak")), 0);
        // A null or absent KeptRest reads as 0. Both columns are read before the marks are set,
        // since MarksOfRow needs the two together.
        const qint64 keptRest = col(QStringLiteral("KeptRest")).toLongLong();
        h.LunchBreak = MarksOfRow(lunchBreak, keptRest);
        h.RestKept = RestKeptOfRow(keptRest);
        int32_t* words[] = { &h.LEL_lo, &h.LEL_hi, &h.ppm_lo, &h.ppm_hi, &h.vol_lo, &h.vol_hi };
        const char* names[] = { "LEL_lo", "LEL_hi", "ppm_lo", "ppm_hi", "vol_lo", "vol_hi" };
        for (int i = 0; i < 6; ++i)
            *words[i] = RowLong(col(QLatin1String(names[i])), -101);
    }
    // Slots count from 0 and columns from 1, so slot 0 reads Gas1Name, Gas1Full and so on. Slots
    // from gases upwards are not touched.
    for (int g = 0; g < gases && g < kServedGases; ++g) {
        const QString n = QStringLiteral("Gas%1").arg(g + 1);
        auto c = [&](const char* field) { return col(n + QLatin1String(field)); };
        GasInfoRecord& s = record.GasSlot(g);
        s.Name = RowText(c("Name"), QString());
        s.FullScale = RowSingle(c("Full"), kNoValue);
        s.Desit = RowSingle(c("Desit"), kNoValue);
        s.Point = RowInteger(c("Point"), -101);
        s.Unit = RowText(c("Unit"), QString());
        s.Avr = RowSingle(c("Avr"), kNoValue);
        s.Max = RowSingle(c("Max"), kNoValue);
        s.Min = RowSingle(c("Min"), kNoValue);
        s.MaxDate = DbDateValue(c("MaxDate"), -101.0);
        s.MinDate = DbDateValue(c("MinDate"), -101.0);
        const QVariant enable = c("Enable");
        // A gas without a stored Enable counts as enabled.
        s.Enable = enable.isNull() ? true : DbYesNoValue(enable);
        s.Warning = RowSingle(c("Warning"), kNoValue);
        s.Alarm = RowSingle(c("Alarm"), kNoValue);
        s.Stel = RowSingle(c("Stel"), kNoValue);
        s.Twa = RowSingle(c("Twa"), kNoValue);
        s.Ratio = RowSingle(c("Ratio"), kNoValue);
    }
}
