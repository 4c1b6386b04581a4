#pragma once
// The log library's keys and conditions, apart from the widgets: the kind
// letters of tree nodes and list items, a node's Log_Head condition as
// (column, value) terms that are always bound, and the plan of the log tree
// made from the distinct identifier rows of Log_Head.
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class DbStatement;

class QSqlDatabase;

// The folder (FolderID) of the logs filed under no month: calibration and
// bump-test histories and the event logs.
inline const QString kNoMonthFolder = QStringLiteral("-----");

// The Log_Head columns that a condition may test; nothing else ever
// becomes part of the statement text.
enum class LogColumn { SerialNo, StationID, UserID, FolderID, Types, SeqNo, Names, Dates };
QString LogColumnName(LogColumn c);

// One term: the column holds one of the values (a Null value tests "Is Null").
struct ConditionTerm {
    LogColumn column;
    QVariantList values;
    bool operator==(const ConditionTerm& o) const { return column == o.column && values == o.values; }
};
using LogCondition = QList<ConditionTerm>;

// "SerialNo=? And Types=?" (terms joined by And); empty for no term.
QString ConditionSql(const LogCondition& condition);
// Binds the values of the terms that take one, in order.
void BindCondition(QSqlQuery& q, const LogCondition& condition);
void BindCondition(DbStatement& q, const LogCondition& condition);

// The kind of a type folder (the letter under a folder node) and of a list
// item of one log, by LogType.
struct LogKindInfo {
    QChar folder;   // type folder letter
    QChar leaf;     // leaf letter of its logs
    int type;       // LogType (Log_Head.Types)
    int textId;     // text of the type folder
    const char* image; // list image of its logs ("" when chosen by Sampling)
};
// In the order the type folders stand under a folder node.
const QList<LogKindInfo>& LogKinds();
const LogKindInfo* KindByFolder(QChar letter);
const LogKindInfo* KindByLeaf(QChar letter);
// LogType of a leaf letter; 0 for any other letter.
int LeafLogType(const QString& letter);
bool IsGroupLetter(const QString& letter); // # S T U M
bool IsTypeFolderLetter(const QString& letter);
bool IsLeafLetter(const QString& letter);

// One node of the log tree as planned from Log_Head.
struct TreeNodePlan {
    QString key;
    QString text;
    QChar letter;
    int parent = -1;   // index in the plan; -1 for the root
    QVariantList values; // the column values the node stands for (its condition)
};

// The distinct identifier rows of Log_Head that the tree is made from.
// Station and user IDs, read only when the tree is grouped by them, are
// held beside the row and shared by rows that repeat them, so a library
// of many serial numbers keeps little more than its serial numbers.
struct TreeSourceRow {
    QVariant serialNo, folderID;
    int types = 0;

    TreeSourceRow() = default;
    TreeSourceRow(QVariant serial, QVariant station, QVariant user, QVariant folder, int types);

    const QVariant& stationID() const { return m_ids ? m_ids->station : Unread(); }
    const QVariant& userID() const { return m_ids ? m_ids->user : Unread(); }
    // Shares the station and user IDs of another row.
    void shareIds(const TreeSourceRow& other) { m_ids = other.m_ids; }
    void setIds(QVariant station, QVariant user);

    // A column of the row as a tree level reads it.
    using Column = const QVariant& (*)(const TreeSourceRow&);
    static const QVariant& SerialOf(const TreeSourceRow& r) { return r.serialNo; }
    static const QVariant& StationOf(const TreeSourceRow& r) { return r.stationID(); }
    static const QVariant& UserOf(const TreeSourceRow& r) { return r.userID(); }
    static const QVariant& FolderOf(const TreeSourceRow& r) { return r.folderID; }

private:
    struct Ids {
        QVariant station, user;
    };
    static const QVariant& Unread();
    std::shared_ptr<const Ids> m_ids;
};
Q_DECLARE_TYPEINFO(TreeSourceRow, Q_RELOCATABLE_TYPE);

// The text a tree node shows for a value of its level: the value without its
// outer blanks, or the placeholder of its kind of identifier when nothing is left.
QString TreeNodeText(const QVariant& v, int idKind);

// The query that reads the rows above for a tree grouped by the boxes
// chosen (serial number, station ID, user ID): only the columns of the
// levels shown are read, the others stay Null, so a log table of many serial
// numbers gives few rows when the tree is grouped by folder only.
QString TreeSourceSql(bool bySerial, bool byStation, bool byUser);
// Reads the rows above. False with the engine's text when the query fails.
// beforeRows, when given, runs once the query is open and before a row is
// made (what the rows replace is gone by then).
bool ReadTreeSource(QSqlDatabase& db, bool bySerial, bool byStation, bool byUser, QList<TreeSourceRow>& rows,
    QString* error, const std::function<void()>& beforeRows = {});

// Plans the tree: the root "0 #", the group levels chosen by the three boxes
// (serial number, station ID, user ID), the folder level, the type folders.
// Nodes come depth first, each level sorted by its text; keys are unique,
// each still ending in one blank and its letter.
QList<TreeNodePlan> PlanLogTree(const QList<TreeSourceRow>& rows, bool bySerial, bool byStation, bool byUser,
    bool showPowerEvents);

// Opens "SELECT DISTINCT column FROM Log_Head WHERE (condition) ORDER BY
// orderBy" with the condition bound; column is a LogColumn name or "*".
// False with the engine's text when the statement fails.
bool OpenDistinctLogHead(QSqlDatabase& db, QSqlQuery& q, const QString& column, const LogCondition& condition,
    const QString& orderBy, QString* error);
