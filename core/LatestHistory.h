#pragma once
// The latest calibration (cLatestHist) and bump-test (cLatestBumpHist) results
// of each instrument: one row per instrument, identified by its station ID,
// user ID and serial number (dash placeholders when empty).
#include <QString>

class clsInstrument;

// Replaces the instrument's rows with the model's values, in one transaction:
// the calibration row always, the bump-test row only when BumpFunction is 1.
// False when there is no database file (nothing stored) or the engine fails
// (nothing changed; error holds the engine's text).
// clsInstrument::HistoryUpdate() calls it with the model itself.
bool StoreLatestHistory(const clsInstrument& inst, QString* error = nullptr);

// Deletes every cLatestHist row of the serial number and user ID, whatever
// its station ID, in one transaction: all of them or none. The values are
// compared exactly as given (the caller passes them through FormatIdText).
// False when there is no database file or the engine fails (error holds its
// text); deleted, when given, receives the number of rows removed.
bool DeleteLatestHistory(const QString& serialNo, const QString& userId, QString* error = nullptr,
    int* deleted = nullptr);
