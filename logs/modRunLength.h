#pragma once
// The run-length value text of trend continuation lines: printable characters
// expanded into four hexadecimal digits per reading.
#include <QString>

// The two hexadecimal digits of a byte-code character, or "".
QString RunLengthCode(QChar c);

// Expands text; ok is false when a count or nibble pair is cut at the end of the
// text or the text is longer than a line may be.
QString RunLengthDecode(const QString& text, bool* ok = nullptr);

// The reading of one four-digit group for a gas slot (slot index 4 is offset by
// its full scale). ok is false when the group is not hexadecimal.
float RunLengthReading(const QString& group, int slot, const QString& name, int point, float fullScale,
                       bool* ok = nullptr);
