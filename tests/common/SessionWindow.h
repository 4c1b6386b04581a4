#pragma once
// The main window offscreen in a fresh start folder with its database, for the
// tests of the Download panel; optionally against the instrument emulator over
// a pseudo-terminal (ZD4400_PORT).
#include "Dialogs.h"
#include "TestDatabase.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

class frmMain;
class Zd4400Emulator;

// One line of the information box with its colour.
struct InfoLine {
    QString text;
    QColor colour;
    bool operator==(const InfoLine& o) const { return text == o.text && colour == o.colour; }
    friend void PrintTo(const InfoLine& l, std::ostream* os)
    {
        *os << '"' << l.text.toStdString() << "\" " << l.colour.name().toStdString();
    }
};

// The colours the information box writes its lines in.
inline const QColor Red(255, 0, 0);
inline const QColor Green(0, 192, 0);
inline const QColor Blue(0, 0, 255);

class SessionWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads and shows the window. With an emulator, ZD4400_PORT names its
    // port and the window waits until the instrument has connected.
    void StartWindow(Zd4400Emulator* emu = nullptr, bool waitConnect = true);

    // The lines of the information box (its last, empty, paragraph left out).
    QList<InfoLine> InfoLines() const;
    QStringList InfoTexts() const;
    // Lines of the serial log; count of lines containing text.
    int SerialLogCount(const QString& text) const;
    int Rows(const QString& sql) const { return db.Rows(sql).value(0).value(0).toInt(); }

    TestDatabase db;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMain> w;

private:
    QString m_oldCurrent;
};

// The line text of a string-table id without its trailing line break.
QString Line(int id);
// The same with its parameter ~1.
QString Line(int id, const QString& first);
// The same with its parameters ~1, ~2, ...
QString Line(int id, const QStringList& params);
// The last line of an automatic run that kept the instrument uncleared:
// its serial number and why, the text of id why (with its parameter).
QString KeptLine(const QString& serial, int why, const QString& whyParam = QString());

// The questions answered as ScriptedDialogs does, with what the user (or the
// cable) does while a question is open.
class QuestionDialogs : public ScriptedDialogs {
public:
    std::function<void(const QString& text)> whileOpen;
    int MsgBox(QWidget* parent, const QString& text, int style, const QString& title) override
    {
        if (whileOpen)
            whileOpen(text);
        return ScriptedDialogs::MsgBox(parent, text, style, title);
    }
};
