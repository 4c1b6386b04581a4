#pragma once
// Field tests and conversions of the reply parser (uclZdif::ParseResponse).
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The number test of replies: optional surrounding blanks, a sign, digits with
// at most one decimal point. The value as a double.
std::optional<double> ReplyNumber(const QString& field);
// "&H" + field is a number: 1 to 8 hexadecimal digits. The value as 32 bits.
std::optional<uint32_t> ReplyHex(const QString& field);
// Exactly "*****" or a number.
bool IsValueOrStars(const QString& value);
