/*
 * Looks up texts by number in the current language's table and puts parameters into them. A table
 * is parsed from the compiled-in resource on its first use and kept for the life of the program.
 * LoadResText goes through TryLoadResText to RawResText and SubstituteResText, and turns a failure
 * into a warning and an empty text. The ResTextArg overloads turn values into parameter texts
 * beforehand.
 */
#include "ResText.h"

#include "DateFormat.h"
#include "OleDate.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <mutex>

// The tables are compiled into this library (resources/texts.qrc).
static void initTextResources()
{
    // Qt's macro must not be used inside a namespace, which is why this function stands outside
    // the unnamed one.
    Q_INIT_RESOURCE(texts);
}

namespace {

using Table = QHash<int, QString>;

// Each entry is an id, a TAB and the text: "101", TAB, "EN" gives 101 the text "EN". Later TABs
// belong to the text, lines without a numeric id are passed over, and of two lines with one id the
// last wins.
Table parseTable(const QByteArray& bytes)
{
    Table table;
    const QString all = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (ok)
            table.insert(id, line.mid(tab + 1).toString());
    }
    return table;
}

const Table& tableFor(Language lang)
{
    static Table tables[2];
    // once, also when the start's check of the database asks from its own thread
    static std::once_flag loaded[2];
    const int i = lang == Language::Japanese ? 1 : 0;
    // A table that fails to open stays empty and is not tried again; its look-ups then find
    // nothing.
    std::call_once(loaded[i], [i] {
        initTextResources();
        QFile f(i == 1 ? QStringLiteral(":/texts/strings_jp.txt") : QStringLiteral(":/texts/strings_en.txt"));
        if (f.open(QIODevice::ReadOnly))
            tables[i] = parseTable(f.readAll());
        else
            qWarning("string table missing: %s", qPrintable(f.fileName()));
    });
    return tables[i];
}

QString shortestNumber(std::string_view digits)
{
    // Shortest round-trip digits, with the user's decimal separator and sign.
    QString s = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
    const QLocale loc;
    s.replace(u'.', loc.decimalPoint());
    // Only the leading sign is localised; the minus of an exponent, as in 1e-07, stays as it is.
    if (s.startsWith(u'-'))
        s.replace(0, 1, loc.negativeSign());
    return s;
}

} // namespace

std::optional<QString> SubstituteResText(const QString& text, const QStringList& params)
{
    if (!text.contains(u'~'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'~') {
            out += c;
            continue;
        }
        // Reached only by a "~" that no earlier one has consumed: "a~~" gives "a", while "a~"
        // gives nullopt.
        if (i + 1 >= text.size())
            return std::nullopt;
        const QChar n = text.at(++i);
        if (n == u'c' || n == u'C') {
            out += QStringLiteral("\r\n");
        } else if (n == u't' || n == u'T') {
            out += u'\t';
        } else if (n >= u'0' && n <= u'9') {
            // Only one digit is read: "~12" is parameter 1 followed by "2". "~0" adds nothing.
            const int k = n.unicode() - u'0';
            if (k >= 1 && k <= params.size())
                out += params.at(k - 1);
        }
        // any other character: both are dropped
    }
    return out;
}

std::optional<QString> RawResText(int id, Language lang)
{
    const Table& t = tableFor(lang);
    const auto it = t.constFind(id);
    if (it == t.constEnd())
        return std::nullopt;
    return *it;
}

QList<int> ResTextIds(Language lang)
{
    QList<int> ids = tableFor(lang).keys();
    // The hash gives its keys in no particular order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<QString> TryLoadResText(int id, const QStringList& params)
{
    const std::optional<QString> raw = RawResText(id, CurrentLanguage());
    if (!raw)
        return std::nullopt;
    return SubstituteResText(*raw, params);
}

QString LoadResText(int id, const QStringList& params)
{
    const std::optional<QString> s = TryLoadResText(id, params);
    if (!s) {
        qWarning("string table: text %d missing or malformed", id);
        return {};
    }
    return *s;
}

QString ResTextArg(const QString& s)
{
    return s;
}
// Without this overload a literal would convert to bool rather than to QString and show as "True".
QString ResTextArg(const char* s)
{
    return QString::fromUtf8(s);
}
// Chosen over the integral template, which would give 1 or 0.
QString ResTextArg(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

QString ResTextArg(double v)
{
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code is not looked at.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return shortestNumber(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

QString ResTextArg(float v)
{
    // Shortest digits of the Single itself, so 0.1f gives "0.1".
    char buf[64];
    // Widened to double first, 0.1f would show as 0.10000000149011612.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return shortestNumber(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

QString ResTextArg(const QDateTime& v)
{
    return FormatOleDate(DateToOle(v), QStringLiteral("General Date"));
}

// Bool, numbers with a fraction and dates go to their own overloads because QVariant's text
// differs, such as "true" for "True". Integers and strings take the default branch.
QString ResTextArg(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return ResTextArg(v.toDouble());
    case QMetaType::Float:
        return ResTextArg(v.toFloat());
    case QMetaType::Bool:
        return ResTextArg(v.toBool());
    case QMetaType::QDateTime:
        return ResTextArg(v.toDateTime());
    default:
        return v.toString();
    }
}
