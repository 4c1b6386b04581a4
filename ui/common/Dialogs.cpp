/*
 * Shows the program's message, file, font, colour, print and modal dialogs through one replaceable
 * object. AppDialogs hands out the object given to SetAppDialogs, or the Qt one while none is set.
 * The Qt one runs real modal dialogs and translates their results; the scripted one takes its
 * answers from queues and callbacks filled beforehand and notes most requests in asked and
 * parents.
 */
#include "Dialogs.h"

#include "frmUpload.h"

#include <QColorDialog>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpacerItem>

// A message box sizes itself by its text; a short text under a long title
// would have the title cut in the title bar.
static void KeepTitleWhole(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = MessageBoxWidthForTitle(title);
    // QMessageBox fixes its own size from its layout, so the width is forced from inside: an empty
    // item of no height across all columns of a new last row.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

namespace {

class QtDialogs : public Dialogs {
public:
    // style packs three choices: the low four bits pick the buttons, the next four the icon, the
    // next four the default button. 0x124, for example, is Yes and No with the question icon and
    // the second button, No, as default.
    int MsgBox(QWidget* parent, const QString& text, int style, const QString& title) override
    {
        QMessageBox box(parent);
        // Texts carry outside names (computer, user, instrument IDs): never
        // let one of them be read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setWindowTitle(title);
        switch (style & 0xF0) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // The order matters: the default button is picked by its index here, and the last entry is
        // the answer when no button matches.
        QList<QPair<QMessageBox::StandardButton, int>> buttons;
        switch (style & 0x0F) {
        case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: buttons = {{QMessageBox::Ok, vbOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const auto& b : buttons)
            set |= b.first;
        box.setStandardButtons(set);
        // Gives an index from 0: 0x200 picks the third button. An index past the list leaves the
        // default to Qt.
        const int def = (style & 0xF00) / 256;
        if (def < buttons.size())
            box.setDefaultButton(buttons[def].first);
        KeepTitleWhole(box, title); // after the last change that lays the box out afresh
        const int r = box.exec();
        for (const auto& b : buttons)
            if (b.first == r)
                return b.second;
        // Reached when the box ended without one of its buttons. The last entry is the one that
        // declines or goes on (Cancel, No or Ignore); a box with OK alone counts as confirmed.
        return buttons.size() > 1 ? buttons.last().second : vbOK;
    }
    QString OpenFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }
    QString SaveFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) override
    {
        // The caller asks about the name it writes, which may be the typed
        // one with its extension added.
        return QFileDialog::getSaveFileName(
            parent, title, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    }
    QString SaveFileNameFiltered(QWidget* parent, const QString& title, const QString& proposed,
        const QStringList& filters, int& filterIndex) override
    {
        // filterIndex counts from 1, so 2 preselects filters[1]. Outside the list nothing is
        // preselected.
        QString selected = filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1] : QString();
        const QString name = QFileDialog::getSaveFileName(
            parent, title, proposed, filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontConfirmOverwrite);
        // The dialog writes the user's filter back into selected. The index is updated even when
        // the name comes back empty, so a caller must tell a cancel by the name; an unknown filter
        // leaves the index as it was.
        const qsizetype at = filters.indexOf(selected);
        if (at >= 0)
            filterIndex = static_cast<int>(at) + 1;
        return name;
    }
    bool ChooseFont(QWidget* parent, QFont& font) override
    {
        // On cancel getFont still returns a font, so only ok tells whether the user chose one.
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = f;
        return ok;
    }
    bool ChooseColor(QWidget* parent, QColor& color) override
    {
        // A cancelled dialog returns an invalid colour; the caller's colour then stays as it was.
        const QColor c = QColorDialog::getColor(color, parent);
        if (!c.isValid())
            return false;
        color = c;
        return true;
    }
    bool ChoosePrinter(QWidget* parent, QPrinter* printer) override
    {
        // The dialog works on the caller's printer directly, so accepted settings are already in
        // it on return.
        QPrintDialog dlg(printer, parent);
        return dlg.exec() == QDialog::Accepted;
    }
    int ExecModal(QDialog* dialog) override { return dialog->exec(); }
};

QtDialogs g_qt;
Dialogs* g_current = nullptr;

} // namespace

// Fallback for an implementation that cannot report a filter: the filters are joined into one
// string and filterIndex keeps the caller's value.
QString Dialogs::SaveFileNameFiltered(
    QWidget* parent, const QString& title, const QString& proposed, const QStringList& filters, int& filterIndex)
{
    Q_UNUSED(filterIndex);
    return SaveFileName(parent, title, proposed, filters.join(QStringLiteral(";;")));
}

frmUpload* Dialogs::NewProgressWindow(uclZdif* link, QWidget* parent) { return new frmUpload(link, parent); }

Dialogs& AppDialogs() { return g_current ? *g_current : g_qt; }
// The object is not owned: it must live until another is set, and null brings the Qt dialogs back.
void SetAppDialogs(Dialogs* d) { g_current = d; }

int ScriptedDialogs::MsgBox(QWidget* parent, const QString& text, int style, const QString& title)
{
    parents.append(parent);
    asked.append({text, style, title});
    // Answers are used up in order; after the last one each further box gets defaultAnswer.
    return msgAnswers.isEmpty() ? defaultAnswer : msgAnswers.takeFirst();
}
QString ScriptedDialogs::OpenFileName(QWidget* parent, const QString& title, const QString&, const QString& filter)
{
    parents.append(parent);
    // Negative numbers stand where a message box has its style: -1 for opening a file, -2 for
    // saving, -3 for a modal dialog.
    asked.append({title, -1, title});
    savedFilters = filter.split(QStringLiteral(";;"));
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}
QString ScriptedDialogs::SaveFileName(QWidget* parent, const QString& title, const QString&, const QString& filter)
{
    parents.append(parent);
    asked.append({title, -2, title});
    savedFilters = filter.split(QStringLiteral(";;"));
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}
QString ScriptedDialogs::SaveFileNameFiltered(
    QWidget* parent, const QString& title, const QString& proposed, const QStringList& filters, int& filterIndex)
{
    parents.append(parent);
    asked.append({title, -2, title});
    savedProposal = proposed;
    savedFilters = filters;
    // Returns before a filter answer is taken, so an unanswered request, which reads as a cancel,
    // uses up neither queue and leaves filterIndex alone.
    if (fileAnswers.isEmpty())
        return QString();
    if (!filterIndexAnswers.isEmpty())
        filterIndex = filterIndexAnswers.takeFirst();
    return fileAnswers.takeFirst();
}
bool ScriptedDialogs::ChooseFont(QWidget*, QFont& font)
{
    // An empty queue acts as a cancel and leaves the caller's font unchanged.
    if (fontAnswers.isEmpty())
        return false;
    font = fontAnswers.takeFirst();
    return true;
}
bool ScriptedDialogs::ChooseColor(QWidget*, QColor& color)
{
    if (colorAnswers.isEmpty())
        return false;
    color = colorAnswers.takeFirst();
    return true;
}
bool ScriptedDialogs::ChoosePrinter(QWidget*, QPrinter* printer)
{
    return printerAnswer ? printerAnswer(printer) : false;
}
int ScriptedDialogs::ExecModal(QDialog* dialog)
{
    // Recorded before modalAnswer runs, so dialogs it asks for in turn are listed after this one.
    parents.append(dialog->parentWidget());
    asked.append({dialog->windowTitle(), -3, dialog->windowTitle()});
    if (modalAnswer)
        return modalAnswer(dialog);
    // Without a callback the dialog is turned down and never shown.
    dialog->reject();
    return dialog->result();
}

int MessageBoxWidthForTitle(const QString& title)
{
    // the title bar's font is bold at most a little larger than the text's;
    // its icon and its three buttons take about five bar heights
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    const QFontMetrics fm(font);
    // A title 200 pixels wide in a font 20 high gives 200 + 5 * 28 = 340.
    return fm.horizontalAdvance(title) + 5 * (fm.height() + 8);
}
