#pragma once
// Value codes and gas texts (modGasCommon): the negative Single values that
// stand for "no reading", gas states and events, their display and event
// texts, the decoders that produce them, number formats by decimals and the
// gas titles of tables, graphs and reports.
#include <QString>

#include <cstdint>

class clsInstrument;
class IGasListInfo;

// Named ValueCode values (a ValueCode is a Single holding one of these).
namespace ValueCode {
constexpr int16_t NoValue = -101;
constexpr int16_t Normal = -102;
constexpr int16_t Warning = -103;
constexpr int16_t Alarm = -104;
constexpr int16_t Stel = -105;
constexpr int16_t Twa = -106;
constexpr int16_t Over = -107;
constexpr int16_t NoReadingFE = -118; // a two-byte field holding FE FE
constexpr int16_t NoReadingDD = -121; // a two-byte field holding DD DD
constexpr int16_t RangeLel = -173;
constexpr int16_t RangePpm = -174;
constexpr int16_t RangeVol = -175;
// An event that changes the unit range of a gas with a ratio.
constexpr bool IsRangeCode(double code) { return code == RangeLel || code == RangePpm || code == RangeVol; }
} // namespace ValueCode

// Class of the value last formatted by FormatGasValue: 0 a number, 1 a gas
// state, 2 a failure of the first group, 3 of the second group or its end,
// 4 an event, 9 no value or no reading.
extern int16_t ValueClass;

// Display text of a stored value: the code's text when the value is exactly
// a code (or one of the raw patterns 65535, 65287, 56797), else the number
// with 1, 2 or 3 decimals, and none for any other count. Sets ValueClass.
QString FormatGasValue(float value, int16_t decimals);

// The short event text of a code; empty for -101, -181, -182 and non-codes.
QString GetEventCodeText(int32_t code);

// The ValueCode of an instrument status number given as text; 0 when the
// text is not a number. *ok is false (and 0 returned) when the number does
// not fit 16 bits.
int16_t DecodeStatusCode(const QString& status, bool* ok = nullptr);

// The ValueCode of a snapshot's alarm flag byte.
int16_t DecodeAlarmFlags(int16_t flags);

// A log's unsigned 16-bit raw field: itself up to 0xD000, above it
// (raw - 53248) * 100 + 50000.
float DecodeRawValue(int32_t raw);

// The number a reply field holds; -101 for any other text. *ok is false when
// the number is beyond the Single range.
float ParseGasValueText(const QString& text, bool* ok = nullptr);

// Fills channel `channel` of the model from a 25-character gas text. False
// when the full-scale or resolution field is not a number; the properties set
// before that field keep their new values.
bool ParseGasInfoText(const QString& text, clsInstrument& instrument, int16_t channel);

// Characters after the first "." (blanks count); 0 without a ".".
int16_t CountDecimals(const QString& text);

// "#0", "#0.0", ... up to nine decimals; empty for any other count.
QString GetDecimalFormat(int16_t decimals);

// A number in one of the formats above ("" gives the general form), with the
// user's decimal separator and sign and no grouping.
QString FormatDecimalNumber(float value, const QString& format);

// The 5-character field of an alarm point sent to the instrument: "*****"
// below 0, else the number right-aligned, with a point in any locale. A longer
// number is returned whole.
QString FormatGasReading(float value, int16_t decimals);

// The unit after a reading: by range code when the gas has a ratio, else a
// blank and the unit.
QString GetUnitSuffix(int16_t rangeCode, float ratio, const QString& unit);

// A reading text against the full scale: "-----" without a gas, "OVER" for a
// number below 0 or above the full scale, else the text. *ok is false when the
// number is beyond the Single range (the text is returned).
QString CheckOverRange(const QString& reading, float fullScale, bool* ok = nullptr);

// CheckOverRange(FormatGasValue(value, decimals), fullScale), and in *number
// whether that text reads as a number; a number is not parsed back where
// its value is known. Sets ValueClass.
QString GasReadingText(float value, int16_t decimals, float fullScale, bool* number);

// Column title "name(full scale unit)", "----(---)" for a gas without name.
QString GetGasTitle(const clsInstrument* instrument, int16_t gas);
QString GetGasTitle(const IGasListInfo* record, int16_t gas);
QString MakeGasTitle(const QString& name, const QString& unit, float fullScale, int16_t decimals);

// Position of a logging interval in the settings panel's list.
int16_t GetIntervalIndex(int16_t seconds);

// The value rounded to a multiple of the step (halves to even); 0 for a
// negative value or a zero step. *ok is false (and 0 returned) when the
// quotient does not fit 16 bits.
float RoundToStep(float value, float step, bool* ok = nullptr);
