// The delete command of the Data panel: the password, the confirmation, the
// delete, and the views afterwards.
#include "LogLibrary.h"

#include "Dialogs.h"
#include "Globals.h"
#include "LogDeletion.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SmallRoutines.h"
#include "frmPassword.h"

#include <QTreeView>

bool AskDeletionPassword(QWidget* parent)
{
    return frmPassword::AskPassword(parent);
}

namespace {

bool Confirmed(QWidget* parent, int text, int title, const QString& param = QString())
{
    const QString message = param.isNull() ? LoadResText(text) : LoadResText(text, param);
    return AppDialogs().MsgBox(parent, message, vbYesNo | vbQuestion | vbDefaultButton1, LoadResText(title)) == vbYes;
}

} // namespace

void LogLibrary::mnuDelete_Click()
{
    const QString key = mnuDelete->data().toString();
    // The logs the user saw under the node or item pressed, by the values
    // they were shown with; a key set without a press stands for the node
    // or list item that holds it now.
    std::optional<LogCondition> shown;
    if (!key.isEmpty() && key == m_pressedKey)
        shown = m_pressedLogs;
    else if (const std::optional<LogCondition> listed = ListedLogs(key))
        shown = listed;
    else
        shown = GetNodeCondition(key);
    // The grant is the dialog's answer; nothing keeps it for the next delete.
    if (!AskPassword(&Context.Window()))
        return;
    if (key.isEmpty())
        return;
    const QString letter = GetKeyKind(key);
    DeleteResult result;
    if (letter == QLatin1String("#")) {
        if (!Confirmed(&Context.Window(), 5317, 5318))
            return;
        {
            BusyScopeGuard busy(m_busy);
            result = DeleteAllLogs(DatabasePath, DataFolder);
        }
    } else if (IsGroupLetter(letter) || IsTypeFolderLetter(letter) || IsLeafLetter(letter)) {
        const bool one = IsLeafLetter(letter);
        QString text;
        if (one)
            text = m_list->Text(m_list->RowOf(key), 0);
        // An item that stands for several logs (a leak-check session) says
        // how many the delete removes.
        qsizetype logs = 1;
        if (one && shown)
            for (const ConditionTerm& t : *shown)
                if (t.column == LogColumn::SeqNo)
                    logs = t.values.size();
        bool yes = false;
        if (!one)
            yes = Confirmed(&Context.Window(), 5339, 5340);
        else if (logs > 1)
            yes = AppDialogs().MsgBox(&Context.Window(), LoadResText(22150, text, QString::number(logs)),
                      vbYesNo | vbQuestion | vbDefaultButton1, LoadResText(5328))
                == vbYes;
        else
            yes = Confirmed(&Context.Window(), 5327, 5328, text);
        if (!yes)
            return;
        if (shown && !shown->isEmpty()) {
            BusyScopeGuard busy(m_busy);
            result = DeleteLogs(DatabasePath, DataFolder, *shown);
        } else {
            result.ok = true; // nothing on screen names these logs (result.logs stays 0)
        }
    } else {
        return;
    }
    if (!result.ok) {
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5328) + QStringLiteral(": ") + result.error, vbOKOnly | vbCritical,
            LoadResText(5328));
        return;
    }
    if (result.logs == 0 && letter != QLatin1String("#")) {
        // gone since they were listed: said, and nothing deleted
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5353), vbOKOnly | vbExclamation, LoadResText(5328));
        return;
    }
    if (!result.keptFiles.isEmpty())
        ShowError(QStringLiteral("%1: %2").arg(LoadResText(5328), result.keptFiles.join(QStringLiteral(", "))));
    FinishDelete(key, letter);
}

void LogLibrary::FinishDelete(const QString& key, const QString& letter)
{
    if (IsLeafLetter(letter)) {
        // The list loses the item; the tree stays until its next rebuild.
        // No other item becomes the chosen one on the way.
        BusyScopeGuard quiet(m_quietCurrent);
        for (int row = m_list->RowOf(key); row >= 0; row = m_list->RowOf(key))
            m_list->RemoveRow(row);
        // no other item takes the highlight while the grid shows the folder
        lvwLog->clearSelection();
        lvwLog->setCurrentIndex(QModelIndex());
        lvwLog->viewport()->update();
        // Nothing names the deleted log any more.
        Selection = {};
        ShowGroupProperties();
        vfgLog->Refresh();
        return;
    }
    if (letter == QLatin1String("#")) {
        Context.LogTreeDirty = true;
        BuildLogTree();
        ShowLogList(QStringLiteral("0 #"));
        Selection = {};
        return;
    }
    // A group or type folder: rebuild, then reselect by the parent's position.
    int index = 0;
    if (const LogTreeNode node = NodeByKey(key); node && node->parent())
        index = m_tree->OrderOf(node->parent().index()) + 1;
    Context.LogTreeDirty = true;
    BuildLogTree();
    Selection = {};
    if (index < 1 || m_tree->NodeCount() < index) {
        ShowLogList(QStringLiteral("0 #"));
        return;
    }
    const LogTreeNode node(tvwLog, m_tree->AtOrder(index - 1));
    for (LogTreeNode p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tvwLog->setCurrentIndex(node.index());
    ShowLogList(node->data(0, Qt::UserRole).toString());
}
