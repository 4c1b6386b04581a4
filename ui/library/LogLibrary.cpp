#include "LogLibrary.h"

#include "AlarmTrendGrids.h"
#include "Database.h"
#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "LogBrowse.h"
#include "PowerOnPeriod.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "Twips.h"
#include "frmMain.h"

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
#include <QTreeWidget>

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int LetterRole = Qt::UserRole + 1;
constexpr int ValuesRole = Qt::UserRole + 2;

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
    return FormatOleDate(d, QStringLiteral("General Date"));
}

QString CellText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

LogLibrary::LogLibrary(frmMain& main)
    : QObject(&main)
    , Main(main)
    , m_images(MakeImages())
{
    ShowDeletePopup = [this](const QPoint& global) {
        auto* menu = new QMenu(&Main);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(Main.mnuDelete);
        menu->popup(global);
    };
    AskPassword = AskDeletionPassword;
    QTreeWidget* tree = Main.tvwLog;
    QTreeWidget* list = Main.lvwLog;
    tree->viewport()->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
    list->setUniformRowHeights(true);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node, int) {
        if (!m_busy)
            tvwLog_NodeClick(node);
    });
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (!m_busy)
            lvwLog_ItemClick(item);
    });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!m_busy)
            lvwLog_ColumnClick(c);
    });
    for (int i = 0; i < 3; ++i)
        connect(Main.chkLog[i], &QCheckBox::toggled, this, [this, i] { chkLog_Click(i); });
    connect(Main.cmdDetail, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            cmdDetail_Click();
    });
    connect(Main.mnuDelete, &QAction::triggered, this, [this] {
        if (!m_busy)
            mnuDelete_Click();
    });
    Main.cmdDetail->setEnabled(false);
    Main.cmdLogInst->hide();
    // the layout sizes the first columns; the value column takes the rest
    Main.vfgLog->horizontalHeader()->setStretchLastSection(true);

    m_error = new QLabel(list);
    m_error->setObjectName(QStringLiteral("lblLibraryError"));
    m_error->setStyleSheet(QStringLiteral("QLabel { color: rgb(192,0,0); background: white; padding: 2px; }"));
    m_error->setWordWrap(true);
    m_error->hide();
}

bool LogLibrary::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = Main.tvwLog;
    QTreeWidget* list = Main.lvwLog;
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
        auto* me = static_cast<QMouseEvent*>(event);
        lvwLog_MouseDown(me->button(), me->position().toPoint());
        return me->button() == Qt::RightButton;
    }
    if (watched == list->viewport() && dbl) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::RightButton)
            LastClickedKey = [&] {
                QTreeWidgetItem* it = list->itemAt(me->position().toPoint());
                return it ? it->data(0, KeyRole).toString() : LastClickedKey;
            }();
        lvwLog_DblClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LogLibrary::ShowError(const QString& text)
{
    m_lastError = text;
    m_error->setText(text);
    const QWidget* list = Main.lvwLog;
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

QTreeWidgetItem* LogLibrary::NodeByKey(const QString& key) const
{
    return m_nodes.value(key, nullptr);
}

QStringList LogLibrary::TreeKeys() const
{
    QStringList out;
    for (QTreeWidgetItem* n : m_nodeOrder)
        out << n->data(0, KeyRole).toString();
    return out;
}

void LogLibrary::BuildLogTree()
{
    QTreeWidget* tree = Main.tvwLog;
    if (!Main.LogTreeDirty) {
        tree->viewport()->update();
        return;
    }
    BusyScopeGuard busy(m_busy);
    tree->setUpdatesEnabled(false);
    auto restore = qScopeGuard([tree] { tree->setUpdatesEnabled(true); });
    tree->clear();
    m_nodes.clear();
    m_nodeOrder.clear();
    tree->setIndentation(std::max(TwipsToPixelsX(100), 12));

    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, LoadResText(5107));
    root->setIcon(0, m_images.value(QStringLiteral("ZD4400")));
    root->setData(0, KeyRole, QStringLiteral("0 #"));
    root->setData(0, LetterRole, QStringLiteral("#"));
    m_nodes.insert(QStringLiteral("0 #"), root);
    m_nodeOrder.append(root);

    QList<TreeSourceRow> rows;
    QString error;
    bool ok = false;
    {
        DbConnection conn(DatabasePath);
        if (DatabasePath.isEmpty() || !conn.isOpen())
            error = LoadResText(5353) + QStringLiteral(": ") + DatabasePath;
        else
            ok = ReadTreeSource(conn.db(), rows, &error);
    }
    if (!ok) {
        root->setExpanded(true);
        ShowError(error);
        return; // stays marked, so the next visit tries again
    }
    const QList<TreeNodePlan> plan = PlanLogTree(rows, Main.chkLog[0]->isChecked(), Main.chkLog[1]->isChecked(),
        Main.chkLog[2]->isChecked(), PowerEventMode);
    AddLogTreeChildren(plan);
    root->setExpanded(true);
    Main.LogTreeDirty = false;
    ClearError();
}

void LogLibrary::AddLogTreeChildren(const QList<TreeNodePlan>& plan)
{
    QIcon folder;
    folder.addPixmap(m_images.value(QStringLiteral("CloseFolder")).pixmap(16), QIcon::Normal);
    folder.addPixmap(m_images.value(QStringLiteral("OpenFolder")).pixmap(16), QIcon::Selected);
    QList<QTreeWidgetItem*> made { m_nodeOrder.first() };
    for (int i = 1; i < plan.size(); ++i) {
        const TreeNodePlan& p = plan[i];
        auto* node = new QTreeWidgetItem(made.value(p.parent, made.first()));
        const LogKindInfo* kind = KindByFolder(p.letter);
        node->setText(0, kind && p.letter != QLatin1Char('M') ? LoadResText(kind->textId) : p.text);
        node->setIcon(0, folder);
        node->setData(0, KeyRole, p.key);
        node->setData(0, LetterRole, QString(p.letter));
        node->setData(0, ValuesRole, p.values);
        m_nodes.insert(p.key, node);
        m_nodeOrder.append(node);
        made.append(node);
    }
}

std::optional<LogCondition> LogLibrary::GetNodeCondition(const QString& key) const
{
    QTreeWidgetItem* node = NodeByKey(key);
    if (!node)
        return std::nullopt;
    LogCondition c;
    for (; node; node = node->parent()) {
        const QString letter = node->data(0, LetterRole).toString();
        const QVariantList values = node->data(0, ValuesRole).toList();
        if (letter == QLatin1String("#"))
            break;
        LogColumn col;
        if (letter == QLatin1String("S"))
            col = LogColumn::SerialNo;
        else if (letter == QLatin1String("T"))
            col = LogColumn::StationID;
        else if (letter == QLatin1String("U"))
            col = LogColumn::UserID;
        else if (letter == QLatin1String("M") || letter == QLatin1String("F") || letter == QLatin1String("L"))
            col = LogColumn::FolderID;
        else if (IsTypeFolderLetter(letter))
            col = LogColumn::Types;
        else
            continue;
        c.append({ col, values });
    }
    return c;
}

void LogLibrary::chkLog_Click(int)
{
    if (DatabasePath.isEmpty())
        return; // the settings reader at start-up
    if (m_busy)
        return;
    QList<QWidget*> off;
    for (QCheckBox* b : Main.chkLog)
        off << b;
    for (auto* b : Main.cmdInst)
        off << b;
    for (QWidget* w : off)
        w->setEnabled(false);
    Main.LogTreeDirty = true;
    BuildLogTree();
    QTreeWidget* tree = Main.tvwLog;
    if (!tree->currentItem() && tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    if (tree->currentItem())
        tvwLog_NodeClick(tree->currentItem());
    for (QWidget* w : off)
        w->setEnabled(true);
}

void LogLibrary::RefreshLogViews()
{
    Main.tvwLog->viewport()->update();
    Main.lvwLog->viewport()->update();
    Main.vfgLog->Refresh();
}

// ---- the list ----

QStringList LogLibrary::ListKeys() const
{
    QStringList out;
    QTreeWidget* list = Main.lvwLog;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->data(0, KeyRole).toString();
    return out;
}

std::optional<LogCondition> LogLibrary::ListedLogs(const QString& key) const
{
    const auto it = m_listed.constFind(key);
    if (it == m_listed.constEnd())
        return std::nullopt;
    return *it;
}

static void SetColumns(QTreeWidget* list, const QStringList& headings, const QList<double>& widths)
{
    list->clear();
    list->setColumnCount(static_cast<int>(headings.size()));
    list->setHeaderLabels(headings);
    const int w = list->viewport()->width() > 0 ? list->viewport()->width() : list->width();
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, static_cast<int>(w * widths[i]));
}

void LogLibrary::SelectListItem(QTreeWidgetItem* item)
{
    QTreeWidget* list = Main.lvwLog;
    list->clearSelection();
    if (item) {
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item);
    }
}

void LogLibrary::ShowLogList(const QString& key)
{
    const QString letter = Letter(key);
    if (IsGroupLetter(letter))
        ShowGroupList(key);
    else if (IsTypeFolderLetter(letter))
        ShowLogItems(key, letter);
    Main.lvwLog->viewport()->update();
}

void LogLibrary::ShowGroupList(const QString& key)
{
    BusyScopeGuard busy(m_busy);
    QTreeWidget* list = Main.lvwLog;
    SetColumns(list, { QStringLiteral("DataName"), QStringLiteral("Type"), QStringLiteral("Date/Time") },
        { 0.3, 0.25, 0.44 });
    m_listed.clear();
    QTreeWidgetItem* node = NodeByKey(key);
    if (!node || node->childCount() == 0)
        return;
    m_listSorted = false;
    QString heading = list->headerItem()->text(0);
    const QIcon icon = m_images.value(QStringLiteral("OpenFolder"));
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const QString cl = child->data(0, LetterRole).toString();
        auto* item = new QTreeWidgetItem(list);
        const QString childKey = child->data(0, KeyRole).toString();
        item->setData(0, KeyRole, childKey);
        item->setIcon(0, icon);
        // the node's values as now: a rebuilt tree may give its key to another node
        if (const std::optional<LogCondition> cond = GetNodeCondition(childKey))
            m_listed.insert(childKey, *cond);
        if (cl == QLatin1String("S") || cl == QLatin1String("T") || cl == QLatin1String("U")) {
            heading = LoadResText(cl == QLatin1String("S") ? 5608 : cl == QLatin1String("T") ? 5609 : 5610);
            item->setText(0, child->text(0));
        } else if (cl == QLatin1String("M")) {
            heading = QStringLiteral("(MM/YY)");
            item->setText(0, child->text(0));
        } else if (const LogKindInfo* k = cl.size() == 1 ? KindByFolder(cl[0]) : nullptr) {
            heading = LoadResText(5667);
            item->setText(0, LoadResText(k->textId));
        }
    }
    list->headerItem()->setText(0, heading);
    SelectListItem(list->topLevelItem(0));
    SelectedLogType = 0;
    SelectedSeqNo = 0;
}

void LogLibrary::ShowFolderRows()
{
    FlexGrid* g = Main.vfgLog;
    g->Clear();
    g->setCols(2);
    g->setRows(2);
    SetGridRowTexts(g, 0, 0, false, { LoadResText(5604), LoadResText(5605) });
    SetGridRowTexts(g, 1, 0, false, { LoadResText(5622), LoadResText(5623) });
    Main.cmdDetail->setEnabled(false);
}

void LogLibrary::ShowLogItems(const QString& key, const QString& letter)
{
    BusyScopeGuard busy(m_busy);
    QTreeWidget* list = Main.lvwLog;
    const bool periods = letter == QLatin1String("O") || letter == QLatin1String("Y");
    if (periods)
        SetColumns(list,
            { QStringLiteral("Name"), QStringLiteral("SerialNo"), QStringLiteral("Start Date/Time"),
                QStringLiteral("End Date/Time") },
            { 0.25, 0.16, 0.3, 0.3 });
    else
        SetColumns(list,
            { QStringLiteral("Name"), QStringLiteral("SerialNo"), QStringLiteral("StationID"),
                QStringLiteral("UserID"), QStringLiteral("Date/Time") },
            { 0.25, 0.16, 0.16, 0.15, 0.27 });
    m_listed.clear();
    const LogKindInfo* kind = KindByFolder(letter[0]);
    const std::optional<LogCondition> cond = GetNodeCondition(key);
    DbConnection conn(DatabasePath);
    if (!cond) { // no such node: nothing to list
        ShowFolderRows();
        return;
    }
    if (DatabasePath.isEmpty() || !conn.isOpen()) {
        ShowError(LoadResText(5353) + QStringLiteral(": ") + DatabasePath);
        ShowFolderRows();
        return;
    }
    // Snapshots and leak checks come in date order, so the logs of one
    // power-on period are together.
    QSqlQuery q(conn.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("Select SeqNo, Names, SerialNo, StationID, UserID, Dates, Sampling From Log_Head Where ")
        + ConditionSql(*cond) + QStringLiteral(" Order By Dates, SeqNo"));
    BindCondition(q, *cond);
    if (!q.exec()) {
        ShowError(q.lastError().text());
        ShowFolderRows();
        return;
    }
    ClearError();
    list->setUpdatesEnabled(false);
    auto restore = qScopeGuard([list] { list->setUpdatesEnabled(true); });
    std::optional<PowerOnPeriods> finder;
    if (periods)
        finder.emplace(conn.db());
    QHash<QString, QTreeWidgetItem*> periodItems; // by serial number and period start
    bool anyRow = false;
    QList<QTreeWidgetItem*> items;
    while (q.next()) {
        anyRow = true;
        const int sampling = q.value(6).toInt();
        if (letter == QLatin1String("A") && sampling == 2)
            continue;
        QString image = QString::fromLatin1(kind->image);
        if (letter == QLatin1String("I")) {
            if (q.value(6).isNull() || sampling < 0 || sampling > 2)
                continue;
            image = QStringLiteral("Interval%1").arg(sampling);
        }
        const QString itemKey = CellText(q.value(0)) + QLatin1Char(' ') + kind->leaf;
        const QString serial = CellText(q.value(2));
        // The log as listed: every value the item shows, so a delete finds it
        // only while it is still this log.
        const LogCondition shown = { { LogColumn::Types, { kind->type } }, { LogColumn::SeqNo, { q.value(0) } },
            { LogColumn::Names, { q.value(1) } }, { LogColumn::SerialNo, { q.value(2) } },
            { LogColumn::StationID, { q.value(3) } }, { LogColumn::UserID, { q.value(4) } },
            { LogColumn::Dates, { q.value(5) } } };
        if (periods) {
            double at = 0, start = 0, end = 0;
            if (!DbDateFromText(q.value(5).toString(), at))
                continue;
            finder->Find(serial, at, start, end);
            const QString periodKey = serial + QLatin1Char('\n') + DbDateText(start);
            QTreeWidgetItem* item = periodItems.value(periodKey, nullptr);
            if (!item) {
                item = new QTreeWidgetItem();
                item->setData(0, KeyRole, itemKey);
                item->setText(0, CellText(q.value(1)).trimmed());
                item->setIcon(0, m_images.value(image));
                item->setText(2, FormatOleDate(start, QStringLiteral("General Date")));
                periodItems.insert(periodKey, item);
                items.append(item);
                // A leak-check item stands for every leak check of its serial
                // number and period listed under this node; a snapshot item
                // for its first log only.
                m_listed.insert(itemKey,
                    letter == QLatin1String("Y") ? LogCondition { shown[0], shown[1], shown[3] } : shown);
            } else if (letter == QLatin1String("Y")) {
                m_listed[item->data(0, KeyRole).toString()][1].values.append(q.value(0));
            }
            item->setText(1, serial);
            item->setText(3, FormatOleDate(end, QStringLiteral("General Date")));
            continue;
        }
        auto* item = new QTreeWidgetItem();
        item->setData(0, KeyRole, itemKey);
        item->setText(0, CellText(q.value(1)).trimmed());
        item->setIcon(0, m_images.value(image));
        item->setText(1, serial);
        item->setText(2, CellText(q.value(3)));
        item->setText(3, CellText(q.value(4)));
        item->setText(4, DateText(q.value(5)));
        items.append(item);
        m_listed.insert(itemKey, shown);
    }
    if (!anyRow) {
        ShowFolderRows();
        return;
    }
    list->addTopLevelItems(items);
    list->sortItems(0, Qt::AscendingOrder);
    m_listSorted = true;
    m_listDescending = false;
    if (items.isEmpty()) {
        ShowFolderRows();
        list->clearSelection();
    } else {
        SelectListItem(list->topLevelItem(0));
    }
    SelectedLogType = 0;
    SelectedSeqNo = 0;
}

// ---- handlers ----

void LogLibrary::RecordLogItem(const QString& key)
{
    const int type = LeafLogType(Letter(key));
    if (type == 0)
        return;
    SelectedLogType = type;
    SelectedSeqNo = GetKeyNumber(key).value_or(0);
}

void LogLibrary::tvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos)
{
    QTreeWidget* tree = Main.tvwLog;
    QTreeWidgetItem* node = tree->itemAt(pos);
    if (!node)
        return;
    const QString key = node->data(0, KeyRole).toString();
    if (button == Qt::RightButton) {
        tree->setCurrentItem(node);
        ShowLogList(key);
        Main.mnuDelete->setData(key);
        m_pressedKey = key;
        m_pressedLogs = GetNodeCondition(key);
        ShowDeletePopup(tree->viewport()->mapToGlobal(pos));
        return;
    }
    LastClickedKey = key;
}

void LogLibrary::tvwLog_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    ShowLogList(node->data(0, KeyRole).toString());
    QTreeWidget* list = Main.lvwLog;
    if (list->topLevelItemCount() == 0)
        return;
    const QString first = list->topLevelItem(0)->data(0, KeyRole).toString();
    ShowLogProperties(first);
    RecordLogItem(first);
}

void LogLibrary::lvwLog_MouseDown(Qt::MouseButton button, const QPoint& pos)
{
    QTreeWidget* list = Main.lvwLog;
    QTreeWidgetItem* item = list->itemAt(pos);
    if (!item)
        return;
    const QString key = item->data(0, KeyRole).toString();
    if (button != Qt::RightButton) {
        LastClickedKey = key;
        return;
    }
    ShowLogProperties(key);
    SelectListItem(item);
    Main.mnuDelete->setData(key);
    m_pressedKey = key;
    m_pressedLogs = ListedLogs(key);
    ShowDeletePopup(list->viewport()->mapToGlobal(pos));
}

void LogLibrary::lvwLog_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = item->data(0, KeyRole).toString();
    ShowLogProperties(key);
    RecordLogItem(key);
}

void LogLibrary::lvwLog_DblClick()
{
    if (LastClickedKey.isEmpty())
        return;
    const QString letter = Letter(LastClickedKey);
    if (IsGroupLetter(letter) || IsTypeFolderLetter(letter)) {
        QTreeWidgetItem* node = NodeByKey(LastClickedKey);
        if (!node || !node->parent())
            return; // the root, or a node a rebuilt tree no longer holds
        node->parent()->setExpanded(true);
        ShowLogList(LastClickedKey);
        QTreeWidget* list = Main.lvwLog;
        if (list->topLevelItemCount() > 0) {
            const QString first = list->topLevelItem(0)->data(0, KeyRole).toString();
            ShowLogProperties(first);
            // as the node click does, so Detail opens the first log at once
            RecordLogItem(first);
        }
        return;
    }
    if (SelectedLogType != 0 && SelectedSeqNo != 0)
        cmdDetail_Click();
}

void LogLibrary::lvwLog_ColumnClick(int)
{
    m_listDescending = m_listSorted ? !m_listDescending : false;
    m_listSorted = true;
    Main.lvwLog->sortItems(0, m_listDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    Main.lvwLog->viewport()->update();
}

void LogLibrary::cmdDetail_Click()
{
    if (SelectedLogType == 0) {
        AppDialogs().MsgBox(&Main, LoadResText(5301), vbOKOnly | vbInformation, LoadResText(5302));
        return;
    }
    if (!Main.optBrowse[0]->isChecked() && !Main.optBrowse[1]->isChecked())
        Main.optBrowse[0]->setChecked(true);
    CondensedView = !CompletelyView;
    if (Main.Browse)
        Main.Browse->OpenLogBrowse();
    for (ShellFrame* f : Main.fraMenu)
        f->setVisible(false);
    Main.fraMenu[3]->setVisible(true);
    Main.Resize();
    // row 361, the alarm moment, in the middle of the view as now laid out
    if (SelectedLogType == 2)
        CentreAlarmRow(Main.vfgBrowse);
}
