#pragma once
// The rows of the Data panel's log list, kept as the query read them: a
// listing costs one small record per log, and the texts, images and keys of
// a row are made when the view asks for them (the rows on screen).
#include "LibraryKeys.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Columns 2-5 (SerialNo, StationID, UserID, Dates) of a row, and its
    // KeptRest (for the note of a partial log).
    using Columns = std::array<QVariant, 5>;
    // One item: a stored log (its Log_Head values), a period of snapshots or
    // leak checks, or a child node of a group (texts made when listed).
    struct Row {
        QString text;      // column 1: the item text, which the list sorts on
        QVariant names;    // a log's stored name (untrimmed)
        QString key;       // a node or period item's key; empty: SeqNo and leaf
        int seqNo = 0;
        int image = 0;     // index in the model's image keys
        bool filled = true; // false: a log's columns 2-5 still to be read
        bool partial = false; // a log stored only in part (its row's LunchBreak below)
        qint64 lunchBreak = 0;
        // a group row without a key: its key is the listing's key prefix,
        // its text, a blank and this letter (made when asked for)
        QChar keyLetter;
        // columns 2-5 as listed (a log's stored values); made when one is
        // set, so a listed log costs no more than its item text
        std::unique_ptr<Columns> cells;
        QVariant& cell(int c)
        {
            if (!cells)
                cells = std::make_unique<Columns>();
            return (*cells)[static_cast<size_t>(c)];
        }
        QVariant cellValue(int c) const { return cells ? (*cells)[static_cast<size_t>(c)] : QVariant(); }
    };
    // Reads columns 2-5 of the logs with these SeqNos; false when they
    // cannot be read.
    std::function<bool(const QList<int>& seqNos, QHash<int, Columns>& out)> Fill;
    enum Column4 { StoredDate, Texts };

    explicit LogListModel(QObject* parent = nullptr);

    // A new listing: headings, rows in query order, whether column 5 holds
    // stored dates (shown as "General Date"), the leaf letter and kind of
    // log rows, and the conditions of the rows that are no single log.
    // sorted: in ascending order of the item text at once, as Sort(false)
    // leaves it, so the view lays out and reads the rows it shows once.
    void Reset(const QStringList& headings, std::vector<Row> rows, Column4 column4, QChar leaf, int logType,
        QHash<QString, LogCondition> conditions, bool sorted = false);
    // No rows (the headings stay): a new listing is read without the last
    // one held beside it.
    void Release();
    QString Heading(int column) const { return m_headings.value(column); }
    // Image keys in use; a row's image is an index in them.
    int ImageIndex(const QString& key);
    void setImages(const QHash<QString, QIcon>* images) { m_images = images; }

    // Stable sort on the item text, as the list sorts.
    void Sort(bool descending);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A group row's own term: the column of its node and the values the
    // node stands for, one value held as it is (most nodes stand for one),
    // several as one list (no stored value is a list). No column: the row
    // adds no term.
    struct OwnTerm {
        QVariant value;
        std::optional<LogColumn> column;
    };
    // The conditions of the rows of a group listing, in the order of its
    // rows: each row's own term before the terms of the node listed, which
    // every row shares, so a list of many nodes keeps a value a row.
    // keyPrefix: of the rows with a key letter.
    void setGroupConditions(LogCondition shared, std::vector<OwnTerm> own, QString keyPrefix = QString());

    // By view row.
    QString Key(int row) const;
    QString Text(int row, int column) const;
    // View row of a key; -1 when no row has it.
    int RowOf(const QString& key) const;
    // The widest item text of the rows marked as stored in part (with the
    // mark), in fm; 0 when none is.
    int MarkedTextWidth(const QFontMetrics& fm) const;
    // The logs the row stands for, by the values it was listed with.
    std::optional<LogCondition> Shown(int row) const;
    void RemoveRow(int row);

private:
    const Row& rowAt(int row) const { return m_rows[static_cast<size_t>(m_order[static_cast<size_t>(row)])]; }
    // Query order, then stably sorted on the item text.
    void order(bool descending);
    // Reads the columns of the unread rows in the block of view rows around row.
    void fill(int row) const;
    QString keyOf(const Row& r) const;
    // A stored log's row (its key is its SeqNo and the leaf letter).
    static bool isLogRow(const Row& r) { return r.key.isEmpty() && r.keyLetter.isNull(); }

    QStringList m_headings;
    mutable std::vector<Row> m_rows;
    std::vector<int> m_order; // view row -> row
    Column4 m_column4 = Texts;
    QChar m_leaf;
    int m_logType = 0;
    QHash<QString, LogCondition> m_conditions;
    LogCondition m_shared; // of the group listing's rows
    std::vector<OwnTerm> m_own; // by row; empty but for a group listing
    QString m_keyPrefix;
    QStringList m_imageKeys;
    const QHash<QString, QIcon>* m_images = nullptr;
};
