#include "Language.h"
#include "ResText.h"
#include "TestUtil.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Restores the language after a test that switches it.
struct SavedLanguageGuard {
    Language saved = CurrentLanguage();
    ~SavedLanguageGuard() { SetCurrentLanguage(saved); }
};

QStringList paramsOf(const QString& text)
{
    QStringList found;
    static const QRegularExpression re(QStringLiteral("~[0-9]"));
    for (const auto& m : re.globalMatch(text))
        found << m.captured();
    found.removeDuplicates();
    found.sort();
    return found;
}

} // namespace

TEST(ResText, SubstitutionRules)
{
    struct Case {
        const char* text;
        QStringList params;
        const char* expected;
    } cases[] = {
        { "no tilde here", { "x" }, "no tilde here" },
        { "Remaining ~1 Day", { "3" }, "Remaining 3 Day" },
        { "for ~2 on ~1.", { "PC", "user" }, "for user on PC." },
        { "a~2b", { "one" }, "ab" }, // missing parameter removed
        { "a~0b~1", { "one", "two" }, "abone" }, // ~0 is never a parameter
        { "x~9y", {}, "xy" },
        { "line~cnext", {}, "line\r\nnext" },
        { "line~Cnext", {}, "line\r\nnext" },
        { "a~tb~Tc", {}, "a\tb\tc" },
        { "a~~b", {}, "ab" }, // "~~" vanishes
        { "a~xb~Zc~ d", {}, "abcd" }, // any other pair vanishes
        { "~~1", { "P" }, "1" }, // left to right: "~~" first
        { "~1~2~3~4", { "a", "b", "c", "d" }, "abcd" },
        { "~1", { "~2 and ~c" }, "~2 and ~c" }, // parameter text is not rescanned
        { "", {}, "" },
    };
    for (const auto& c : cases) {
        const auto got = SubstituteResText(QString::fromUtf8(c.text), c.params);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, QString::fromUtf8(c.expected)) << c.text;
    }
    // A lone "~" at the end is malformed: reported, not guessed.
    EXPECT_FALSE(SubstituteResText(QStringLiteral("end~"), {}).has_value());
    EXPECT_FALSE(SubstituteResText(QStringLiteral("~"), {}).has_value());
    EXPECT_TRUE(SubstituteResText(QStringLiteral("~~"), {}).has_value());
}

TEST(ResText, LoadsByIdWithParameters)
{
    SavedLanguageGuard guard;
    SetCurrentLanguage(Language::English);
    EXPECT_EQ(LoadResText(101), "EN");
    EXPECT_EQ(LoadResText(5638, 3), "Remaining 3 Day");
    EXPECT_EQ(
        LoadResText(300, QStringList { "HOST1", "alice" }).section(QStringLiteral("\r\n"), 0, 0),
        "A database is being used by alice on HOST1.");
    EXPECT_EQ(LoadResText(5343), "ZD-4400 Data clear\r\nReady?");
    EXPECT_EQ(LoadResText(5537, "2013/10/05", 1.5),
        "---Instrument Upload Finished---. Date = 2013/10/05[Time = 1.5]\r\n");
    EXPECT_EQ(LoadResText(5612), "Interval Time (sec)");
    // Numbers in their shortest form, a Single by its own digits.
    EXPECT_EQ(ResTextArg(0.1f), "0.1");
    EXPECT_EQ(ResTextArg(-12), "-12");
    EXPECT_EQ(ResTextArg(QVariant(2.5)), "2.5");

    // An unknown id is reported by the checked form and gives an empty text otherwise.
    EXPECT_FALSE(TryLoadResText(4).has_value());
    EXPECT_EQ(LoadResText(4), QString());

    SetCurrentLanguage(Language::Japanese);
    EXPECT_EQ(LoadResText(101), "JP");
    EXPECT_TRUE(LoadResText(5638, 7).contains(u'7'));
}

TEST(ResText, LanguageFollowsEnvironment)
{
    const QByteArray saved = qgetenv("ZD4400_LANG");
    qputenv("ZD4400_LANG", "JP");
    EXPECT_EQ(LanguageFromEnvironment(), Language::Japanese);
    qputenv("ZD4400_LANG", "EN");
    EXPECT_EQ(LanguageFromEnvironment(), Language::English);
    if (saved.isNull())
        qunsetenv("ZD4400_LANG");
    else
        qputenv("ZD4400_LANG", saved);
}

// Every id the program loads is in both tables, English as the program quotes it,
// and the Japanese text carries the same parameters as the English one.
TEST(ResText, TablesHoldEveryQuotedId)
{
    const QString list = QString::fromUtf8(ReadAll(TestSourceDir() + "/data/texts_quoted_ids.txt"));
    ASSERT_FALSE(list.isEmpty());
    int count = 0;
    for (const QString& line : list.split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const int id = (tab < 0 ? line : line.left(tab)).toInt(&ok);
        ASSERT_TRUE(ok) << qPrintable(line);
        ++count;
        const auto en = RawResText(id, Language::English);
        const auto jp = RawResText(id, Language::Japanese);
        ASSERT_TRUE(en.has_value()) << "English table lacks " << id;
        ASSERT_TRUE(jp.has_value()) << "Japanese table lacks " << id;
        if (tab >= 0)
            EXPECT_EQ(*en, line.mid(tab + 1)) << id;
    }
    EXPECT_GT(count, 0);

    const QList<int> enIds = ResTextIds(Language::English);
    EXPECT_EQ(enIds, ResTextIds(Language::Japanese));
    for (int id : enIds) {
        const QString en = *RawResText(id, Language::English);
        const QString jp = *RawResText(id, Language::Japanese);
        EXPECT_EQ(paramsOf(en), paramsOf(jp)) << id;
        // Grid headers and file filters are split at "|": the same number of fields.
        EXPECT_EQ(en.count(u'|'), jp.count(u'|')) << id;
        // The information box leaves an empty line after a text that ends in a break.
        EXPECT_EQ(en.endsWith(QStringLiteral("~c")), jp.endsWith(QStringLiteral("~c"))) << id;
        EXPECT_TRUE(SubstituteResText(en, {}).has_value()) << id;
        EXPECT_TRUE(SubstituteResText(jp, {}).has_value()) << id;
    }
    EXPECT_EQ(*RawResText(101, Language::English), "EN");
    EXPECT_EQ(*RawResText(101, Language::Japanese), "JP");
}

// The rows of a log's summary and of its printed report are told apart by
// their labels alone, in either language (the note row beside the warning).
TEST(ResText, SummaryRowLabelsDiffer)
{
    const QList<int> labels {5604, 5606, 5607, 5608, 5609, 5610, 5611, 5612, 5613, 5614, 5616, 5642, 5643, 5663, 5695,
                             5750};
    for (Language lang : {Language::English, Language::Japanese}) {
        QHash<QString, int> seen;
        for (int id : labels) {
            const QString text = RawResText(id, lang).value_or(QString());
            EXPECT_FALSE(seen.contains(text)) << id << " and " << seen.value(text) << ": " << text.toStdString();
            seen.insert(text, id);
        }
    }
}

// The Japanese texts name a thing with the word the program uses for it
// everywhere: 機器 for the instrument, 消去 for a clear, 一部のみ for a
// partial log, メモリー for its memory.
// The English table spells a word one way: British "cancelled", never beside "canceled".
TEST(ResText, EnglishTextsSpellAWordOneWay)
{
    int uses = 0;
    for (int id : ResTextIds(Language::English)) {
        const QString en = *RawResText(id, Language::English);
        uses += en.contains(QStringLiteral("cancelled"), Qt::CaseInsensitive);
        EXPECT_FALSE(en.contains(QStringLiteral("canceled"), Qt::CaseInsensitive)) << id << ": " << en.toStdString();
    }
    EXPECT_GT(uses, 0);
}

TEST(ResText, JapaneseTextsUseTheProgramsWords)
{
    const struct {
        const char* avoided;
        const char* used;
    } words[] = { { "計器", "機器" }, { "測定器", "機器" }, { "クリア", "消去" },
        { "部分的なログ", "一部のみ" }, { "メモリ(?!ー)", "メモリー" } }; // avoided: a pattern
    for (const auto& w : words) {
        int uses = 0;
        const QRegularExpression avoided(QString::fromUtf8(w.avoided));
        for (int id : ResTextIds(Language::Japanese)) {
            const QString jp = *RawResText(id, Language::Japanese);
            uses += jp.contains(QString::fromUtf8(w.used));
            EXPECT_FALSE(jp.contains(avoided))
                << id << " says " << w.avoided << " where the program says " << w.used;
        }
        EXPECT_GT(uses, 0) << w.used;
    }
}
