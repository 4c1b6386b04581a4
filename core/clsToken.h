#pragma once
// Splits one line into tokens by three small tables of characters: delimiters,
// quote characters and comment characters. A caller fills the tables once and
// then assigns line after line with setSource.
//
// The token slots are not cleared between lines: a slot at or beyond the new
// TokenCount keeps what an earlier line (or a comment) left in it. Callers
// that need blank slots write them with setTokens.
#include <QString>
#include <array>
#include <cstdint>

class clsToken {
public:
    static constexpr int TableSize = 10;
    static constexpr int Slots = 51;     // 0..50
    static constexpr int Readable = 50;  // Tokens(i) serves 0..49

    // Append one entry to a table; a full table (10 entries) stays as it is.
    // An entry of more than one character never matches.
    void AddDelimiters(const QString& character);
    void AddStrings(const QString& character);
    void AddComments(const QString& character);
    void ClearDelimiters();
    void ClearStrings();
    void ClearComments();

    int16_t TokenCount() const { return m_TokenCount; }
    // Slot i for 0..49; empty text for any other i (slot 50 included).
    QString Tokens(int i) const;
    // Stores text in slot i (0..50); false (nothing stored) for any other i.
    bool setTokens(int i, const QString& text);

    // Stores the line and tokenizes it. False when the line needs more than
    // 51 slots: the tokens stored so far and TokenCount 51 stay.
    bool setSource(const QString& line);

private:
    struct Table {
        std::array<QString, TableSize> entries;
        int16_t count = 0;
    };
    static void add(Table& t, const QString& c);
    static void clear(Table& t);
    static bool contains(const Table& t, const QString& c);
    int classify(const QString& c) const;
    bool store(const QString& text, bool count);

    Table m_Delimiters;
    Table m_Strings;
    Table m_Comments;
    QString m_Source;
    int16_t m_TokenCount = 0;
    std::array<QString, Slots> m_Tokens;
};
