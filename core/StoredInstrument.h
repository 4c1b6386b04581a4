#pragma once
// Instrument information from a stored log: clsInstrument::LoadDatabase(seqNo)
// fills the model's identity and gas channels from the log's Log_Head row,
// raising no change flag. Declared in clsInstrument.h; this header offers the
// same with its outcome.
#include <QString>
#include <cstdint>

class clsInstrument;

// True when the row was found and copied; false (model unchanged) when there
// is no database file, no such row, or the engine fails.
bool LoadStoredInstrument(clsInstrument& inst, int32_t seqNo, QString* error = nullptr);
