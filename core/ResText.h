#pragma once
// The string table: every text the program shows or writes to its serial log,
// in English and Japanese under the same ids (text 101 is "EN" / "JP").
//
// "~c" / "~C" become CR LF, "~t" / "~T" a TAB, "~n" (digit n) parameter n
// counted from 1 (removed when there is no such parameter), and "~" with any
// other character is removed. Parameter texts are copied as they stand.
#include "Language.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <optional>

QString LoadResText(int id, const QStringList& params = {});

// Parameters of any simple type, converted as the default text conversion
// does: numbers in their shortest form, dates in the general date form.
QString ResTextArg(const QString& s);
QString ResTextArg(const char* s);
QString ResTextArg(double v);
QString ResTextArg(float v);
QString ResTextArg(bool v);
QString ResTextArg(const QDateTime& v);
QString ResTextArg(const QVariant& v);
template <std::integral T> QString ResTextArg(T v)
{
    return QString::number(v);
}

template <typename A, typename... Rest> QString LoadResText(int id, const A& first, const Rest&... rest)
{
    return LoadResText(id, QStringList { ResTextArg(first), ResTextArg(rest)... });
}

// The same with the failures reported: nullopt for an id that the table does
// not hold or a text that ends in a lone "~". LoadResText gives an empty text
// for those (and warns), so no caller has to trap anything.
std::optional<QString> TryLoadResText(int id, const QStringList& params = {});

// The substitution alone, on any text; nullopt when it ends in a lone "~".
std::optional<QString> SubstituteResText(const QString& text, const QStringList& params);

// The raw table of one language (for checks of the tables themselves).
std::optional<QString> RawResText(int id, Language lang);
QList<int> ResTextIds(Language lang);
