/*
 * Chooses the language of the texts and, apart from it, the code page of the instrument's bytes,
 * and converts between such bytes and QString. Callers can set both choices; unset, the text
 * language is worked out once and kept, while the instrument page is worked out anew at each call.
 * Code-page text goes through convert() with UTF-8 as the other side, except that pure ASCII is
 * decoded directly.
 */
#include "Language.h"

#include <QLocale>
#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <optional>

namespace {
std::optional<Language> g_lang;
std::optional<Language> g_instrumentPage;

// Runs iconv over the input in pieces of up to 1024 output bytes. ok is false when the converter
// can't be opened, which gives an empty result, or when something had to be replaced by '?', which
// still gives the rest.
QByteArray convert(const char* to, const char* from, const QByteArray& in, bool& ok)
{
    ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ok = false;
        return {};
    }
    QByteArray out;
    QByteArray src = in;
    char* inp = src.data();
    size_t inLeft = static_cast<size_t>(src.size());
    char buf[1024];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
        if (r == static_cast<size_t>(-1)) {
            // The buffer is merely full: iconv has moved inp and inLeft on, so the next round
            // continues from there.
            if (errno == E2BIG)
                continue;
            // An unmappable or broken byte: replace it and go on.
            ok = false;
            out.append('?');
            ++inp;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

const char* codePage(Language lang) { return lang == Language::Japanese ? "CP932" : "CP1252"; }
} // namespace

Language LanguageFromEnvironment()
{
    const QByteArray env = qgetenv("ZD4400_LANG").trimmed().toUpper();
    if (env == "JP")
        return Language::Japanese;
    if (env == "EN")
        return Language::English;
    return QLocale::system().language() == QLocale::Japanese ? Language::Japanese : Language::English;
}

Language CurrentLanguage()
{
    if (!g_lang)
        g_lang = LanguageFromEnvironment();
    return *g_lang;
}

void SetCurrentLanguage(Language lang) { g_lang = lang; }

const QLocale& DatesLocale(const QLocale& system, Language texts)
{
    // The system's locale stays when both or neither are Japanese: a German system keeps its own
    // dates with English texts, but gets the Japanese locale with Japanese ones.
    if ((system.language() == QLocale::Japanese) == (texts == Language::Japanese))
        return system;
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return texts == Language::Japanese ? japanese : english;
}

QString AnsiDecode(const QByteArray& bytes, Language lang)
{
    // Both code pages keep the ASCII bytes as they are, and the instrument's
    // texts are mostly ASCII: no converter for them.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    bool ok = false;
    const QByteArray utf8 = convert("UTF-8", codePage(lang), bytes, ok);
    return QString::fromUtf8(utf8);
}

QByteArray AnsiEncode(const QString& text, Language lang)
{
    bool ok = false;
    return convert(codePage(lang), "UTF-8", text.toUtf8(), ok);
}

QString AnsiDecode(const QByteArray& bytes) { return AnsiDecode(bytes, CurrentLanguage()); }
QByteArray AnsiEncode(const QString& text) { return AnsiEncode(text, CurrentLanguage()); }

Language InstrumentCodePageFor(QLocale::Language systemLanguage, Language texts)
{
    // A system locale that names no language leaves the choice to the texts; a German system gives
    // CP1252 even with Japanese texts.
    switch (systemLanguage) {
    case QLocale::AnyLanguage:
    case QLocale::C: return texts;
    case QLocale::Japanese: return Language::Japanese;
    default: return Language::English;
    }
}

Language InstrumentCodePage()
{
    if (g_instrumentPage)
        return *g_instrumentPage;
    return InstrumentCodePageFor(QLocale::system().language(), CurrentLanguage());
}

// An empty page drops the fixed choice, so the system language decides again.
void SetInstrumentCodePage(std::optional<Language> page) { g_instrumentPage = page; }

QString InstrumentDecode(const QByteArray& bytes) { return AnsiDecode(bytes, InstrumentCodePage()); }
QByteArray InstrumentEncode(const QString& text) { return AnsiEncode(text, InstrumentCodePage()); }

QByteArray PeopleTextMark()
{
    return CurrentLanguage() == Language::Japanese ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
}

// Tries UTF-8 first, since code-page text with bytes above 0x7F is rarely valid UTF-8; one error
// sends the whole file to the current language's code page.
QString DecodeTextFile(const QByteArray& bytes)
{
    auto dec = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError() must be asked after this line.
    const QString s = dec(bytes);
    if (!dec.hasError())
        return s.startsWith(QChar(0xFEFF)) ? s.mid(1) : s;
    return AnsiDecode(bytes);
}
