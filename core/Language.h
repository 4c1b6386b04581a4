#pragma once
// The language of the string table in use (text 101 "EN" or "JP"), the ANSI
// code page that goes with it (Windows-1252 for English, Shift_JIS (CP932) for
// Japanese), and the instrument code page.
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>

enum class Language { English, Japanese };

// Chosen once from ZD4400_LANG ("EN"/"JP") or else the system locale.
Language CurrentLanguage();
void SetCurrentLanguage(Language lang);
Language LanguageFromEnvironment();

// The locale whose forms dates take ("General Date", "Medium Date"...): the
// system's while its language agrees with the texts', else the texts' own
// (ZD4400_LANG stands for a system of that language).
const QLocale& DatesLocale(const QLocale& system, Language texts);

QString AnsiDecode(const QByteArray& bytes);
QByteArray AnsiEncode(const QString& text);
QString AnsiDecode(const QByteArray& bytes, Language lang);
QByteArray AnsiEncode(const QString& text, Language lang);

// The instrument's code page, for every byte it holds or is sent (IDs, names,
// units, lists): the system locale's language when the locale names one
// (Japanese: CP932, any other: Windows-1252), the language of the texts only
// when it names none (C, POSIX).
Language InstrumentCodePage();
Language InstrumentCodePageFor(QLocale::Language systemLanguage, Language texts);
// Tests fix the instrument code page; nullopt follows the system again.
void SetInstrumentCodePage(std::optional<Language> page);
QString InstrumentDecode(const QByteArray& bytes);
QByteArray InstrumentEncode(const QString& text);

// Reads a text file written by people or by us: UTF-8, or the ANSI code page
// of the language when the bytes are not valid UTF-8.
QString DecodeTextFile(const QByteArray& bytes);
// The UTF-8 byte-order mark that opens a text written for people (an export,
// a station or user list) in a Japanese session, so that a spreadsheet reads
// it as UTF-8 rather than the Japanese ANSI page; empty in another language.
QByteArray PeopleTextMark();
