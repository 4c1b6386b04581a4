/*
 * Keeps an in-memory model of one gas instrument: IDs, station and user lists, settings, gas
 * channels, sensor tables and readings. Setters store a value and, for many fields, also raise a
 * change flag, so edited values can be told from loaded or default ones. Index checks come in two
 * styles: lists and most channel fields quietly ignore a bad index, while alarm points, sensor
 * tables and readings report it through ok or a false return. The constructor runs ClearDatas,
 * which writes the defaults straight into the fields and finishes by dropping the change flags.
 */
#include "clsInstrument.h"

#include "SmallRoutines.h"

#include <limits>

// Read by ClearDatas each time it runs. Assigning a new value here therefore reaches an existing
// model only at its next reset, and a new model at construction.
QString UserPassword2Setting = QStringLiteral("0000");

namespace {

// Small whole numbers are exact in a float, so comparing a stored field with this value by == is
// reliable; CheckOverRange does so with the full scale.
constexpr float NoValue = -101.0f; // ValueCode for "no value"

// The bound is ListEntries, not the length of the arrays, so the extra slot at the end can be
// neither read nor written through the list accessors.
bool inList(int i)
{
    return i >= 0 && i < clsInstrument::ListEntries;
}

// The bound is the table's own size. For m_Gas this admits slot 5, which guarded() refuses, so the
// same channel number can be valid for an alarm point and invalid for a gas name.
template <typename Table>
bool inTable(const Table& t, int i)
{
    return i >= 0 && static_cast<size_t>(i) < t.size();
}

// The ok pointer is optional. Routing each report through here lets callers that don't care about
// range errors pass null.
void setOk(bool* ok, bool v)
{
    if (ok)
        *ok = v;
}

// Reads a field of a range-checked table; a bad index is a range error.
template <typename Table, typename Get>
auto readChecked(const Table& t, int i, bool* ok, Get get) -> decltype(get(t[0]))
{
    if (!inTable(t, i)) {
        // A bad index yields the empty value of the field's type: 0, false or an empty string.
        // Those are also legal stored values, so only ok tells an error from a real 0.
        setOk(ok, false);
        return {};
    }
    setOk(ok, true);
    // The cast follows the range check, so a negative index never reaches it as a huge unsigned
    // number.
    return get(t[static_cast<size_t>(i)]);
}

} // namespace

// A new model starts with the same defaults a reset gives. Fields that ClearDatas does not write,
// such as the sensor tables, start as their declarations make them.
clsInstrument::clsInstrument()
{
    ClearDatas();
}

// --- identity ---------------------------------------------------------------

QString clsInstrument::SerialNo() const
{
    // The text is formatted again on reading although the setter already did so, which gives
    // callers the serial form whichever member function last wrote the field.
    return FormatIdText(m_SerialNo, IdKindSerial);
}

// The flag is raised on every call, even when the new text equals the old one: it means "was set",
// not "differs". The other ID setters follow the same rule.
void clsInstrument::setSerialNo(const QString& v)
{
    m_SerialNo = FormatIdText(v, IdKindSerial);
    m_Change_SerialNo = true;
}

QString clsInstrument::DummySerial() const
{
    return FormatIdText(m_DummySerial, IdKindDummySerial);
}

void clsInstrument::setDummySerial(const QString& v)
{
    m_DummySerial = FormatIdText(v, IdKindDummySerial);
    m_Change_DummySerial = true;
}

QString clsInstrument::StationID() const
{
    return FormatIdText(m_StationID, IdKindStation);
}

// Only the current ID changes. Entry 0 of the station list is left alone, although ClearDatas
// gives both the same blank text.
void clsInstrument::setStationID(const QString& v)
{
    m_StationID = FormatIdText(v, IdKindStation);
    m_Change_StationID = true;
}

QString clsInstrument::UserID() const
{
    return FormatIdText(m_UserID, IdKindUser);
}

void clsInstrument::setUserID(const QString& v)
{
    m_UserID = FormatIdText(v, IdKindUser);
    m_Change_UserID = true;
}

// --- lists ------------------------------------------------------------------

QString clsInstrument::StationList(int i) const
{
    // A bad index returns an empty string with no error report, unlike the range-checked tables
    // further down.
    return inList(i) ? m_StationList[i] : QString();
}

// The text is stored as given, without the FormatIdText call that setStationID makes, so the
// caller decides its form. ClearDatas fills the entries with the formatted blank ID.
void clsInstrument::setStationList(int i, const QString& v)
{
    if (!inList(i))
        return;
    m_StationList[i] = v;
    // One flag per entry, so a single edited line can be told from the rest of the list.
    m_Change_StationList[i] = true;
}

QString clsInstrument::UserList(int i) const
{
    return inList(i) ? m_UserList[i] : QString();
}

// As with stations, the text is not formatted here, and a bad index changes neither text nor flag.
void clsInstrument::setUserList(int i, const QString& v)
{
    if (!inList(i))
        return;
    m_UserList[i] = v;
    m_Change_UserList[i] = true;
}

// False for a bad index as well, so an entry outside the list counts as unchanged.
bool clsInstrument::Change_StationList(int i) const
{
    return inList(i) && m_Change_StationList[i];
}

// Changes the flag alone. It can lower the mark of one entry while its text and the other entries'
// flags stay as they are.
void clsInstrument::setChange_StationList(int i, bool v)
{
    if (inList(i))
        m_Change_StationList[i] = v;
}

bool clsInstrument::Change_UserList(int i) const
{
    return inList(i) && m_Change_UserList[i];
}

void clsInstrument::setChange_UserList(int i, bool v)
{
    if (inList(i))
        m_Change_UserList[i] = v;
}

// --- guarded channel accessors (0..4) ---------------------------------------

const GasChannel* clsInstrument::guarded(int ch) const
{
    // Below the highest slot index: slot 5 is not reached this way.
    return ch >= 0 && ch < GuardedChannels ? &m_Gas[ch] : nullptr;
}

// The writable twin of the lookup above, with the same bound. A null result makes the generated
// setters drop the write without telling the caller.
GasChannel* clsInstrument::guarded(int ch)
{
    return ch >= 0 && ch < GuardedChannels ? &m_Gas[ch] : nullptr;
}

// Makes a getter and setter pair that raises no flag. A channel out of range reads as 0 or empty,
// not as -101, so callers must not take that 0 for a measured value. Type and ArgType are separate
// so that strings are returned by value but passed by reference. The change flags themselves get
// their accessors from this macro too.
#define ZD_GUARDED_FIELD(Getter, Type, ArgType, Field)                                                      \
    Type clsInstrument::Getter(int ch) const                                                                 \
    {                                                                                                        \
        const GasChannel* g = guarded(ch);                                                                   \
        return g ? g->Field : Type {};                                                                       \
    }                                                                                                        \
    void clsInstrument::set##Getter(int ch, ArgType v)                                                       \
    {                                                                                                        \
        if (GasChannel* g = guarded(ch))                                                                     \
            g->Field = v;                                                                                    \
    }

// The same pair for fields whose edits are tracked. The setter cannot tell a user's edit from a
// value just loaded, so code that loads through it raises the flag too and has to lower it
// afterwards if the value is to count as unchanged.
#define ZD_GUARDED_FLAGGED(Getter, Type, Field, Flag)                                                       \
    Type clsInstrument::Getter(int ch) const                                                                 \
    {                                                                                                        \
        const GasChannel* g = guarded(ch);                                                                   \
        return g ? g->Field : Type {};                                                                       \
    }                                                                                                        \
    void clsInstrument::set##Getter(int ch, Type v)                                                          \
    {                                                                                                        \
        if (GasChannel* g = guarded(ch)) {                                                                   \
            g->Field = v;                                                                                    \
            g->Flag = true;                                                                                  \
        }                                                                                                    \
    }

// The flagged fields are the ones made with the second macro, and flag names don't always match:
// setGasEnabled raises Change_GasEnable, setAutoCalib raises Change_AutoCal. For example,
// ParseGasInfoText on a text of 25 asterisks leaves Change_GasEnable and Change_GasPoint raised
// for that channel, while the name, unit, resolution and full scale it also writes leave no mark.
ZD_GUARDED_FIELD(GasName, QString, const QString&, Name)
ZD_GUARDED_FIELD(GasDesit, float, float, Desit)
ZD_GUARDED_FLAGGED(GasPoint, int16_t, Point, Change_GasPoint)
ZD_GUARDED_FIELD(GasUnit, QString, const QString&, Unit)
ZD_GUARDED_FIELD(GasFullScale, float, float, FullScale)
ZD_GUARDED_FLAGGED(GasEnabled, int16_t, Enabled, Change_GasEnable)
ZD_GUARDED_FIELD(CalibDate, double, double, CalibDate)
ZD_GUARDED_FIELD(CalibBefore, float, float, CalibBefore)
ZD_GUARDED_FIELD(CalibAfter, float, float, CalibAfter)
ZD_GUARDED_FLAGGED(AutoCalib, float, AutoCalib, Change_AutoCal)
ZD_GUARDED_FIELD(BumpDates, double, double, BumpDates)
ZD_GUARDED_FIELD(BumpResult, float, float, BumpResult)
ZD_GUARDED_FIELD(BumpConcentration, float, float, BumpConcentration)
ZD_GUARDED_FLAGGED(Zero, int16_t, Zero, Change_Zero)
ZD_GUARDED_FLAGGED(OverScale, int16_t, OverScale, Change_OverScale)
ZD_GUARDED_FIELD(Ratio, float, float, Ratio)
ZD_GUARDED_FIELD(LogMax, float, float, LogMax)
ZD_GUARDED_FIELD(LogMin, float, float, LogMin)
ZD_GUARDED_FIELD(LogAvr, float, float, LogAvr)
ZD_GUARDED_FIELD(LogMaxDate, double, double, LogMaxDate)
ZD_GUARDED_FIELD(LogMinDate, double, double, LogMinDate)

ZD_GUARDED_FIELD(Change_GasPoint, bool, bool, Change_GasPoint)
ZD_GUARDED_FIELD(Change_GasEnable, bool, bool, Change_GasEnable)
ZD_GUARDED_FIELD(Change_Warn, bool, bool, Change_Warn)
ZD_GUARDED_FIELD(Change_Alarm, bool, bool, Change_Alarm)
ZD_GUARDED_FIELD(Change_Stel, bool, bool, Change_Stel)
ZD_GUARDED_FIELD(Change_Twa, bool, bool, Change_Twa)
ZD_GUARDED_FIELD(Change_AutoCal, bool, bool, Change_AutoCal)
ZD_GUARDED_FIELD(Change_Zero, bool, bool, Change_Zero)
ZD_GUARDED_FIELD(Change_OverScale, bool, bool, Change_OverScale)

#undef ZD_GUARDED_FIELD
#undef ZD_GUARDED_FLAGGED

// --- alarm points (0..5, range-checked) -------------------------------------

#define ZD_ALARM_POINT(Getter, Field, Flag)                                                                 \
    float clsInstrument::Getter(int ch, bool* ok) const                                                      \
    {                                                                                                        \
        return readChecked(m_Gas, ch, ok, [](const GasChannel& g) { return g.Field; });                     \
    }                                                                                                        \
    bool clsInstrument::set##Getter(int ch, float v)                                                         \
    {                                                                                                        \
        if (!inTable(m_Gas, ch))                                                                             \
            return false;                                                                                    \
        m_Gas[ch].Field = v;                                                                                 \
        m_Gas[ch].Flag = true;                                                                               \
        return true;                                                                                         \
    }

ZD_ALARM_POINT(Warning, Warning, Change_Warn)
ZD_ALARM_POINT(Alarm, Alarm, Change_Alarm)
ZD_ALARM_POINT(Stel, Stel, Change_Stel)
ZD_ALARM_POINT(Twa, Twa, Change_Twa)

#undef ZD_ALARM_POINT

// --- sensor tables ------------------------------------------------------------

#define ZD_SENSOR_FIELD(Prefix, Table, Name, Type, ArgType, Field, Raise)                                  \
    Type clsInstrument::Prefix##Name(int i, bool* ok) const                                                  \
    {                                                                                                        \
        return readChecked(Table, i, ok, [](const SensorEntry& e) -> Type { return e.Field; });             \
    }                                                                                                        \
    bool clsInstrument::set##Prefix##Name(int i, ArgType v)                                                  \
    {                                                                                                        \
        if (!inTable(Table, i))                                                                              \
            return false;                                                                                    \
        Table[i].Field = v;                                                                                  \
        if (Raise)                                                                                           \
            Table[i].Changed = true;                                                                         \
        return true;                                                                                         \
    }

ZD_SENSOR_FIELD(LI_, m_Library, Name, QString, const QString&, Name, false)
ZD_SENSOR_FIELD(LI_, m_Library, FullScale, float, float, FullScale, false)
ZD_SENSOR_FIELD(LI_, m_Library, Digit, float, float, Digit, false)
ZD_SENSOR_FIELD(LI_, m_Library, Point, int16_t, int16_t, Point, false)
ZD_SENSOR_FIELD(LI_, m_Library, Unit, QString, const QString&, Unit, false)
ZD_SENSOR_FIELD(LI_, m_Library, Ratio, float, float, Ratio, false)

ZD_SENSOR_FIELD(LS_, m_Sensor, Name, QString, const QString&, Name, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, FullScale, float, float, FullScale, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, Digit, float, float, Digit, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, Point, int16_t, int16_t, Point, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, Unit, QString, const QString&, Unit, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, elem_vol, int32_t, int32_t, elem_vol, true)
ZD_SENSOR_FIELD(LS_, m_Sensor, Ratio, float, float, Ratio, true)

#undef ZD_SENSOR_FIELD

int16_t clsInstrument::LI_elem_vol(int i, bool* ok) const
{
    // Written by hand because the entry holds 32 bits and this accessor returns 16. The LS_ table
    // uses the same entry type at its full width.
    if (!inTable(m_Library, i)) {
        setOk(ok, false);
        return 0;
    }
    // Only the 16-bit setter writes the field, so the narrowing always fits;
    // a value that did not would be an overflow error, not a wrapped number.
    const int32_t v = m_Library[i].elem_vol;
    // Without this test 40000 would come back as -25536. It is reported as 0 with ok false
    // instead, the same answer as for a bad index.
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) {
        setOk(ok, false);
        return 0;
    }
    setOk(ok, true);
    return static_cast<int16_t>(v);
}

// Raises no Changed mark, in line with the other LI_ setters: edits are tracked for the LS_ table
// only.
bool clsInstrument::setLI_elem_vol(int i, int16_t v)
{
    if (!inTable(m_Library, i))
        return false;
    m_Library[i].elem_vol = v;
    return true;
}

// One flag covers the whole row. Setting any LS_ field of the row raises it, so it does not tell
// which field was set.
bool clsInstrument::Change_LSData(int i, bool* ok) const
{
    return readChecked(m_Sensor, i, ok, [](const SensorEntry& e) { return e.Changed; });
}

// Sets or lowers the mark of a single row. SetChangeFlags does not reach the sensor rows, so
// lowering the model's flags through it leaves these marks standing.
bool clsInstrument::setChange_LSData(int i, bool v)
{
    if (!inTable(m_Sensor, i))
        return false;
    m_Sensor[i].Changed = v;
    return true;
}

// --- readings -------------------------------------------------------------------

int16_t clsInstrument::AnalogValue(int i, bool* ok) const
{
    // A reading of 0 is legal, so a caller that may pass a bad index needs ok to tell the two
    // apart.
    return readChecked(m_AnalogValue, i, ok, [](int16_t v) { return v; });
}

// Readings carry no change flag; the return value only says whether the index was in range.
bool clsInstrument::setAnalogValue(int i, int16_t v)
{
    if (!inTable(m_AnalogValue, i))
        return false;
    m_AnalogValue[i] = v;
    return true;
}

float clsInstrument::LimitValue(int i, bool* ok) const
{
    return readChecked(m_LimitValue, i, ok, [](float v) { return v; });
}

// False means the index was out of range and nothing was stored.
bool clsInstrument::setLimitValue(int i, float v)
{
    if (!inTable(m_LimitValue, i))
        return false;
    m_LimitValue[i] = v;
    return true;
}

// --- change flags and reset -----------------------------------------------------

void clsInstrument::SetChangeFlags(bool value)
{
    // Passing true marks these fields as changed without altering a value, passing false marks
    // them unchanged. A new flagged setting needs a line here, or its flag will survive a reset of
    // the others.
    m_Change_UserID = value;
    m_Change_StationID = value;
    m_Change_SerialNo = value;
    m_Change_DummySerial = value;
    m_Change_HCMode = value;
    m_Change_AlarmMode = value;
    m_Change_Interval = value;
    m_Change_DispCalLimit = value;
    m_Change_CalCheck = value;
    m_Change_CalLimit = value;
    m_Change_Confermation = value;
    m_Change_LogOverWrite = value;
    m_Change_LcdBackLight = value;
    m_Change_autoBackLight = value;
    m_Change_AlarmOnOff = value;
    m_Change_StelTwaOnOff = value;
    m_Change_BumpTime = value;
    m_Change_BumpThreshold = value;
    m_Change_BumpFailAfter = value;
    m_Change_BumpFailCalTime = value;
    m_Change_LcBhMode = value;
    m_Change_BhTime = value;
    m_Change_LcBuzzer = value;

    // Slot 128 of the lists is never part of the model's state.
    for (int i = 0; i < ListEntries; ++i)
        m_Change_StationList[i] = value;
    for (int i = 0; i < ListEntries; ++i)
        m_Change_UserList[i] = value;

    m_Change_AlarmO2 = value;
    m_Change_SpecType = value;
    m_Change_AutoZero = value;
    m_Change_DemandZero = value;
    m_Change_UseUserPassword = value;
    m_Change_UserPassword2 = value;

    // Covers channels 0 to 4. The alarm point setters also accept slot 5, and flags raised there
    // keep their state through this loop.
    for (int ch = 0; ch < GuardedChannels; ++ch) {
        GasChannel& g = m_Gas[ch];
        g.Change_GasEnable = value;
        g.Change_GasPoint = value;
        g.Change_AutoCal = value;
        g.Change_Warn = value;
        g.Change_Alarm = value;
        g.Change_Stel = value;
        g.Change_Twa = value;
        g.Change_Zero = value;
        g.Change_OverScale = value;
    }
}

// Writes the fields directly instead of calling the setters, so the defaults raise no flags on the
// way. Sensor tables, analog values and limit values are not part of this reset.
void clsInstrument::ClearDatas()
{
    m_MessageString.clear();
    m_CommFlags = 0;

    // An empty text is passed through FormatIdText rather than stored as it is, so each ID holds
    // the blank form of its own kind.
    m_UserID = FormatIdText(QString(), IdKindUser);
    m_StationID = FormatIdText(QString(), IdKindStation);
    m_SerialNo = FormatIdText(QString(), IdKindSerial);
    m_DummySerial = FormatIdText(QString(), IdKindDummySerial);

    m_RomNumber = 0;
    m_SysDate = 0;
    m_SysDateOffset = 0;

    m_HcMode = 0;
    m_AlarmMode = 0;
    m_Intervals = 0;
    m_DispCalLimit = 0;
    // Several settings default to 1 or 2 rather than 0, so this block cannot be replaced by
    // zeroing the members.
    m_CalLimit = 1;
    m_AlarmO2 = 1;
    m_CalCheck = 0;
    m_LogOverWrite = 0;
    m_LcdBackLight = 0;
    m_AutoZero = 0;
    m_DemandZero = 0;
    m_UseUserPassword = 0;
    // Copies the shared setting as it stands now; the copy does not follow later changes to it.
    m_UserPassword2 = UserPassword2Setting;
    m_BumpTime = 2;
    m_autoBackLight = 1;
    m_AlarmOnOff = 1;
    m_StelTwaOnOff = 1;
    m_BumpThreshold = 1;
    m_BumpFailAfter = 1;
    m_BumpFailCalTime = 0;
    m_LcBhMode = 0;
    m_BhTime = 0;
    m_LcBuzzer = 0;

    // The blank text is made once and reused for each entry of the station list.
    const QString blankId = FormatIdText(QString(), IdKindStation);
    for (int i = 0; i < ListEntries; ++i)
        m_StationList[i] = blankId;
    // Has to follow the loop: before it, entry 0 could still hold the text from before the reset.
    m_StationID = m_StationList[0];
    for (int i = 0; i < ListEntries; ++i)
        m_UserList[i] = FormatIdText(QString(), IdKindUser);

    m_SpecType = QStringLiteral("0");

    // Channels 0..4 back to the empty channel (what an all-"*" gas text gives).
    for (int ch = 0; ch < GuardedChannels; ++ch) {
        // Works on the slot itself, since setGasPoint and setGasEnabled would raise flags. The
        // empty name makes GetGasTitle show "----(---)" for this channel.
        GasChannel& g = m_Gas[ch];
        g.Name.clear();
        g.Unit.clear();
        g.Enabled = 0;
        // Marks the channel as having no gas: CheckOverRange answers "-----" for any reading
        // measured against this full scale.
        g.FullScale = NoValue;
        g.Desit = 0;
        // Not a usable count of decimals. FormatGasValue writes a number without decimals for it,
        // and GetDecimalFormat returns an empty format, which selects the general number form.
        g.Point = -101;
        // The alarm points share the no-value code. As it is below 0, FormatGasReading turns each
        // of them into "*****".
        g.Warning = NoValue;
        g.Alarm = NoValue;
        g.Stel = NoValue;
        g.Twa = NoValue;
        g.AutoCalib = NoValue;
        g.CalibBefore = NoValue;
        g.CalibAfter = NoValue;
        // A negative ratio counts as no ratio: GetUnitSuffix then ignores the range code and
        // returns a blank followed by the gas's own unit.
        g.Ratio = NoValue;
        // The date is a double, so the same marker is written as a double literal.
        g.CalibDate = -101.0;
        g.Zero = 0;
        g.OverScale = 0;
    }

    // Flags raised before the reset describe values that are now gone. Dropping them here makes
    // the defaults count as unchanged.
    ClearChangeFlags();
}
