#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <string>

// The folder of the source tree's test data.
QString TestSourceDir();

// A text as a test's messages print it.
std::string S(const QString& s);
// The text filled with blanks to n characters, as a fixed-width field holds it.
QString Pad(const QString& s, int n);

// The seeds a test draws its random cases from: the fixed ones, so every run
// (CI's too) draws the same cases. ZD_TEST_SEEDS gives others: numbers
// ("7,19"), or "fresh" for one drawn now (the test names it on failure).
QList<quint32> TestSeeds(const QList<quint32>& fixed);

// Reads a whole file; empty when missing.
QByteArray ReadAll(const QString& path);
// Writes bytes as the whole file; false when not all of them landed.
bool WriteAll(const QString& path, const QByteArray& bytes);

// Ends the test program with a message when the scope is not left within
// seconds: a call that would wait for ever (a pipe opened for reading) fails
// the test instead of hanging it.
class HangGuard {
public:
    HangGuard(int seconds, QString what);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    struct State;
    State* m_state;
};

// How a file is changed under a reader that holds it open.
enum class FileChange {
    Cut,       // cut to half its length, in place
    Extended,  // records added at its end, in place
    Rewritten, // other bytes of the same length, in place
    Replaced,  // another file of the same length renamed over its name
    // what holds the same bytes: only the file's times (and links) move
    Touched,      // its modification time set a second on
    ModeChanged,  // its permissions changed
    Linked,       // a second name made for it (a hard link beside it)
    RewrittenAlike, // its own bytes written again over themselves, in place
};
// Changes the file at path as how says; false when it could not. The file's
// change time has moved afterwards (a clock tick is let pass first).
bool ChangeFile(const QString& path, FileChange how);
