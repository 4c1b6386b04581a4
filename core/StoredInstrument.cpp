/*
 * Fills an instrument model from one Log_Head row. LoadStoredInstrument opens a connection and
 * fetches the row by SeqNo; only then does it save the change flags, write through the setters and
 * put the flags back. Every return of false comes before the first setter, so a failed load leaves
 * the model as it was. LoadDatabase runs the same load and drops the outcome.
 */
#include "StoredInstrument.h"

#include "Database.h"
#include "SmallRoutines.h"
#include "clsInstrument.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>

namespace {

// Stands for a missing maximum, minimum or average; FormatPeakDate shows "-----" for a peak of
// this value.
constexpr float kNoValue = -101.0f;

bool IsNull(const QVariant& v)
{
    // QSqlRecord::value gives an invalid variant for an unknown column, so a column the table
    // lacks is treated like NULL.
    return !v.isValid() || v.isNull();
}

QString TextOr(const QVariant& v, const QString& fallback)
{
    return IsNull(v) ? fallback : v.toString();
}

double StoredNumberOr(const QVariant& v, double fallback)
{
    return IsNull(v) ? fallback : v.toDouble();
}

} // namespace

bool LoadStoredInstrument(clsInstrument& inst, int32_t seqNo, QString* error)
{
    DbConnection conn;
    if (!conn.isOpen()) {
        if (error)
            *error = conn.errorText();
        return false;
    }
    QSqlQuery q(conn.db());
    q.prepare(QStringLiteral("Select * From Log_Head Where SeqNo = ?"));
    q.addBindValue(seqNo);
    if (!q.exec()) {
        if (error)
            *error = DbEngineText(q.lastError());
        return false;
    }
    // With no such row, error keeps what the caller put in it.
    if (!q.next())
        return false;
    const QSqlRecord r = q.record();
    auto col = [&](const QString& name) { return r.value(name); };
    // A NULL identifier or gas name becomes one blank, which FormatIdText turns into its
    // placeholder; a NULL unit stays a blank.
    const QString blank = QStringLiteral(" ");

    // Members are copied without raising change flags: keep the flags the
    // setters would raise.
    const bool chSerial = inst.Change_SerialNo(), chStation = inst.Change_StationID(),
               chUser = inst.Change_UserID(), chInterval = inst.Change_Interval();
    std::array<bool, 5> chPoint {}, chEnable {};
    for (int i = 0; i < 5; ++i) {
        chPoint[size_t(i)] = inst.Change_GasPoint(i);
        chEnable[size_t(i)] = inst.Change_GasEnable(i);
    }

    inst.setUserID(FormatIdText(TextOr(col(QStringLiteral("UserID")), blank), IdKindUser));
    inst.setStationID(FormatIdText(TextOr(col(QStringLiteral("StationID")), blank), IdKindStation));
    inst.setSerialNo(FormatIdText(TextOr(col(QStringLiteral("SerialNo")), blank), IdKindSerial));
    inst.setIntervals(int16_t(StoredNumberOr(col(QStringLiteral("Interval")), 0)));
    for (int i = 0; i < 5; ++i) {
        // Columns count from 1 and the model from 0: i = 0 reads Gas1Name, Gas1Desit and so on.
        const QString g = QStringLiteral("Gas%1").arg(i + 1);
        auto gas = [&](const char* name) { return col(g + QLatin1String(name)); };
        inst.setGasName(i, FormatIdText(TextOr(gas("Name"), blank), IdKindOther));
        inst.setGasDesit(i, float(StoredNumberOr(gas("Desit"), 0)));
        inst.setGasPoint(i, int16_t(StoredNumberOr(gas("Point"), 0)));
        inst.setGasUnit(i, TextOr(gas("Unit"), blank));
        inst.setGasFullScale(i, float(StoredNumberOr(gas("Full"), 0)));
        // A NULL enable counts as enabled: -1 is on, 0 is off.
        inst.setGasEnabled(i, IsNull(gas("Enable")) || DbYesNoValue(gas("Enable")) ? -1 : 0);
        inst.setLogMax(i, float(StoredNumberOr(gas("Max"), kNoValue)));
        inst.setLogMin(i, float(StoredNumberOr(gas("Min"), kNoValue)));
        inst.setLogAvr(i, float(StoredNumberOr(gas("Avr"), kNoValue)));
        inst.setLogMaxDate(i, DbDateValue(gas("MaxDate"), kNoValue));
        inst.setLogMinDate(i, DbDateValue(gas("MinDate"), kNoValue));
    }

    // The flags go back after the last setter, or a later one could raise them again.
    inst.setChange_SerialNo(chSerial);
    inst.setChange_StationID(chStation);
    inst.setChange_UserID(chUser);
    inst.setChange_Interval(chInterval);
    for (int i = 0; i < 5; ++i) {
        inst.setChange_GasPoint(i, chPoint[size_t(i)]);
        inst.setChange_GasEnable(i, chEnable[size_t(i)]);
    }
    return true;
}

void clsInstrument::LoadDatabase(const int32_t& seqNo)
{
    LoadStoredInstrument(*this, seqNo);
}
