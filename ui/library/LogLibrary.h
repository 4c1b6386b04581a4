#pragma once
// The Data panel (fraMenu(2)): the log tree, the log list and the log
// property grid, their mouse and command handlers, and the deletion of
// stored logs.
#include "Database.h"
#include "LibraryKeys.h"
#include "LogListModel.h"
#include "LogSelection.h"
#include "ShellPanel.h"
#include "LogTreeModel.h"

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class FlexGrid;
class QAction;
class QCheckBox;
class QTreeView;
class QLabel;
class QSqlDatabase;
class QWidget;

// A scope in which library input is ignored (a rebuild, a listing, a delete).
class BusyScopeGuard {
public:
    explicit BusyScopeGuard(bool& flag) : m_flag(flag), m_outer(flag) { m_flag = true; }
    ~BusyScopeGuard() { m_flag = m_outer; }
    BusyScopeGuard(const BusyScopeGuard&) = delete;
    BusyScopeGuard& operator=(const BusyScopeGuard&) = delete;

private:
    bool& m_flag;
    bool m_outer;
};

class LogLibrary : public ShellPanel {
    Q_OBJECT
public:
    LogLibrary(PanelContext& context, QWidget* window);
    ~LogLibrary() override;

    // ---- controls ----
    QTreeView* tvwLog = nullptr;
    ShellFrame* fraLog = nullptr;
    ShellFrame* fraLogCenter = nullptr;
    std::array<QCheckBox*, 3> chkLog{};
    QTreeView* lvwLog = nullptr; // report view, over the library's list model
    FlexGrid* vfgLog = nullptr;
    WrapButton* cmdDetail = nullptr;
    WrapButton* cmdLogInst = nullptr;
    QCheckBox* chkRawData = nullptr;
    QAction* mnuDelete = nullptr;

    // ---- the shell ----
    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void InitDefaults() override;
    // The grouping box i (0 serial number, 1 station, 2 user) for the
    // settings file.
    bool LogGrouping(int i) const;
    void SetLogGrouping(int i, bool on);
    // The list takes the focus when the panel comes to the front.
    void Fill() override;
    // The log list takes the keyboard.
    void Shown() override;

    // ---- the tree ----
    // Rebuilds the tree when LogTreeDirty is set, else only repaints it.
    void BuildLogTree();
    // Repaints the tree, the list and the property grid at once.
    void RefreshLogViews();
    // Logs were stored: the tree is old; in view, it is built again at once
    // and the node listed is listed again, with the item chosen kept.
    void LogsStored();
    // The key of the node the list shows; empty before the first listing.
    QString ListedKey() const { return m_listedKey; }
    // The Log_Head condition of the tree node with this key; nullopt when no
    // node has the key. The root's condition is empty (every log).
    std::optional<LogCondition> GetNodeCondition(const QString& key) const;
    // The grouping boxes changed: regroup, select and list a node.
    void chkLog_Click(int index);
    LogTreeNode NodeByKey(const QString& key) const;

    // ---- the list ----
    void ShowLogList(const QString& key);

    // ---- the property grid ----
    void ShowLogProperties(const QString& key);
    // The gas-1 value at the alarm moment of the alarm trend seqNo: record
    // 361 of its trend data file; -101 when the file is shorter or missing.
    void ReadAlarmMomentValue(int seqNo);
    float AlarmMomentValue = 0;

    // ---- handlers ----
    void tvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos);
    void tvwLog_NodeClick(const LogTreeNode& node);
    void lvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos);
    // A click on the list item in view row row.
    void lvwLog_ItemClick(int row);
    void lvwLog_DblClick();
    void lvwLog_ColumnClick(int column);
    void cmdDetail_Click();
    // The delete popup's entry: deletes what the key in mnuDelete's data names.
    void mnuDelete_Click();

    QString LastClickedKey;
    // The log chosen from the list, which Detail hands to the Log Browse
    // panel; none after a listing or a deletion.
    LogSelection Selection;
    // Shows the popup menu at a global position (replaceable by tests).
    std::function<void(const QPoint&)> ShowDeletePopup;
    // Asks for the deletion password (replaceable by tests).
    std::function<bool(QWidget*)> AskPassword;

    // ---- state for callers and tests ----
    bool Busy() const { return m_busy; }
    // The last failure shown in red on the panel; empty when the last action went well.
    QString LastError() const { return m_lastError; }
    bool ListSorted() const { return m_listSorted; }
    bool ListDescending() const { return m_listDescending; }
    // Keys of the list items in view order.
    QStringList ListKeys() const;
    // The logs a list item stands for, by the stored values it was listed
    // with (nullopt for a key the list does not hold).
    std::optional<LogCondition> ListedLogs(const QString& key) const;
    // The list as shown, by view row.
    int ListCount() const;
    int ListColumns() const;
    QString ListText(int row, int column) const;
    QString ListHeading(int column) const;
    QIcon ListIcon(int row) const;
    bool ListRowSelected(int row) const;
    // Keys of the tree nodes in the order they were added.
    QStringList TreeKeys() const;
    const QHash<QString, QIcon>& imgSmallIcon() const { return m_images; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel's controls as the form design has them.
    void BuildControls();
    static std::optional<LogCondition> NodeCondition(LogTreeNode node);
    // Appends the term of the node's values (none for a node that tests
    // nothing); false at the root.
    static bool AddNodeTerm(const LogTreeNode& node, LogCondition& c);
    // The column a node of this letter tests; none for the root and for a
    // node that tests nothing.
    static std::optional<LogColumn> NodeColumn(const QString& letter);
    void ShowGroupList(const QString& key);
    void ShowLogItems(const QString& key, const QString& letter);
    void ShowFolderRows();
    void RecordLogItem(const QString& key);
    // Whether the selected log is still the one its list item showed: False
    // (told as "Data not found") when another copy deleted it, whatever took
    // its SeqNo since.
    bool SelectedLogStillShown();
    // The log a list item showed is stored as shown; "Data not found" when
    // not. True for an item that names no one log.
    bool ListedLogStillStored(const QString& key);
    // No log chosen: the grid's headings only, no row highlighted.
    void ClearLogProperties();
    void ShowError(const QString& text);
    // Why no log can be read (a database refused at start, none in use, the
    // engine's error), never told as "Data not found": the logs are not gone.
    static QString LogsUnreadText(const QString& why);
    void ClearError();
    void SelectListItem(int row);
    void SetColumns(const QStringList& headings, const QList<double>& widths, std::vector<LogListModel::Row> rows,
        LogListModel::Column4 column4, QChar leaf, int logType, QHash<QString, LogCondition> conditions,
        bool sorted = false);
    void FinishDelete(const QString& key, const QString& letter);
    // Builds a marked tree again and lists the node listed before, keeping
    // the chosen item where it is still listed.
    void RebuildKeepingList();
    // property displays
    void ShowEventLikeProperties(QSqlDatabase& db, const QString& value, QChar letter);
    void ShowTrendProperties(QSqlDatabase& db, const QString& value, QChar letter);
    void ShowSampleProperties(QSqlDatabase& db, const QString& value, QChar letter);
    void ShowGroupProperties();

    LogTreeModel* m_tree = nullptr;
    QHash<QString, QIcon> m_images;
    LogListModel* m_list = nullptr;
    // The open connection of the listing under way, if any.
    QSqlDatabase* m_listingDb = nullptr;
    // The node or item last pressed for the delete popup, and its logs then.
    QString m_pressedKey;
    std::optional<LogCondition> m_pressedLogs;
    // The list item whose log Selection names.
    QString m_selectedKey;
    // The node the list shows.
    QString m_listedKey;
    // The tree is built anew at each change of the boxes or the logs:
    // one connection serves its reads.
    DbKeptConnection m_treeDb;
    QLabel* m_error = nullptr;
    QString m_lastError;
    bool m_busy = false;
    // The list's current item moved by the program, not by the user: its
    // caller shows what it means to.
    bool m_quietCurrent = false;
    // The press under way made its item current, which showed it.
    bool m_pressShown = false;
    bool m_listSorted = false;
    bool m_listDescending = false;
};

// The deletion password: the password dialog, until a granted entry.
bool AskDeletionPassword(QWidget* parent);
