#pragma once
// The rules of the instrument's alarm points and auto-calibration value, the
// due state of the Instruments panel, and the judging of one entry typed into
// the Set panel's grid. They read (and, for an accepted entry, write) the
// instrument model only, so they are tested without a window.
#include <QString>

class clsInstrument;

// True when v suits the channel as its auto-calibration value (v < 0 is unset).
bool CheckAutoCalRange(const clsInstrument& in, int channel, float v);
// True when the channel's warning and alarm points are in order or one is unset.
bool CheckAlarmOrder(const clsInstrument& in, int channel);
// True when v is allowed for the field (1 warning, 2 alarm, 3 STEL, 4 TWA).
bool CheckAlarmPointRange(const clsInstrument& in, int channel, float v, int field);

// 0 in time, 1 due within LimitDays, 2 overdue (the due moment has passed).
int GetDueState(double lastDate, int intervalDays);

// The outcome of one entry of the option grid.
enum class OptionEntry {
    Accepted,
    Refused,
    // A number the instrument's fields cannot hold (beyond single precision or
    // beyond 32767 resolution steps): refused, and the user is told why.
    RefusedOutOfRange,
};

// Judges text typed into column 1 to 5 (warning, alarm, STEL, TWA,
// auto-calibration) of the gas row of `channel`. An accepted value is stored
// through the model's setter (raising its change flag); editorText becomes
// what the editor shows afterwards (the stored value formatted, or "-----"
// for a refused blank alarm point); otherwise it is left as typed.
OptionEntry ValidateOptionEntry(clsInstrument& in, int channel, int column, QString& editorText);

// True when the model holds any setting that the settings upload would write.
bool HasFlaggedSettings(const clsInstrument& in);
