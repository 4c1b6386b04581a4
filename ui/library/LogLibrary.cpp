#include "LogLibrary.h"

#include "Database.h"
#include "DbStatement.h"
#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogDeletion.h"
#include "LogListModel.h"
#include "PowerOnPeriod.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "Twips.h"
#include "clsInterval.h"
#include "PanelContext.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QTreeView>

#include <utility>

namespace {

constexpr int KeyRole = LogTreeModel::KeyRole;
constexpr int LetterRole = LogTreeModel::LetterRole;
constexpr int ValuesRole = LogTreeModel::ValuesRole;

// A small drawn image of the list and the tree.
QIcon DrawnIcon(const QColor& fill, const QString& mark, bool folder, bool open = false)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(160));
    p.setBrush(fill);
    if (folder) {
        p.drawRect(QRectF(1.5, 3.5, 6, 2));
        p.drawRect(QRectF(1.5, 5.5, 13, 8));
        if (open) {
            p.setBrush(fill.lighter(130));
            p.drawPolygon(QPolygonF({ QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5) }));
        }
    } else {
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, mark);
    }
    return QIcon(pm);
}

QHash<QString, QIcon> MakeImages()
{
    QHash<QString, QIcon> m;
    const QColor folder(230, 190, 80);
    QIcon closed = DrawnIcon(folder, QString(), true);
    QIcon open = DrawnIcon(folder, QString(), true, true);
    m.insert(QStringLiteral("CloseFolder"), closed);
    m.insert(QStringLiteral("OpenFolder"), open);
    m.insert(QStringLiteral("ZD4400"), DrawnIcon(QColor(40, 90, 160), QStringLiteral("Z"), false));
    const struct {
        const char* key;
        QColor colour;
        const char* mark;
    } logs[] = {
        { "Interval0", QColor(30, 130, 60), "I" }, { "Interval1", QColor(30, 110, 150), "I" },
        { "Interval2", QColor(120, 60, 150), "I" }, { "Alarm0", QColor(200, 40, 40), "A" },
        { "Barhole", QColor(110, 80, 40), "B" }, { "BumpTest", QColor(200, 120, 0), "b" },
        { "History", QColor(60, 60, 160), "C" }, { "AEvent", QColor(220, 60, 60), "E" },
        { "TEvent", QColor(150, 100, 0), "T" }, { "PEvent", QColor(90, 90, 90), "P" },
        { "Change", QColor(0, 130, 130), "S" }, { "SnapShot", QColor(0, 100, 200), "s" },
        { "Leak", QColor(0, 150, 110), "L" },
    };
    for (const auto& l : logs)
        m.insert(QString::fromLatin1(l.key), DrawnIcon(l.colour, QString::fromLatin1(l.mark), false));
    return m;
}

QString Letter(const QString& key)
{
    return GetKeyKind(key);
}

QString DateText(const QVariant& v)
{
    double d = 0;
    if (v.isNull() || !DbDateFromText(v.toString(), d))
        return QString();
    return ShownDate(d);
}

QString CellText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

LogLibrary::LogLibrary(PanelContext& context, QWidget* window)
    : ShellPanel(context, window, 2)
    , m_images(MakeImages())
{
    BuildControls();
    ShowDeletePopup = [this](const QPoint& global) {
        auto* menu = new QMenu(&Context.Window());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(mnuDelete);
        menu->popup(global);
    };
    AskPassword = AskDeletionPassword;
    QTreeView* tree = tvwLog;
    QTreeView* list = lvwLog;
    m_tree = new LogTreeModel(this);
    {
        QIcon folder;
        folder.addPixmap(m_images.value(QStringLiteral("CloseFolder")).pixmap(16), QIcon::Normal);
        folder.addPixmap(m_images.value(QStringLiteral("OpenFolder")).pixmap(16), QIcon::Selected);
        m_tree->setIcons(m_images.value(QStringLiteral("ZD4400")), folder);
    }
    tree->setModel(m_tree);
    // every node is one line beside a small icon: a tree of many serial
    // numbers lays out without asking each row for its height
    tree->setUniformRowHeights(true);
    m_list = new LogListModel(this);
    m_list->setImages(&m_images);
    m_list->Fill = [this](const QList<int>& seqNos, QHash<int, LogListModel::Columns>& out) {
        if (seqNos.isEmpty())
            return true;
        // the listing's own connection while it lists, else one of its own
        std::optional<DbConnection> own;
        if (!m_listingDb) {
            own.emplace(DatabasePath);
            if (DatabasePath.isEmpty() || !own->isOpen())
                return false;
        }
        QSqlQuery q(m_listingDb ? *m_listingDb : own->db());
        q.setForwardOnly(true);
        QString marks(seqNos.size() * 2 - 1, QLatin1Char(','));
        for (qsizetype i = 0; i < marks.size(); i += 2)
            marks[i] = QLatin1Char('?');
        q.prepare(
            QStringLiteral("Select SeqNo, SerialNo, StationID, UserID, Dates, KeptRest From Log_Head Where SeqNo In (%1)")
                .arg(marks));
        for (int s : seqNos)
            q.addBindValue(s);
        if (!q.exec())
            return false;
        while (q.next())
            out.insert(q.value(0).toInt(), { q.value(1), q.value(2), q.value(3), q.value(4), q.value(5) });
        return true;
    };
    list->setModel(m_list);
    tree->viewport()->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->setUniformRowHeights(true);
    connect(tree, &QTreeView::clicked, this, [this, tree](const QModelIndex& index) {
        if (!m_busy)
            tvwLog_NodeClick(LogTreeNode(tree, index));
    });
    // The item the list shows as current is the one chosen, however it
    // became current (a click, the arrow keys, Home, End, the page keys):
    // the property grid shows it and Detail, Print and Export act on it.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_busy || m_quietCurrent || !current.isValid())
            return;
        m_pressShown = true;
        lvwLog_ItemClick(current.row());
    });
    connect(list, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // the press that made the item current has shown it already
        if (std::exchange(m_pressShown, false))
            return;
        if (!m_busy && index.isValid())
            lvwLog_ItemClick(index.row());
    });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!m_busy)
            lvwLog_ColumnClick(c);
    });
    for (int i = 0; i < 3; ++i)
        connect(chkLog[i], &QCheckBox::toggled, this, [this, i] { chkLog_Click(i); });
    connect(cmdDetail, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            cmdDetail_Click();
    });
    connect(mnuDelete, &QAction::triggered, this, [this] {
        if (!m_busy)
            mnuDelete_Click();
    });
    cmdDetail->setEnabled(false);
    cmdLogInst->hide();
    // the layout sizes the first columns; the value column takes the rest
    vfgLog->horizontalHeader()->setStretchLastSection(true);

    m_error = new QLabel(list);
    m_error->setObjectName(QStringLiteral("lblLibraryError"));
    m_error->setStyleSheet(QStringLiteral("QLabel { color: rgb(192,0,0); background: white; padding: 2px; }"));
    m_error->setWordWrap(true);
    m_error->hide();
}

bool LogLibrary::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* tree = tvwLog;
    QTreeView* list = lvwLog;
    if (watched == list && event->type() == QEvent::Resize && m_error) {
        const int h = m_error->heightForWidth(list->width() - 4);
        m_error->setGeometry(2, list->height() - h - 2, list->width() - 4, h);
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    if ((press || dbl) && m_busy)
        return true; // nothing acts on a half-built tree or list
    if (watched == tree->viewport() && press) {
        auto* me = static_cast<QMouseEvent*>(event);
        tvwLog_MouseDown(me->button(), me->position().toPoint());
        return me->button() == Qt::RightButton; // the popup is the right press's whole answer
    }
    if (watched == list->viewport() && press) {
        m_pressShown = false;
        auto* me = static_cast<QMouseEvent*>(event);
        lvwLog_MouseDown(me->button(), me->position().toPoint());
        return me->button() == Qt::RightButton;
    }
    if (watched == list->viewport() && dbl) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::RightButton)
            LastClickedKey = [&] {
                const QModelIndex it = list->indexAt(me->position().toPoint());
                return it.isValid() ? m_list->Key(it.row()) : LastClickedKey;
            }();
        lvwLog_DblClick();
        return true;
    }
    return ShellPanel::eventFilter(watched, event);
}

QString LogLibrary::LogsUnreadText(const QString& why)
{
    return LoadResText(22761, why);
}

void LogLibrary::ShowError(const QString& text)
{
    m_lastError = text;
    m_error->setText(text);
    const QWidget* list = lvwLog;
    const int h = m_error->heightForWidth(list->width() - 4);
    m_error->setGeometry(2, list->height() - h - 2, list->width() - 4, h);
    m_error->show();
    m_error->raise();
}

void LogLibrary::ClearError()
{
    m_lastError.clear();
    m_error->hide();
}

// ---- the tree ----

LogTreeNode LogLibrary::NodeByKey(const QString& key) const
{
    return LogTreeNode(tvwLog, m_tree->IndexOfKey(key));
}

QStringList LogLibrary::TreeKeys() const
{
    return m_tree->Keys();
}

void LogLibrary::BuildLogTree()
{
    QTreeView* tree = tvwLog;
    if (!Context.LogTreeDirty) {
        tree->viewport()->update();
        return;
    }
    BusyScopeGuard busy(m_busy);
    tree->setUpdatesEnabled(false);
    auto restore = qScopeGuard([tree] { tree->setUpdatesEnabled(true); });
    tree->setIndentation(std::max(TwipsToPixelsX(100), 12));
    const QString rootText = LoadResText(5107);

    const bool bySerial = chkLog[0]->isChecked(), byStation = chkLog[1]->isChecked(),
               byUser = chkLog[2]->isChecked();
    QList<TreeSourceRow> rows;
    QString error;
    bool ok = false;
    m_tree->BeginRebuild(); // the old tree is not held beside the new rows
    // (no DatabasePath: the connection tells why the run has none)
    if (!m_treeDb.Open(DatabasePath))
        error = LogsUnreadText(m_treeDb.errorText());
    else
        ok = ReadTreeSource(
            m_treeDb.db(), bySerial, byStation, byUser, rows, &error, [this] { m_tree->Released(); });
    if (!ok) {
        m_tree->ResetRootOnly(rootText);
        tree->expand(m_tree->index(0, 0));
        ShowError(error);
        return; // stays marked, so the next visit tries again
    }
    // the nodes below the top level are made when they are first shown
    m_tree->Reset(rootText, std::move(rows), bySerial, byStation, byUser, PowerEventMode);
    tree->expand(m_tree->index(0, 0));
    Context.LogTreeDirty = false;
    ClearError();
}

std::optional<LogCondition> LogLibrary::GetNodeCondition(const QString& key) const
{
    return NodeCondition(NodeByKey(key));
}

std::optional<LogCondition> LogLibrary::NodeCondition(LogTreeNode node)
{
    if (!node)
        return std::nullopt;
    LogCondition c;
    for (; node; node = node->parent())
        if (!AddNodeTerm(node, c))
            break;
    return c;
}

bool LogLibrary::AddNodeTerm(const LogTreeNode& node, LogCondition& c)
{
    const QString letter = node->data(0, LetterRole).toString();
    if (letter == QLatin1String("#"))
        return false;
    if (const std::optional<LogColumn> col = NodeColumn(letter))
        c.append({ *col, node->data(0, ValuesRole).toList() });
    return true;
}

std::optional<LogColumn> LogLibrary::NodeColumn(const QString& letter)
{
    if (letter == QLatin1String("S"))
        return LogColumn::SerialNo;
    if (letter == QLatin1String("T"))
        return LogColumn::StationID;
    if (letter == QLatin1String("U"))
        return LogColumn::UserID;
    if (letter == QLatin1String("M") || letter == QLatin1String("F") || letter == QLatin1String("L"))
        return LogColumn::FolderID;
    if (IsTypeFolderLetter(letter))
        return LogColumn::Types;
    return std::nullopt;
}

void LogLibrary::chkLog_Click(int)
{
    if (DatabasePath.isEmpty())
        return; // the settings reader at start-up
    if (m_busy)
        return;
    // Each control gets back the state it had: a running download or
    // power-off keeps Set and Exit disabled.
    QList<QPair<QWidget*, bool>> off;
    for (QCheckBox* b : chkLog)
        off.append({ b, b->isEnabled() });
    std::array<bool, StripButtonCount> strip {};
    for (int i = 0; i < StripButtonCount; ++i)
        strip[i] = Context.StripButtonEnabled(i);
    for (const auto& [w, was] : off)
        w->setEnabled(false);
    for (int i = 0; i < StripButtonCount; ++i)
        Context.EnableStripButton(i, false);
    Context.LogTreeDirty = true;
    BuildLogTree();
    QTreeView* tree = tvwLog;
    if (!tree->currentIndex().isValid() && m_tree->rowCount() > 0)
        tree->setCurrentIndex(m_tree->index(0, 0));
    if (tree->currentIndex().isValid())
        tvwLog_NodeClick(LogTreeNode(tree, tree->currentIndex()));
    for (const auto& [w, was] : off)
        w->setEnabled(was);
    for (int i = 0; i < StripButtonCount; ++i)
        Context.EnableStripButton(i, strip[i]);
}

void LogLibrary::LogsStored()
{
    Context.LogTreeDirty = true;
    if (isVisible())
        RebuildKeepingList();
}

void LogLibrary::RebuildKeepingList()
{
    if (!Context.LogTreeDirty || m_busy) {
        BuildLogTree();
        return;
    }
    const QString listed = m_listedKey;
    const QModelIndex current = lvwLog->currentIndex();
    const QString item = current.isValid() ? m_list->Key(current.row()) : QString();
    const bool chosen = !item.isEmpty() && item == m_selectedKey;
    const bool sorted = m_listSorted, descending = m_listDescending;
    BuildLogTree();
    if (Context.LogTreeDirty || listed.isEmpty())
        return; // not built, or nothing listed yet
    const LogTreeNode node = NodeByKey(listed);
    if (!node)
        return; // the node is gone: the list stays until the next click
    for (LogTreeNode p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tvwLog->setCurrentIndex(node.index());
    ShowLogList(listed);
    if (sorted && (!m_listSorted || m_listDescending != descending)) {
        m_listDescending = descending;
        m_listSorted = true;
        m_list->Sort(descending);
    }
    const int row = item.isEmpty() ? -1 : m_list->RowOf(item);
    if (row < 0)
        return;
    SelectListItem(row);
    ShowLogProperties(item);
    if (chosen)
        RecordLogItem(item);
}

void LogLibrary::RefreshLogViews()
{
    tvwLog->viewport()->update();
    lvwLog->viewport()->update();
    vfgLog->Refresh();
}

// ---- the list ----

QStringList LogLibrary::ListKeys() const
{
    QStringList out;
    for (int i = 0; i < m_list->rowCount(); ++i)
        out << m_list->Key(i);
    return out;
}

int LogLibrary::ListCount() const { return m_list->rowCount(); }
QString LogLibrary::ListText(int row, int column) const { return m_list->Text(row, column); }
QString LogLibrary::ListHeading(int column) const { return m_list->Heading(column); }
int LogLibrary::ListColumns() const { return m_list->columnCount(); }
QIcon LogLibrary::ListIcon(int row) const { return m_list->data(m_list->index(row, 0), Qt::DecorationRole).value<QIcon>(); }

std::optional<LogCondition> LogLibrary::ListedLogs(const QString& key) const
{
    return m_list->Shown(m_list->RowOf(key));
}

void LogLibrary::SetColumns(const QStringList& headings, const QList<double>& widths, std::vector<LogListModel::Row> rows,
    LogListModel::Column4 column4, QChar leaf, int logType, QHash<QString, LogCondition> conditions, bool sorted)
{
    QTreeView* list = lvwLog;
    m_list->Reset(headings, std::move(rows), column4, leaf, logType, std::move(conditions), sorted);
    const int w = list->viewport()->width() > 0 ? list->viewport()->width() : list->width();
    // Each column its share of the list, or what its heading and the texts in
    // view need when that is more (a small window): the list scrolls sideways
    // rather than cut a name or a date.
    // The names are measured with room to spare: the view measures only the
    // rows in view (a name marked as stored in part may lie below), and a
    // mark's glyphs from a fallback face (Japanese) draw wider than measured.
    const QFontMetrics fm = list->fontMetrics();
    const int spare = 2 * fm.averageCharWidth();
    for (int i = 0; i < widths.size(); ++i) {
        list->resizeColumnToContents(i);
        int need = list->columnWidth(i);
        if (i == 0) {
            if (const int marked = m_list->MarkedTextWidth(fm); marked > 0)
                need = std::max(need, list->iconSize().width() + 4 + marked + 2 * fm.averageCharWidth());
            need += spare;
        }
        list->setColumnWidth(i, std::max(static_cast<int>(w * widths[i]), need));
    }
}

void LogLibrary::SelectListItem(int row)
{
    // its caller shows and chooses what it means to
    BusyScopeGuard quiet(m_quietCurrent);
    QTreeView* list = lvwLog;
    list->clearSelection();
    if (row >= 0 && row < m_list->rowCount()) {
        const QModelIndex i = m_list->index(row, 0);
        list->setCurrentIndex(i);
        list->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->scrollTo(i);
    }
}

bool LogLibrary::ListRowSelected(int row) const
{
    return lvwLog->selectionModel()->isRowSelected(row, QModelIndex());
}

void LogLibrary::ShowLogList(const QString& key)
{
    // The last listing goes before the new one is read: a list of many
    // nodes or logs is never held twice.
    m_list->Release();
    m_listedKey = key;
    const QString letter = Letter(key);
    if (IsGroupLetter(letter))
        ShowGroupList(key);
    else if (IsTypeFolderLetter(letter))
        ShowLogItems(key, letter);
    lvwLog->viewport()->update();
}

void LogLibrary::ShowGroupList(const QString& key)
{
    BusyScopeGuard busy(m_busy);
    const QStringList headings = LoadResText(22746).split(QLatin1Char('|'));
    const QList<double> widths = { 0.3, 0.25, 0.44 };
    const LogTreeNode node = NodeByKey(key);
    if (!node || node->childCount() == 0) {
        SetColumns(headings, widths, {}, LogListModel::Texts, QChar(), 0, {});
        return;
    }
    m_listSorted = false;
    QString heading = headings[0];
    const int icon = m_list->ImageIndex(QStringLiteral("OpenFolder"));
    // a row and a term a child: room made once, not at each growth
    std::vector<LogListModel::Row> rows;
    std::vector<LogListModel::OwnTerm> own;
    // the terms of the node and its parents, the same for every child
    LogCondition above = NodeCondition(node).value_or(LogCondition());
    QChar letter;
    std::optional<LogColumn> column;
    bool listed = false; // the letter's children show their node text
    QString keyPrefix; // of the children whose key is made from their text
    auto begin = [&](int count) {
        rows.reserve(static_cast<size_t>(count));
        own.reserve(static_cast<size_t>(count));
    };
    m_tree->ChildItems(node.index(), begin, [&](LogTreeModel::ChildItem& child) {
        if (child.letter != letter) { // the children of a level share their letter and heading
            letter = child.letter;
            column = NodeColumn(QString(letter));
            listed = true;
            if (letter == QLatin1Char('S'))
                heading = LoadResText(5608);
            else if (letter == QLatin1Char('T'))
                heading = LoadResText(5609);
            else if (letter == QLatin1Char('U'))
                heading = LoadResText(5610);
            else if (letter == QLatin1Char('M'))
                heading = QStringLiteral("(MM/YY)");
            else if (KindByFolder(letter))
                heading = LoadResText(5667);
            else
                listed = false;
        }
        LogListModel::Row& row = rows.emplace_back(); // made in its place, not moved there
        if (!child.key.isEmpty()) {
            row.key = std::move(child.key);
        } else if (listed) { // the key made from the text when asked for
            row.keyLetter = child.letter;
            if (keyPrefix.isNull())
                keyPrefix = child.above;
        } else {
            row.key = child.Key();
        }
        row.image = icon;
        // the node's values as now: a rebuilt tree may give its key to another node
        LogListModel::OwnTerm& term = own.emplace_back();
        if ((term.column = column))
            term.value = std::move(child.values);
        if (listed)
            row.text = std::move(child.text);
        // the folder of the logs filed under no month says what it holds
        if (child.letter == QLatin1Char('M') && row.text == kNoMonthFolder)
            row.cell(0) = LoadResText(23521);
    });
    // the heading goes in with the rows: set after them, it would lay the
    // whole list out again
    QStringList shown = headings;
    shown[0] = heading;
    SetColumns(shown, widths, std::move(rows), LogListModel::Texts, QChar(), 0, {});
    m_list->setGroupConditions(std::move(above), std::move(own), std::move(keyPrefix));
    SelectListItem(0);
    Selection = {};
}

void LogLibrary::ShowFolderRows()
{
    FlexGrid* g = vfgLog;
    g->Clear();
    g->setCols(2);
    g->setRows(2);
    SetGridRowTexts(g, 0, 0, false, { LoadResText(5604), LoadResText(5605) });
    SetGridRowTexts(g, 1, 0, false, { LoadResText(5622), LoadResText(5623) });
    cmdDetail->setEnabled(false);
}

void LogLibrary::ShowLogItems(const QString& key, const QString& letter)
{
    BusyScopeGuard busy(m_busy);
    const bool periods = letter == QLatin1String("O") || letter == QLatin1String("Y");
    const QStringList headings = LoadResText(periods ? 22741 : 22740).split(QLatin1Char('|'));
    const QList<double> widths
        = periods ? QList<double> { 0.25, 0.16, 0.3, 0.3 } : QList<double> { 0.25, 0.16, 0.16, 0.15, 0.27 };
    const LogKindInfo* kind = KindByFolder(letter[0]);
    auto empty = [&] { SetColumns(headings, widths, {}, LogListModel::Texts, kind->leaf, kind->type, {}); };
    const std::optional<LogCondition> cond = GetNodeCondition(key);
    DbConnection conn(DatabasePath);
    if (!cond) { // no such node: nothing to list
        empty();
        ShowFolderRows();
        return;
    }
    if (!conn.isOpen()) {
        empty();
        ShowError(LogsUnreadText(conn.errorText()));
        ShowFolderRows();
        return;
    }
    // The columns of the rows on screen are read as the list is reset, on
    // this connection.
    m_listingDb = &conn.db();
    auto listed = qScopeGuard([this] { m_listingDb = nullptr; });
    // Snapshots and leak checks come in date order, so the logs of one
    // power-on period are together.
    // A log list reads what it sorts and filters on; the other columns of a
    // row are read when it is shown (the model's Fill).
    // Read straight on the engine: a long folder's rows without the driver's
    // per-value cache.
    DbStatement q(conn.db(), QStringLiteral("Select SeqNo, Names, Sampling%1 From Log_Head Where ")
                                 .arg(periods ? QStringLiteral(", SerialNo, StationID, UserID, Dates")
                                              : QStringLiteral(", LunchBreak"))
            + ConditionSql(*cond) + QStringLiteral(" Order By Dates, SeqNo"));
    BindCondition(q, *cond);
    if (!q.exec()) {
        empty();
        ShowError(DbEngineText(q.lastError()));
        ShowFolderRows();
        return;
    }
    ClearError();
    std::vector<LogListModel::Row> rows;
    if (!periods) {
        // A row a log at most: room for them all made at once (counted on
        // the same condition), so a long folder's rows are not moved and
        // faulted in again at each growth.
        DbStatement count(
            conn.db(), QStringLiteral("Select Count(*) From Log_Head Where ") + ConditionSql(*cond));
        BindCondition(count, *cond);
        if (count.exec() && count.next())
            rows.reserve(static_cast<size_t>(std::max<qlonglong>(0, count.value(0).toLongLong())));
    }
    std::optional<PowerOnPeriods> finder;
    if (periods)
        finder.emplace(conn.db());
    QHash<QString, size_t> periodRows; // by serial number and period start
    QHash<QString, LogCondition> conditions;
    int images[3] = { m_list->ImageIndex(QStringLiteral("Interval0")), m_list->ImageIndex(QStringLiteral("Interval1")),
        m_list->ImageIndex(QStringLiteral("Interval2")) };
    const int image = m_list->ImageIndex(QString::fromLatin1(kind->image));
    const bool interval = letter == QLatin1String("I");
    const bool alarm = letter == QLatin1String("A");
    bool anyRow = false;
    while (q.next()) {
        anyRow = true;
        const QVariant sampling = q.value(2);
        const int samplingValue = sampling.toInt();
        if (alarm && samplingValue == 2)
            continue;
        LogListModel::Row row;
        row.image = image;
        if (interval) {
            if (sampling.isNull() || samplingValue < 0 || samplingValue > 2)
                continue;
            row.image = images[samplingValue];
        }
        row.seqNo = q.value(0).toInt();
        row.names = q.value(1);
        row.text = CellText(row.names).trimmed();
        // interval trends and bar holes can be stored up to a bad record
        row.lunchBreak = q.value(3).toLongLong();
        row.partial = (interval || letter == QLatin1String("J")) && (row.lunchBreak & kPartialLogMark) != 0;
        if (periods) {
            const QVariant serialValue = q.value(3);
            const QString serial = CellText(serialValue);
            double at = 0, start = 0, end = 0;
            if (!DbDateFromText(q.value(6).toString(), at))
                continue;
            finder->Find(serial, at, start, end);
            const QString periodKey = serial + QLatin1Char('\n') + DbDateText(start);
            const auto found = periodRows.constFind(periodKey);
            if (found == periodRows.constEnd()) {
                row.key = QString::number(row.seqNo) + QLatin1Char(' ') + kind->leaf;
                row.cell(1) = ShownDate(start);
                // A leak-check item stands for every leak check of its serial
                // number and period listed under this node; a snapshot item
                // for its first log only, as listed.
                if (letter == QLatin1String("Y"))
                    conditions.insert(row.key, { { LogColumn::Types, { kind->type } },
                        { LogColumn::SeqNo, { row.seqNo } }, { LogColumn::SerialNo, { serialValue } } });
                else
                    conditions.insert(row.key, { { LogColumn::Types, { kind->type } },
                        { LogColumn::SeqNo, { row.seqNo } }, { LogColumn::Names, { row.names } },
                        { LogColumn::SerialNo, { serialValue } }, { LogColumn::StationID, { q.value(4) } },
                        { LogColumn::UserID, { q.value(5) } }, { LogColumn::Dates, { q.value(6) } } });
                periodRows.insert(periodKey, rows.size());
                rows.push_back(std::move(row));
            } else if (letter == QLatin1String("Y")) {
                conditions[rows[*found].key][1].values.append(q.value(0));
            }
            LogListModel::Row& item = rows[periodRows.value(periodKey)];
            item.cell(0) = serial;
            item.cell(2) = ShownDate(end);
            continue;
        }
        row.filled = false;
        rows.push_back(std::move(row));
    }
    if (!anyRow) {
        empty();
        ShowFolderRows();
        return;
    }
    const bool none = rows.empty();
    // sorted as it is reset: one layout, one read of the rows on screen
    SetColumns(headings, widths, std::move(rows), periods ? LogListModel::Texts : LogListModel::StoredDate, kind->leaf,
        kind->type, std::move(conditions), true);
    m_listSorted = true;
    m_listDescending = false;
    if (none) {
        ShowFolderRows();
        lvwLog->clearSelection();
    } else {
        SelectListItem(0);
    }
    Selection = {};
}

// ---- handlers ----

void LogLibrary::RecordLogItem(const QString& key)
{
    const int type = LeafLogType(Letter(key));
    if (type == 0)
        return;
    Selection = { type, GetKeyNumber(key).value_or(0) };
    m_selectedKey = key;
}

bool LogLibrary::SelectedLogStillShown()
{
    // Only a selection made from a list item carries the values it showed.
    if (m_selectedKey.isEmpty() || LeafLogType(Letter(m_selectedKey)) != Selection.type
        || GetKeyNumber(m_selectedKey).value_or(0) != Selection.seqNo)
        return true;
    return ListedLogStillStored(m_selectedKey);
}

bool LogLibrary::ListedLogStillStored(const QString& key)
{
    const std::optional<int> seqNo = GetKeyNumber(key);
    std::optional<LogCondition> shown = ListedLogs(key);
    if (!shown || !seqNo || LeafLogType(Letter(key)) == 0)
        return true;
    // The one log opened, by the values its item showed (an item that
    // stands for several logs opens its first).
    for (ConditionTerm& t : *shown)
        if (t.column == LogColumn::SeqNo)
            t.values = { *seqNo };
    QString error;
    const int found = CountLogs(DatabasePath, *shown, &error);
    if (found > 0)
        return true;
    const QString text = found < 0 ? LogsUnreadText(error) : LoadResText(5353);
    AppDialogs().MsgBox(&Context.Window(), text, vbOKOnly | vbExclamation, LoadResText(5302));
    return false;
}

void LogLibrary::tvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos)
{
    QTreeView* tree = tvwLog;
    const LogTreeNode node(tree, tree->indexAt(pos));
    if (!node)
        return;
    const QString key = node->data(0, KeyRole).toString();
    if (button == Qt::RightButton) {
        tree->setCurrentIndex(node.index());
        ShowLogList(key);
        mnuDelete->setData(key);
        m_pressedKey = key;
        m_pressedLogs = GetNodeCondition(key);
        ShowDeletePopup(tree->viewport()->mapToGlobal(pos));
        return;
    }
    LastClickedKey = key;
}

void LogLibrary::tvwLog_NodeClick(const LogTreeNode& node)
{
    if (!node)
        return;
    ShowLogList(node->data(0, KeyRole).toString());
    if (m_list->rowCount() == 0)
        return;
    const QString first = m_list->Key(0);
    ShowLogProperties(first);
    RecordLogItem(first);
}

void LogLibrary::lvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos)
{
    QTreeView* list = lvwLog;
    const QModelIndex item = list->indexAt(pos);
    if (!item.isValid())
        return;
    const QString key = m_list->Key(item.row());
    if (button != Qt::RightButton) {
        LastClickedKey = key;
        return;
    }
    ShowLogProperties(key);
    SelectListItem(item.row());
    mnuDelete->setData(key);
    m_pressedKey = key;
    m_pressedLogs = ListedLogs(key);
    ShowDeletePopup(list->viewport()->mapToGlobal(pos));
}

void LogLibrary::lvwLog_ItemClick(int row)
{
    if (row < 0 || row >= m_list->rowCount())
        return;
    const QString key = m_list->Key(row);
    // A log deleted since it was listed may have left its number to another:
    // its properties are not shown under the item.
    if (!ListedLogStillStored(key)) {
        ClearLogProperties();
        return;
    }
    ShowLogProperties(key);
    RecordLogItem(key);
}

void LogLibrary::ClearLogProperties()
{
    Selection = {};
    m_selectedKey.clear();
    lvwLog->clearSelection();
    lvwLog->setCurrentIndex(QModelIndex());
    FlexGrid* g = vfgLog;
    g->Clear();
    g->setCols(2);
    g->setRows(1);
    SetGridRowTexts(g, 0, 0, false, { LoadResText(5105), LoadResText(5106) });
    cmdDetail->setEnabled(false);
    g->Refresh();
}

void LogLibrary::lvwLog_DblClick()
{
    if (LastClickedKey.isEmpty())
        return;
    const QString letter = Letter(LastClickedKey);
    if (IsGroupLetter(letter) || IsTypeFolderLetter(letter)) {
        const LogTreeNode node = NodeByKey(LastClickedKey);
        if (!node || !node->parent())
            return; // the root, or a node a rebuilt tree no longer holds
        node->parent()->setExpanded(true);
        ShowLogList(LastClickedKey);
        if (m_list->rowCount() > 0) {
            const QString first = m_list->Key(0);
            ShowLogProperties(first);
            // as the node click does, so Detail opens the first log at once
            RecordLogItem(first);
        }
        return;
    }
    if (Selection.type != 0 && Selection.seqNo != 0)
        cmdDetail_Click();
}

void LogLibrary::lvwLog_ColumnClick(int)
{
    m_listDescending = m_listSorted ? !m_listDescending : false;
    m_listSorted = true;
    m_list->Sort(m_listDescending);
    lvwLog->viewport()->update();
}

void LogLibrary::cmdDetail_Click()
{
    if (Selection.type == 0) {
        AppDialogs().MsgBox(&Context.Window(), LoadResText(5301), vbOKOnly | vbInformation, LoadResText(5302));
        return;
    }
    if (!SelectedLogStillShown())
        return;
    CondensedView = !CompletelyView;
    Context.OpenLogBrowse(Selection, Selection.type == 2);
}
