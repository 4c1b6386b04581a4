#include "clsPowerEvent.h"

#include "Database.h"
#include "LogHeadRow.h"
#include "OleDate.h"
#include "SmallRoutines.h"
#include "clsInstrument.h"
#include "modBinaryDump.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

clsPowerEvent::clsPowerEvent() : m_entries(kPowerEntries)
{
    ClearDatas();
}

void clsPowerEvent::ClearDatas()
{
    m_error = false;
    m_seqNo = 0;
    m_dataCount = 0;
    ResetHeadAndGases();
    for (int i = 0; i < kPowerEntries - 1; ++i)
        m_entries[static_cast<size_t>(i)] = PowerEntry();
}

QVariant clsPowerEvent::GasBaseInfo(int item) const
{
    if (item == BaseInfoItem::Last)
        return VariantNull();
    return LogRecord::GasBaseInfo(item);
}

bool clsPowerEvent::SetData(const QByteArray& block)
{
    if (m_dataCount < 0 || m_dataCount >= kPowerEntries)
        return false;
    const auto date = DumpDate(block, 2);
    if (!date || block.size() < 9)
        return false;
    PowerEntry& e = m_entries[static_cast<size_t>(m_dataCount)];
    e.LogCnt = static_cast<quint8>(block[0]) * 256 + static_cast<quint8>(block[1]);
    e.Dates = *date;
    e.Flags = static_cast<quint8>(block[8]) == 1;
    ++m_dataCount;
    return true;
}

void clsPowerEvent::setDataCount(int16_t value)
{
    m_dataCount = value < kPowerEntries - 1 ? value : kPowerEntries - 1;
}

int32_t clsPowerEvent::LogCnt(int index) const
{
    return inRange(index) ? m_entries[static_cast<size_t>(index)].LogCnt : 0;
}

void clsPowerEvent::setLogCnt(int index, int32_t value)
{
    if (inRange(index))
        m_entries[static_cast<size_t>(index)].LogCnt = value;
}

bool clsPowerEvent::Flags(int index) const
{
    return inRange(index) && m_entries[static_cast<size_t>(index)].Flags;
}

void clsPowerEvent::setFlags(int index, bool value)
{
    if (inRange(index))
        m_entries[static_cast<size_t>(index)].Flags = value;
}

double clsPowerEvent::Dates(int index) const
{
    return inRange(index) ? m_entries[static_cast<size_t>(index)].Dates : 0.0;
}

void clsPowerEvent::setDates(int index, double value)
{
    if (inRange(index))
        m_entries[static_cast<size_t>(index)].Dates = value;
}

bool clsPowerEvent::Update()
{
    setLastError(QString());
    if (m_dataCount <= 0)
        return true;
    if (!m_instrument) {
        setLastError(QStringLiteral("no instrument"));
        return false;
    }
    DbConnection connection(m_databasePath);
    if (!connection.isOpen()) {
        setLastError(connection.errorText());
        return false;
    }
    QSqlDatabase& db = connection.db();
    QString error;
    DbTransaction transaction(db);
    if (!transaction.isActive()) {
        setLastError(db.lastError().text());
        return false;
    }
    const LogIdentity id{FormatIdText(m_instrument->UserID(), IdKindUser),
                         FormatIdText(m_instrument->StationID(), IdKindStation),
                         FormatIdText(m_instrument->SerialNo(), IdKindSerial)};
    int32_t rel = FindIdentityLogHead(db, id, LogType::PowerEvents, &error);
    if (rel == 0) {
        setLastError(error);
        return false;
    }
    const double now = OleNow();
    if (rel > 0) {
        if (!ReDateIdentityLogHead(db, id, LogType::PowerEvents, now, &error)) {
            setLastError(error);
            return false;
        }
    } else {
        // A record that a failed text line marked has no row of its own to go under.
        if (m_error)
            return true;
        rel = NextSeqNo(db, QStringLiteral("Log_Head"));
        if (rel <= 0) {
            setLastError(db.lastError().text());
            return false;
        }
        LogHeadRow row(*this, rel, LogType::PowerEvents, m_instrument->RomNumber());
        row.Set(QStringLiteral("Names"), QStringLiteral("Power Events"));
        row.Set(QStringLiteral("Dates"), DbDate(now));
        row.Set(QStringLiteral("UserID"), id.UserID);
        row.Set(QStringLiteral("StationID"), id.StationID);
        row.Set(QStringLiteral("SerialNo"), id.SerialNo);
        row.Set(QStringLiteral("Interval"), 0);
        row.Set(QStringLiteral("Sampling"), 0);
        row.Set(QStringLiteral("FolderID"), QStringLiteral("-----"));
        for (const char* c : {"Dcount", "LunchBreak", "LEL_lo", "LEL_hi", "ppm_lo", "ppm_hi", "vol_lo", "vol_hi"})
            row.Set(QLatin1String(c), 0);
        row.Remove(QStringLiteral("Last"));
        row.Remove(QStringLiteral("LogNo"));
        if (!row.Insert(db, &error)) {
            setLastError(error);
            return false;
        }
    }

    int32_t next = NextSeqNo(db, QStringLiteral("Power_Event"));
    if (next <= 0) {
        setLastError(db.lastError().text());
        return false;
    }
    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("Select SeqNo From Power_Event Where RelNo=? And Dates=?;"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("Insert Into Power_Event(SeqNo,RelNo,LogCnt,Dates,Power_Type) Values (?,?,?,?,?);"));
    for (int32_t i = 0; i < m_dataCount && i < kPowerEntries; ++i) {
        const PowerEntry& e = m_entries[static_cast<size_t>(i)];
        exists.addBindValue(rel);
        exists.addBindValue(DbDate(e.Dates));
        if (!exists.exec()) {
            setLastError(exists.lastError().text());
            return false;
        }
        const bool stored = exists.next();
        exists.finish();
        if (stored)
            continue;
        insert.addBindValue(next);
        insert.addBindValue(rel);
        insert.addBindValue(e.LogCnt);
        insert.addBindValue(DbDate(e.Dates));
        insert.addBindValue(DbYesNo(e.Flags));
        if (!insert.exec()) {
            setLastError(insert.lastError().text());
            return false;
        }
        ++next;
    }
    if (!transaction.commit()) {
        setLastError(db.lastError().text());
        return false;
    }
    return true;
}

bool clsPowerEvent::ReLoad()
{
    setLastError(QString());
    if (!QFileInfo::exists(m_databasePath))
        return true;
    DbConnection connection(m_databasePath);
    if (!connection.isOpen()) {
        setLastError(connection.errorText());
        return false;
    }
    QSqlQuery q(connection.db());
    q.prepare(QStringLiteral("Select * From Log_Head Where SeqNo=?;"));
    q.addBindValue(m_seqNo);
    if (!q.exec()) {
        setLastError(q.lastError().text());
        return false;
    }
    if (!q.next())
        return true;
    const QSqlRecord r = q.record();
    auto col = [&](const QString& name) { return r.value(name); };
    LogHeadInfo& h = m_head;
    h.Names = ColumnText(col("Names"), QStringLiteral("Name None"));
    h.Dates = DbDateValue(col("Dates"), OleNow());
    h.UserID = FormatIdText(ColumnText(col("UserID"), QStringLiteral(" ")), IdKindUser);
    h.StationID = FormatIdText(ColumnText(col("StationID"), QStringLiteral(" ")), IdKindStation);
    h.SerialNo = FormatIdText(ColumnText(col("SerialNo"), QStringLiteral(" ")), IdKindSerial);
    h.Interval = ColumnInt(col("Interval"), 0);
    h.Sampling = static_cast<int16_t>(ColumnInt(col("Sampling"), 0));
    h.Dcount = ColumnInt(col("Dcount"), 0);
    h.FolderID = ColumnText(col("FolderID"), QStringLiteral("00/00"));
    h.LunchBreak = static_cast<int16_t>(ColumnInt(col("LunchBreak"), 0));
    h.LEL_lo = ColumnInt(col("LEL_lo"), -101);
    h.LEL_hi = ColumnInt(col("LEL_hi"), -101);
    h.ppm_lo = ColumnInt(col("ppm_lo"), -101);
    h.ppm_hi = ColumnInt(col("ppm_hi"), -101);
    h.vol_lo = ColumnInt(col("vol_lo"), -101);
    h.vol_hi = ColumnInt(col("vol_hi"), -101);
    for (int g = 0; g < 4; ++g) {
        const QString n = QStringLiteral("Gas") + QString::number(g + 1);
        GasInfoRecord& s = m_gas[g];
        s.Name = ColumnText(col(n + "Name"), QString());
        s.FullScale = ColumnSingle(col(n + "Full"), kNoValue);
        s.Desit = ColumnSingle(col(n + "Desit"), kNoValue);
        s.Point = static_cast<int16_t>(ColumnInt(col(n + "Point"), -101));
        s.Unit = ColumnText(col(n + "Unit"), QString());
        s.Avr = ColumnSingle(col(n + "Avr"), kNoValue);
        s.Max = ColumnSingle(col(n + "Max"), kNoValue);
        s.Min = ColumnSingle(col(n + "Min"), kNoValue);
        s.MaxDate = DbDateValue(col(n + "MaxDate"), -101.0);
        s.MinDate = DbDateValue(col(n + "MinDate"), -101.0);
        s.Enable = col(n + "Enable").isNull() ? true : DbYesNoValue(col(n + "Enable"));
        s.Warning = ColumnSingle(col(n + "Warning"), kNoValue);
        s.Alarm = ColumnSingle(col(n + "Alarm"), kNoValue);
        s.Stel = ColumnSingle(col(n + "STEL"), kNoValue);
        s.Twa = ColumnSingle(col(n + "TWA"), kNoValue);
        s.Ratio = ColumnSingle(col(n + "Ratio"), kNoValue);
    }
    return true;
}

bool clsPowerEvents::ReadBinaryLog(const QString& path)
{
    // A missing or short image is no image: blocks past its end are not events.
    DumpImage image;
    if (!image.Open(path) || image.Size() != DumpImageSize)
        return false;
    for (qint64 a = PowerEventArea; a <= PowerEventArea + 0xFF00; a += 0x100) {
        const auto block = ReadDumpBytes(image, a, 0x100);
        if (!block)
            return false;
        if (static_cast<quint8>(block->at(0)) == 0xFF && static_cast<quint8>(block->at(1)) == 0xFF)
            continue;
        const QString key = LogKey(a);
        clsPowerEvent* record = Item(key);
        if (!record)
            record = Add(key, 0);
        if (!record || !record->SetData(*block))
            return false;
    }
    return true;
}
