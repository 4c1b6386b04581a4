/*
 * Holds one gas instrument's identity, settings, channels, sensor tables and readings in memory,
 * between whoever reads or edits them and the link that sends them. Most setting setters store the
 * value and raise a flag beside it, whether or not the value differs. The link works from those
 * flags, and the flag setters or ClearChangeFlags lower them afterwards. Scalar settings are
 * handled inline here, while indexed data goes through accessors that check the index and either
 * ignore a bad one or report it. Code that fills the model through the setters must clear the
 * flags afterwards, or the values just read count as edits.
 */
#pragma once
// The model of one instrument's information and settings as last read, loaded
// or edited. Every setting that can be written to the instrument has a change
// flag that its setter raises; the link sends the raised ones and lowers them.
//
// Index rules of the indexed members:
//  - channel accessors (GasName ... Ratio and the channel change flags) take
//    0..4; any other index reads 0 / empty / date 0 and a write is ignored;
//  - Warning, Alarm, Stel, Twa take 0..5 (slot 5 is reached only through them);
//  - sensor library 0..200, sensor settings 0..1, AnalogValue 0..8,
//    LimitValue 0..5;
//  - for the last two groups any other index is a range error: the getter
//    returns 0 / empty and sets *ok false, the setter stores nothing and
//    returns false. Nothing is thrown.
//  - StationList / UserList and their flags take 0..127; others read empty or
//    false and a write is ignored.
#include "GasChannel.h"

#include <QString>
#include <array>
#include <cstdint>

// The instrument's default user password that ClearDatas writes into
// UserPassword2. A setting (kept by the settings file), not a constant.
extern QString UserPassword2Setting;

// The arrays are std::array members, so their elements lie inside the object itself, including 201
// library entries. Copying an instrument therefore copies all of that, and the copy carries the
// same raised flags as its source.
class clsInstrument {
public:
    // One larger than GuardedChannels, so index 5 is valid for some accessors only: setAlarm(5, v)
    // stores a value, while setGasPoint(5, v) is ignored.
    static constexpr int ChannelSlots = 6;   // 0..4 channels, 5 alarm points only
    static constexpr int GuardedChannels = 5;
    // Loops over the lists should run to ListEntries, not to this size. Index 128 has storage, but
    // StationList(128) reads empty and setStationList(128, v) does nothing.
    static constexpr int ListSlots = 129;    // 0..128, accessors 0..127
    static constexpr int ListEntries = 128;
    // The highest library index is one less than this: setLI_Name(200, v) stores, setLI_Name(201,
    // v) returns false.
    static constexpr int LibraryEntries = 201;
    static constexpr int SensorSettings = 2;
    static constexpr int AnalogValues = 9;
    static constexpr int LimitValues = 6;

    // The default values on the private members are applied before the constructor body runs, so
    // the body starts with zeros, empty strings and lowered flags.
    clsInstrument();

    // --- identity and status ------------------------------------------------
    // The four identifiers pass through FormatIdText on the way in and out.
    QString SerialNo() const;
    // Because the text is formatted when stored and again when read, do not expect the getter to
    // return exactly the string passed in. Compare identifiers in their formatted form.
    void setSerialNo(const QString& v);
    QString DummySerial() const;
    void setDummySerial(const QString& v);
    QString StationID() const;
    void setStationID(const QString& v);
    QString UserID() const;
    void setUserID(const QString& v);

    int32_t RomNumber() const { return m_RomNumber; }
    // A plain store without a flag, as for the other status members down to FailLine. Setting one
    // of these marks nothing for sending.
    void setRomNumber(int32_t v) { m_RomNumber = v; }
    QString SUM() const { return m_SUM; }
    void setSUM(const QString& v) { m_SUM = v; }
    double SysDate() const { return m_SysDate; }
    // Kept apart from SysDateOffset: SysDate() returns exactly what was stored here, and neither
    // getter adds the two. A caller who needs the sum must form it.
    void setSysDate(double v) { m_SysDate = v; }
    double SysDateOffset() const { return m_SysDateOffset; }
    void setSysDateOffset(double v) { m_SysDateOffset = v; }
    int16_t CommFlags() const { return m_CommFlags; }
    // The type is signed, so a pattern with the top bit set reads as negative: 0xFFFF comes back
    // as -1 and widens to 0xFFFFFFFF. Mask with 0xFFFF before comparing it with a wider unsigned
    // value.
    void setCommFlags(int16_t v) { m_CommFlags = v; }
    QString MessageString() const { return m_MessageString; }
    void setMessageString(const QString& v) { m_MessageString = v; }
    QString FailLine() const { return m_FailLine; }
    void setFailLine(const QString& v) { m_FailLine = v; }

    // --- settings -------------------------------------------------------------
    // Raises Change_Interval only when the value changes.
    int16_t Intervals() const { return m_Intervals; }
    // Example on a new object, where the value is 0: setIntervals(0) leaves the flag down,
    // setIntervals(30) stores 30 and raises it, and a second setIntervals(30) does nothing.
    void setIntervals(int16_t v)
    {
        // The early return leaves the flag as it is, so a change still waiting to be sent stays
        // marked. Setting 30 and then going back to 0 also leaves it raised, because the flag
        // records that a change took place, not a difference from the instrument's value.
        if (v == m_Intervals)
            return;
        m_Intervals = v;
        m_Change_Interval = true;
    }
    int16_t HcMode() const { return m_HcMode; }
    // Unlike setIntervals, this setter and the ones below it do not compare with the old value.
    // Writing the value already held still raises the flag and so causes it to be sent again.
    void setHcMode(int16_t v)
    {
        m_HcMode = v;
        m_Change_HCMode = true;
    }
    int16_t AlarmMode() const { return m_AlarmMode; }
    void setAlarmMode(int16_t v)
    {
        m_AlarmMode = v;
        m_Change_AlarmMode = true;
    }
    int16_t DispCalLimit() const { return m_DispCalLimit; }
    // This value and CalLimit have separate flags, so setting one does not mark the other for
    // sending.
    void setDispCalLimit(int16_t v)
    {
        m_DispCalLimit = v;
        m_Change_DispCalLimit = true;
    }
    int16_t CalLimit() const { return m_CalLimit; }
    // The value is not range-checked, and a wider argument is narrowed to 16 bits before the body
    // sees it: an int of 40000 arrives as -25536. Check the range in the caller.
    void setCalLimit(int16_t v)
    {
        m_CalLimit = v;
        m_Change_CalLimit = true;
    }
    int16_t CalCheck() const { return m_CalCheck; }
    void setCalCheck(int16_t v)
    {
        m_CalCheck = v;
        m_Change_CalCheck = true;
    }
    int16_t Confermation() const { return m_Confermation; }
    void setConfermation(int16_t v)
    {
        m_Confermation = v;
        m_Change_Confermation = true;
    }
    int16_t LogOverWrite() const { return m_LogOverWrite; }
    void setLogOverWrite(int16_t v)
    {
        m_LogOverWrite = v;
        m_Change_LogOverWrite = true;
    }
    int16_t LcdBackLight() const { return m_LcdBackLight; }
    void setLcdBackLight(int16_t v)
    {
        m_LcdBackLight = v;
        m_Change_LcdBackLight = true;
    }
    int16_t autoBackLight() const { return m_autoBackLight; }
    void setautoBackLight(int16_t v)
    {
        m_autoBackLight = v;
        m_Change_autoBackLight = true;
    }
    int16_t AlarmOnOff() const { return m_AlarmOnOff; }
    // Stored as a number and not reduced to 0 or 1: after setAlarmOnOff(5) the getter returns 5.
    // Code that compares with 1 will not treat that as on.
    void setAlarmOnOff(int16_t v)
    {
        m_AlarmOnOff = v;
        m_Change_AlarmOnOff = true;
    }
    int16_t StelTwaOnOff() const { return m_StelTwaOnOff; }
    void setStelTwaOnOff(int16_t v)
    {
        m_StelTwaOnOff = v;
        m_Change_StelTwaOnOff = true;
    }
    int16_t BumpFunction() const { return m_BumpFunction; }
    void setBumpFunction(int16_t v)
    {
        m_BumpFunction = v;
        m_Change_BumpFunction = true;
    }
    int16_t DispBumpLimit() const { return m_DispBumpLimit; }
    // Follows the same pattern as DispCalLimit and CalLimit: the bump-test members are independent
    // of each other, and no setter here adjusts or checks a related one.
    void setDispBumpLimit(int16_t v)
    {
        m_DispBumpLimit = v;
        m_Change_DispBumpLimit = true;
    }
    int16_t BumpLimit() const { return m_BumpLimit; }
    void setBumpLimit(int16_t v)
    {
        m_BumpLimit = v;
        m_Change_BumpLimit = true;
    }
    int16_t BumpCheck() const { return m_BumpCheck; }
    void setBumpCheck(int16_t v)
    {
        m_BumpCheck = v;
        m_Change_BumpCheck = true;
    }
    int16_t BumpTime() const { return m_BumpTime; }
    // Stored as given, with no unit conversion. The caller must pass the number in the form in
    // which it is to be sent.
    void setBumpTime(int16_t v)
    {
        m_BumpTime = v;
        m_Change_BumpTime = true;
    }
    int16_t BumpThreshold() const { return m_BumpThreshold; }
    void setBumpThreshold(int16_t v)
    {
        m_BumpThreshold = v;
        m_Change_BumpThreshold = true;
    }
    int16_t BumpFailAfter() const { return m_BumpFailAfter; }
    void setBumpFailAfter(int16_t v)
    {
        m_BumpFailAfter = v;
        m_Change_BumpFailAfter = true;
    }
    int16_t BumpFailCalTime() const { return m_BumpFailCalTime; }
    void setBumpFailCalTime(int16_t v)
    {
        m_BumpFailCalTime = v;
        m_Change_BumpFailCalTime = true;
    }
    int16_t LcBhMode() const { return m_LcBhMode; }
    void setLcBhMode(int16_t v)
    {
        m_LcBhMode = v;
        m_Change_LcBhMode = true;
    }
    int16_t BhTime() const { return m_BhTime; }
    void setBhTime(int16_t v)
    {
        m_BhTime = v;
        m_Change_BhTime = true;
    }
    int16_t LcBuzzer() const { return m_LcBuzzer; }
    void setLcBuzzer(int16_t v)
    {
        m_LcBuzzer = v;
        m_Change_LcBuzzer = true;
    }
    int16_t AlarmO2() const { return m_AlarmO2; }
    void setAlarmO2(int16_t v)
    {
        m_AlarmO2 = v;
        m_Change_AlarmO2 = true;
    }
    int16_t AutoZero() const { return m_AutoZero; }
    void setAutoZero(int16_t v)
    {
        m_AutoZero = v;
        m_Change_AutoZero = true;
    }
    int16_t DemandZero() const { return m_DemandZero; }
    void setDemandZero(int16_t v)
    {
        m_DemandZero = v;
        m_Change_DemandZero = true;
    }
    int16_t UseUserPassword() const { return m_UseUserPassword; }
    // Marks only this switch. The password text has its own flag, so a caller who changes both
    // must call both setters for both to be sent.
    void setUseUserPassword(int16_t v)
    {
        m_UseUserPassword = v;
        m_Change_UseUserPassword = true;
    }
    QString UserPassword2() const { return m_UserPassword2; }
    // The text is stored without a check on length or content, and an empty string is accepted and
    // flagged like any other.
    void setUserPassword2(const QString& v)
    {
        m_UserPassword2 = v;
        m_Change_UserPassword2 = true;
    }
    QString SpecType() const { return m_SpecType; }
    void setSpecType(const QString& v)
    {
        m_SpecType = v;
        m_Change_SpecType = true;
    }
    int32_t FlowLevel() const { return m_FlowLevel; }
    // This setting is 32 bits wide, so 40000 stays 40000 here, whereas the 16-bit setters would
    // turn it into -25536. Keep the width when passing it on.
    void setFlowLevel(int32_t v)
    {
        m_FlowLevel = v;
        m_Change_FlowLevel = true;
    }
    // Only DefaultInstrument carries it; no change flag.
    int16_t FlowValue() const { return m_FlowValue; }
    // Independent of FlowLevel despite the similar name: storing here changes neither FlowLevel
    // nor Change_FlowLevel.
    void setFlowValue(int16_t v) { m_FlowValue = v; }

    // --- scalar change flags --------------------------------------------------
    bool Change_HCMode() const { return m_Change_HCMode; }
    // The flag setters touch the flag alone. Passing true requests a send of the value already
    // held; passing false drops the request but does not bring back an earlier value, since none
    // is kept.
    void setChange_HCMode(bool v) { m_Change_HCMode = v; }
    bool Change_AlarmMode() const { return m_Change_AlarmMode; }
    void setChange_AlarmMode(bool v) { m_Change_AlarmMode = v; }
    bool Change_DispCalLimit() const { return m_Change_DispCalLimit; }
    void setChange_DispCalLimit(bool v) { m_Change_DispCalLimit = v; }
    bool Change_CalLimit() const { return m_Change_CalLimit; }
    void setChange_CalLimit(bool v) { m_Change_CalLimit = v; }
    bool Change_CalCheck() const { return m_Change_CalCheck; }
    void setChange_CalCheck(bool v) { m_Change_CalCheck = v; }
    bool Change_Confermation() const { return m_Change_Confermation; }
    void setChange_Confermation(bool v) { m_Change_Confermation = v; }
    bool Change_LogOverWrite() const { return m_Change_LogOverWrite; }
    void setChange_LogOverWrite(bool v) { m_Change_LogOverWrite = v; }
    bool Change_LcdBackLight() const { return m_Change_LcdBackLight; }
    void setChange_LcdBackLight(bool v) { m_Change_LcdBackLight = v; }
    bool Change_autoBackLight() const { return m_Change_autoBackLight; }
    void setChange_autoBackLight(bool v) { m_Change_autoBackLight = v; }
    bool Change_AlarmOnOff() const { return m_Change_AlarmOnOff; }
    void setChange_AlarmOnOff(bool v) { m_Change_AlarmOnOff = v; }
    bool Change_StelTwaOnOff() const { return m_Change_StelTwaOnOff; }
    void setChange_StelTwaOnOff(bool v) { m_Change_StelTwaOnOff = v; }
    bool Change_BumpFunction() const { return m_Change_BumpFunction; }
    void setChange_BumpFunction(bool v) { m_Change_BumpFunction = v; }
    bool Change_DispBumpLimit() const { return m_Change_DispBumpLimit; }
    void setChange_DispBumpLimit(bool v) { m_Change_DispBumpLimit = v; }
    bool Change_BumpLimit() const { return m_Change_BumpLimit; }
    void setChange_BumpLimit(bool v) { m_Change_BumpLimit = v; }
    bool Change_BumpCheck() const { return m_Change_BumpCheck; }
    void setChange_BumpCheck(bool v) { m_Change_BumpCheck = v; }
    bool Change_BumpTime() const { return m_Change_BumpTime; }
    void setChange_BumpTime(bool v) { m_Change_BumpTime = v; }
    bool Change_BumpThreshold() const { return m_Change_BumpThreshold; }
    void setChange_BumpThreshold(bool v) { m_Change_BumpThreshold = v; }
    bool Change_BumpFailAfter() const { return m_Change_BumpFailAfter; }
    void setChange_BumpFailAfter(bool v) { m_Change_BumpFailAfter = v; }
    bool Change_BumpFailCalTime() const { return m_Change_BumpFailCalTime; }
    void setChange_BumpFailCalTime(bool v) { m_Change_BumpFailCalTime = v; }
    bool Change_LcBhMode() const { return m_Change_LcBhMode; }
    void setChange_LcBhMode(bool v) { m_Change_LcBhMode = v; }
    bool Change_BhTime() const { return m_Change_BhTime; }
    void setChange_BhTime(bool v) { m_Change_BhTime = v; }
    bool Change_LcBuzzer() const { return m_Change_LcBuzzer; }
    void setChange_LcBuzzer(bool v) { m_Change_LcBuzzer = v; }
    bool Change_AlarmO2() const { return m_Change_AlarmO2; }
    void setChange_AlarmO2(bool v) { m_Change_AlarmO2 = v; }
    bool Change_AutoZero() const { return m_Change_AutoZero; }
    void setChange_AutoZero(bool v) { m_Change_AutoZero = v; }
    bool Change_DemandZero() const { return m_Change_DemandZero; }
    void setChange_DemandZero(bool v) { m_Change_DemandZero = v; }
    bool Change_UseUserPassword() const { return m_Change_UseUserPassword; }
    void setChange_UseUserPassword(bool v) { m_Change_UseUserPassword = v; }
    bool Change_UserPassword2() const { return m_Change_UserPassword2; }
    void setChange_UserPassword2(bool v) { m_Change_UserPassword2 = v; }
    bool Change_SpecType() const { return m_Change_SpecType; }
    void setChange_SpecType(bool v) { m_Change_SpecType = v; }
    bool Change_FlowLevel() const { return m_Change_FlowLevel; }
    void setChange_FlowLevel(bool v) { m_Change_FlowLevel = v; }
    bool Change_SerialNo() const { return m_Change_SerialNo; }
    void setChange_SerialNo(bool v) { m_Change_SerialNo = v; }
    bool Change_DummySerial() const { return m_Change_DummySerial; }
    void setChange_DummySerial(bool v) { m_Change_DummySerial = v; }
    bool Change_StationID() const { return m_Change_StationID; }
    void setChange_StationID(bool v) { m_Change_StationID = v; }
    bool Change_UserID() const { return m_Change_UserID; }
    void setChange_UserID(bool v) { m_Change_UserID = v; }
    bool Change_Interval() const { return m_Change_Interval; }
    // Passing true is the way to have an unchanged interval sent again, because setIntervals
    // ignores an equal value. Once 30 has been sent and the flag lowered, setIntervals(30) leaves
    // it down.
    void setChange_Interval(bool v) { m_Change_Interval = v; }

    // --- station and user lists (0..127) ------------------------------------
    // Stored as given (no FormatIdText); each entry raises its own flag.
    QString StationList(int i) const;
    // With a flag for each entry, one edited name can be sent without the rest of the list. A bad
    // index gives the caller no sign, since nothing is returned.
    void setStationList(int i, const QString& v);
    QString UserList(int i) const;
    void setUserList(int i, const QString& v);
    bool Change_StationList(int i) const;
    // Lowers or raises one entry's flag and leaves its text alone. Station and user lists have
    // separate flags, so the same index in the user list is unaffected.
    void setChange_StationList(int i, bool v);
    bool Change_UserList(int i) const;
    void setChange_UserList(int i, bool v);

    // --- gas channels, guarded (0..4) -----------------------------------------
    QString GasName(int ch) const;
    // The guarded setters return nothing, so a write to channel 5 or -1 vanishes silently. Check
    // the index first where the caller has to know.
    void setGasName(int ch, const QString& v);
    float GasDesit(int ch) const;
    void setGasDesit(int ch, float v);
    int16_t GasPoint(int ch) const;
    // Marks only the given channel: after setGasPoint(2, v), Change_GasPoint(2) is true and the
    // flags of the other channels keep their state.
    void setGasPoint(int ch, int16_t v);            // raises Change_GasPoint
    QString GasUnit(int ch) const;
    void setGasUnit(int ch, const QString& v);
    float GasFullScale(int ch) const;
    void setGasFullScale(int ch, float v);
    int16_t GasEnabled(int ch) const;
    void setGasEnabled(int ch, int16_t v);          // raises Change_GasEnable
    double CalibDate(int ch) const;
    // The date and the before and after readings are separate fields with separate setters. Set
    // all of them for a channel before calling HistoryUpdate, so that old and new results are not
    // mixed.
    void setCalibDate(int ch, double v);
    float CalibBefore(int ch) const;
    void setCalibBefore(int ch, float v);
    float CalibAfter(int ch) const;
    void setCalibAfter(int ch, float v);
    float AutoCalib(int ch) const;
    // The flag's name is shorter than the setter's: look for Change_AutoCal, not Change_AutoCalib.
    // In the same way setGasEnabled goes with Change_GasEnable.
    void setAutoCalib(int ch, float v);             // raises Change_AutoCal
    double BumpDates(int ch) const;
    void setBumpDates(int ch, double v);
    float BumpResult(int ch) const;
    void setBumpResult(int ch, float v);
    float BumpConcentration(int ch) const;
    void setBumpConcentration(int ch, float v);
    int16_t Zero(int ch) const;
    void setZero(int ch, int16_t v);                // raises Change_Zero
    int16_t OverScale(int ch) const;
    void setOverScale(int ch, int16_t v);           // raises Change_OverScale
    float Ratio(int ch) const;
    void setRatio(int ch, float v);
    // A bad index reads 0, the same as a real logged 0, and there is no ok argument to tell them
    // apart. The caller must keep ch within 0..4.
    float LogMax(int ch) const;
    void setLogMax(int ch, float v);
    float LogMin(int ch) const;
    void setLogMin(int ch, float v);
    float LogAvr(int ch) const;
    void setLogAvr(int ch, float v);
    double LogMaxDate(int ch) const;
    void setLogMaxDate(int ch, double v);
    double LogMinDate(int ch) const;
    void setLogMinDate(int ch, double v);

    bool Change_GasPoint(int ch) const;
    void setChange_GasPoint(int ch, bool v);
    bool Change_GasEnable(int ch) const;
    void setChange_GasEnable(int ch, bool v);
    // The flag accessors stop at channel 4 although the alarm values go up to slot 5.
    // Change_Warn(5) reads false whatever setWarning(5, v) stored, so it cannot be used to find an
    // edit of that slot.
    bool Change_Warn(int ch) const;
    void setChange_Warn(int ch, bool v);
    bool Change_Alarm(int ch) const;
    void setChange_Alarm(int ch, bool v);
    bool Change_Stel(int ch) const;
    void setChange_Stel(int ch, bool v);
    bool Change_Twa(int ch) const;
    void setChange_Twa(int ch, bool v);
    bool Change_AutoCal(int ch) const;
    void setChange_AutoCal(int ch, bool v);
    bool Change_Zero(int ch) const;
    void setChange_Zero(int ch, bool v);
    bool Change_OverScale(int ch) const;
    void setChange_OverScale(int ch, bool v);

    // --- alarm points (0..5; other indexes are range errors) ------------------
    float Warning(int ch, bool* ok = nullptr) const;
    // The result says whether the index was accepted: true for setWarning(5, v), false for
    // setWarning(6, v), which leaves the model unchanged. The getter reports the same through ok,
    // which may be omitted when the index is known to be good.
    bool setWarning(int ch, float v);               // raises Change_Warn
    float Alarm(int ch, bool* ok = nullptr) const;
    bool setAlarm(int ch, float v);                 // raises Change_Alarm
    float Stel(int ch, bool* ok = nullptr) const;
    bool setStel(int ch, float v);                  // raises Change_Stel
    float Twa(int ch, bool* ok = nullptr) const;
    bool setTwa(int ch, float v);                   // raises Change_Twa

    // --- sensor library (0..200), no change flags -----------------------------
    QString LI_Name(int i, bool* ok = nullptr) const;
    // Library edits leave no mark in the change flags, so code that needs to know whether the
    // library was altered must track it separately.
    bool setLI_Name(int i, const QString& v);
    float LI_FullScale(int i, bool* ok = nullptr) const;
    bool setLI_FullScale(int i, float v);
    float LI_Digit(int i, bool* ok = nullptr) const;
    bool setLI_Digit(int i, float v);
    int16_t LI_Point(int i, bool* ok = nullptr) const;
    bool setLI_Point(int i, int16_t v);
    QString LI_Unit(int i, bool* ok = nullptr) const;
    bool setLI_Unit(int i, const QString& v);
    // The return type covers only -32768..32767, so a stored 70000 cannot come through unchanged.
    // LS_elem_vol returns the full 32 bits.
    int16_t LI_elem_vol(int i, bool* ok = nullptr) const;  // 16-bit over a 32-bit field
    bool setLI_elem_vol(int i, int16_t v);
    float LI_Ratio(int i, bool* ok = nullptr) const;
    bool setLI_Ratio(int i, float v);

    // --- sensor settings (0..1); every setter raises Change_LSData(i) ---------
    QString LS_Name(int i, bool* ok = nullptr) const;
    // All fields of one sensor share a single flag, so changing just the name marks the whole
    // entry i for sending. The other sensor's flag is not touched.
    bool setLS_Name(int i, const QString& v);
    float LS_FullScale(int i, bool* ok = nullptr) const;
    bool setLS_FullScale(int i, float v);
    float LS_Digit(int i, bool* ok = nullptr) const;
    bool setLS_Digit(int i, float v);
    int16_t LS_Point(int i, bool* ok = nullptr) const;
    bool setLS_Point(int i, int16_t v);
    QString LS_Unit(int i, bool* ok = nullptr) const;
    bool setLS_Unit(int i, const QString& v);
    int32_t LS_elem_vol(int i, bool* ok = nullptr) const;
    bool setLS_elem_vol(int i, int32_t v);
    float LS_Ratio(int i, bool* ok = nullptr) const;
    bool setLS_Ratio(int i, float v);
    // False has two meanings here: nothing changed, or the index was bad. Pass ok to tell them
    // apart, for example for i = 2.
    bool Change_LSData(int i, bool* ok = nullptr) const;
    // The returned bool reports whether i was valid, not the new state of the flag:
    // setChange_LSData(0, false) returns true.
    bool setChange_LSData(int i, bool v);

    // --- readings ---------------------------------------------------------------
    int16_t AnalogValue(int i, bool* ok = nullptr) const;  // 0..8
    // Readings have no change flags, so storing one never causes anything to be sent.
    bool setAnalogValue(int i, int16_t v);
    float AdrealValue() const { return m_AdrealValue; }
    void setAdrealValue(float v) { m_AdrealValue = v; }
    float LimitValue(int i, bool* ok = nullptr) const;     // 0..5
    bool setLimitValue(int i, float v);

    // --- methods ------------------------------------------------------------------
    void SetChangeFlags(bool value);
    // Lowers flags only and keeps the values. Call it after filling the model from the instrument,
    // and not while edits are still unsent, because their marks would be lost.
    void ClearChangeFlags() { SetChangeFlags(false); }
    // The default password is taken from UserPassword2Setting at the time of the call. Changing
    // that setting later does not alter a model that has already been cleared.
    void ClearDatas();
    // Stores the latest calibration and bump-test results in the database.
    void HistoryUpdate();
    // Fills the model from the Log_Head row of a stored log.
    void LoadDatabase(const int32_t& seqNo);

private:
    // The two overloads differ in constness: getters receive a read-only channel, setters a
    // writable one. Their range ends at channel 4, so the alarm point accessors, which also reach
    // slot 5, cannot rely on them.
    const GasChannel* guarded(int ch) const;
    GasChannel* guarded(int ch);

    QString m_SerialNo;
    QString m_DummySerial;
    QString m_StationID;
    QString m_UserID;
    int32_t m_RomNumber = 0;
    QString m_SUM;
    double m_SysDate = 0;
    double m_SysDateOffset = 0;
    int16_t m_CommFlags = 0;
    QString m_MessageString;
    QString m_FailLine;

    // Starting at 0 matters for setIntervals, which compares with it: a first write of 0 counts as
    // no change.
    int16_t m_Intervals = 0;
    int16_t m_FlowValue = 0;
    int16_t m_HcMode = 0;
    int16_t m_AlarmMode = 0;
    int16_t m_DispCalLimit = 0;
    int16_t m_CalLimit = 0;
    int16_t m_CalCheck = 0;
    int16_t m_Confermation = 0;
    int16_t m_LogOverWrite = 0;
    int16_t m_LcdBackLight = 0;
    int16_t m_autoBackLight = 0;
    int16_t m_AlarmOnOff = 0;
    int16_t m_StelTwaOnOff = 0;
    int16_t m_BumpFunction = 0;
    int16_t m_DispBumpLimit = 0;
    int16_t m_BumpLimit = 0;
    int16_t m_BumpCheck = 0;
    int16_t m_BumpTime = 0;
    int16_t m_BumpThreshold = 0;
    int16_t m_BumpFailAfter = 0;
    int16_t m_BumpFailCalTime = 0;
    int16_t m_LcBhMode = 0;
    int16_t m_BhTime = 0;
    int16_t m_LcBuzzer = 0;
    int16_t m_AlarmO2 = 0;
    int16_t m_AutoZero = 0;
    int16_t m_DemandZero = 0;
    int16_t m_UseUserPassword = 0;
    QString m_UserPassword2;
    QString m_SpecType;
    int32_t m_FlowLevel = 0;
    // Flags start lowered, so a new object has nothing to send. Each is a separate bool, so a new
    // one must also be added to SetChangeFlags, or ClearChangeFlags will leave it raised.
    bool m_Change_HCMode = false;
    bool m_Change_AlarmMode = false;
    bool m_Change_DispCalLimit = false;
    bool m_Change_CalLimit = false;
    bool m_Change_CalCheck = false;
    bool m_Change_Confermation = false;
    bool m_Change_LogOverWrite = false;
    bool m_Change_LcdBackLight = false;
    bool m_Change_autoBackLight = false;
    bool m_Change_AlarmOnOff = false;
    bool m_Change_StelTwaOnOff = false;
    bool m_Change_BumpFunction = false;
    bool m_Change_DispBumpLimit = false;
    bool m_Change_BumpLimit = false;
    bool m_Change_BumpCheck = false;
    bool m_Change_BumpTime = false;
    bool m_Change_BumpThreshold = false;
    bool m_Change_BumpFailAfter = false;
    bool m_Change_BumpFailCalTime = false;
    bool m_Change_LcBhMode = false;
    bool m_Change_BhTime = false;
    bool m_Change_LcBuzzer = false;
    bool m_Change_AlarmO2 = false;
    bool m_Change_AutoZero = false;
    bool m_Change_DemandZero = false;
    bool m_Change_UseUserPassword = false;
    bool m_Change_UserPassword2 = false;
    bool m_Change_SpecType = false;
    bool m_Change_FlowLevel = false;
    bool m_Change_SerialNo = false;
    bool m_Change_DummySerial = false;
    bool m_Change_StationID = false;
    bool m_Change_UserID = false;
    bool m_Change_Interval = false;

    std::array<QString, ListSlots> m_StationList;
    std::array<QString, ListSlots> m_UserList;
    // The empty braces are needed: without them a std::array of bool in a default-initialized
    // object holds indeterminate values, and entries could appear changed. The QString arrays
    // above need none, as each string constructs itself empty.
    std::array<bool, ListSlots> m_Change_StationList {};
    std::array<bool, ListSlots> m_Change_UserList {};

    // Slot 5 is a full GasChannel, although only its alarm points are reachable through the
    // accessors.
    std::array<GasChannel, ChannelSlots> m_Gas;
    // The library and the two sensor settings share the SensorEntry type, so a change to that type
    // affects both. They differ in their accessors: only the sensor settings offer a change flag.
    std::array<SensorEntry, LibraryEntries> m_Library;
    std::array<SensorEntry, SensorSettings> m_Sensor;
    // Zeroed by the braces, as is LimitValue below, so a reading that has not been stored yet
    // returns 0 with a valid index. Here ok confirms the index, not that a value has arrived.
    std::array<int16_t, AnalogValues> m_AnalogValue {};
    float m_AdrealValue = 0;
    std::array<float, LimitValues> m_LimitValue {};
};
