#pragma once
// The language of the string table in use (text 101 "EN" or "JP"), and the
// instrument's ANSI code page that goes with it: Windows-1252 for English,
// Shift_JIS (CP932) for Japanese.
#include <QByteArray>
#include <QString>

enum class Language { English, Japanese };

// Chosen once from ZD4400_LANG ("EN"/"JP") or else the system locale.
Language CurrentLanguage();
void SetCurrentLanguage(Language lang);
Language LanguageFromEnvironment();

QString AnsiDecode(const QByteArray& bytes);
QByteArray AnsiEncode(const QString& text);
QString AnsiDecode(const QByteArray& bytes, Language lang);
QByteArray AnsiEncode(const QString& text, Language lang);

// Reads a text file written by people or by us: UTF-8, or the ANSI code page
// of the language when the bytes are not valid UTF-8.
QString DecodeTextFile(const QByteArray& bytes);
