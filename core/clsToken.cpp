/*
 * Cuts a line into token slots in one pass from left to right. setSource asks classify for the
 * class of one character after another, gathers text in a pending string and hands a finished
 * token to store, which puts it in the slot m_TokenCount points at. The tables have to be filled
 * before setSource runs; they and the slots carry over from line to line, while the count starts
 * again at 0.
 */
#include "clsToken.h"

namespace {
enum CharClass { Plain = 0, Delimiter = 1, Quote = 2, Comment = 3 };
}

void clsToken::add(Table& t, const QString& c)
{
    if (t.count >= TableSize)
        return;
    t.entries[t.count] = c;
    ++t.count;
}

void clsToken::clear(Table& t)
{
    for (QString& e : t.entries)
        e.clear();
    t.count = 0;
}

bool clsToken::contains(const Table& t, const QString& c)
{
    for (int i = 0; i < t.count; ++i) {
        if (t.entries[i] == c)
            return true;
    }
    return false;
}

void clsToken::AddDelimiters(const QString& character)
{
    add(m_Delimiters, character);
}

void clsToken::AddStrings(const QString& character)
{
    add(m_Strings, character);
}

void clsToken::AddComments(const QString& character)
{
    add(m_Comments, character);
}

void clsToken::ClearDelimiters()
{
    clear(m_Delimiters);
}

void clsToken::ClearStrings()
{
    clear(m_Strings);
}

void clsToken::ClearComments()
{
    clear(m_Comments);
}

QString clsToken::Tokens(int i) const
{
    if (i < 0 || i >= Readable)
        return QString();
    return m_Tokens[i];
}

bool clsToken::setTokens(int i, const QString& text)
{
    if (i < 0 || i >= Slots)
        return false;
    m_Tokens[i] = text;
    return true;
}

int clsToken::classify(const QString& c) const
{
    // A table may hold an empty entry, which would equal an empty text; that text counts as plain.
    if (c.isEmpty())
        return Plain;
    // The later table wins: comment over quote over delimiter.
    if (contains(m_Comments, c))
        return Comment;
    if (contains(m_Strings, c))
        return Quote;
    if (contains(m_Delimiters, c))
        return Delimiter;
    return Plain;
}

bool clsToken::store(const QString& text, bool count)
{
    if (m_TokenCount >= Slots)
        return false;
    // Without count the index stays put, so a later store would write over this text.
    m_Tokens[m_TokenCount] = text;
    if (count)
        ++m_TokenCount;
    return true;
}

bool clsToken::setSource(const QString& line)
{
    m_Source = line;
    m_TokenCount = 0;
    QString pending;
    bool inQuotes = false;

    for (int i = 0; i < line.size(); ++i) {
        const QString c = line.mid(i, 1);
        switch (classify(c)) {
        case Delimiter:
            if (inQuotes) {
                pending += c;
            } else {
                // Empty pending text is no token here: with a comma as delimiter, a,,b gives a and
                // b and a count of 2. The same test keeps a delimiter right behind a closing quote
                // from adding an empty token.
                if (!pending.isEmpty() && !store(pending, true))
                    return false;
                pending.clear();
            }
            break;
        case Quote:
            if (inQuotes) {
                // Any quote character closes; an empty pair is a token.
                if (!store(pending, true))
                    return false;
                pending.clear();
                inQuotes = false;
            } else {
                pending.clear();
                inQuotes = true;
            }
            break;
        case Comment:
            if (inQuotes) {
                pending += c;
            } else {
                // The remark lands in the next slot without being counted.
                return store(line.mid(i + 1), false);
            }
            break;
        default:
            pending += c;
            break;
        }
    }
    // A quote still open at the line's end gives its text too, unless it is empty.
    if (!pending.isEmpty() && !store(pending, true))
        return false;
    return true;
}
