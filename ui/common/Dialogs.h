#pragma once
// Every message box and file, font, colour and printer dialog goes through this
// interface, so tests answer them and nothing blocks offscreen. The progress
// window of a link operation is made here too, so the instrument session,
// which is no widget, makes none.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QPrinter;
class QDialog;
class frmUpload;
class uclZdif;

// Button sets, icons and answers as the message boxes of the program use them.
enum MsgButtons { vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5 };
enum MsgIcon { vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64 };
enum MsgDefault { vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512 };
enum MsgResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// A message box style is buttons, icon and default button added together.
constexpr int operator|(MsgButtons b, MsgIcon i) { return int(b) | int(i); }
constexpr int operator+(MsgButtons b, MsgIcon i) { return int(b) + int(i); }

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // style = buttons + icon + default button; returns a MsgResult.
    virtual int MsgBox(QWidget* parent, const QString& text, int style, const QString& title) = 0;
    // Empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    // The Save dialog with a list of filters (Qt form, "Text (*.txt)"):
    // filterIndex (from 1) picks the filter shown first and returns the one
    // chosen. It asks nothing about an existing file; the caller does. Empty
    // when cancelled.
    virtual QString SaveFileNameFiltered(QWidget* parent, const QString& title, const QString& proposed,
        const QStringList& filters, int& filterIndex);
    virtual bool ChooseFont(QWidget* parent, QFont& font) = 0;
    virtual bool ChooseColor(QWidget* parent, QColor& color) = 0;
    virtual bool ChoosePrinter(QWidget* parent, QPrinter* printer) = 0;
    // Runs one of the program's own modal dialogs (the printer chooser);
    // returns its QDialog result.
    virtual int ExecModal(QDialog* dialog) = 0;
    // A new progress window (frmUpload) for the operation that has just
    // begun, its texts chosen from BusyState(); its Cancel tells link to stop
    // (link may be null). Not shown yet; the caller deletes it.
    virtual frmUpload* NewProgressWindow(uclZdif* link, QWidget* parent);
};

// The dialogs in use: the real Qt ones unless a test installed others.
Dialogs& AppDialogs();
// The width in pixels a message box takes at least so that the window
// manager can show its whole title.
int MessageBoxWidthForTitle(const QString& title);
// Installs d (not owned); nullptr restores the real dialogs.
void SetAppDialogs(Dialogs* d);

// A test double: answers from queues, records what was asked.
class ScriptedDialogs : public Dialogs {
public:
    struct Asked {
        QString text;
        int style;
        QString title;
    };
    QList<int> msgAnswers;        // popped in order; vbOK/vbYes-like default when empty
    int defaultAnswer = vbOK;
    QStringList fileAnswers;      // popped in order; "" when empty
    QList<QFont> fontAnswers;
    QList<QColor> colorAnswers;
    std::function<bool(QPrinter*)> printerAnswer;
    // Plays the user on a modal dialog (clicks, choices) and returns the
    // result; unset, the dialog is closed with its close box.
    std::function<int(QDialog*)> modalAnswer;
    QList<Asked> asked;
    // The parent each dialog was given, in the order of asked.
    QList<QWidget*> parents;
    // SaveFileNameFiltered: the chosen filter indexes, popped in order (the
    // one offered when empty); what it was offered last (the filters also
    // of a plain file dialog).
    QList<int> filterIndexAnswers;
    QString savedProposal;
    QStringList savedFilters;

    int MsgBox(QWidget*, const QString& text, int style, const QString& title) override;
    QString OpenFileName(QWidget*, const QString& title, const QString&, const QString&) override;
    QString SaveFileName(QWidget*, const QString& title, const QString&, const QString&) override;
    QString SaveFileNameFiltered(QWidget*, const QString& title, const QString& proposed, const QStringList& filters,
        int& filterIndex) override;
    bool ChooseFont(QWidget*, QFont& font) override;
    bool ChooseColor(QWidget*, QColor& color) override;
    bool ChoosePrinter(QWidget*, QPrinter* printer) override;
    int ExecModal(QDialog* dialog) override;
};
