#pragma once
// Deleting stored logs, apart from the window: the Log_Head rows chosen by a
// bound condition, every detail row that belongs to them, and their trend
// data files. The rows go in one transaction; the files only after it has
// been committed, and only the log's own file below the data folder.
#include "LibraryKeys.h"

#include <QString>
#include <QStringList>

struct DeleteResult {
    bool ok = false;
    QString error;         // why nothing was deleted
    int logs = 0;          // Log_Head rows deleted
    QStringList files;     // trend files removed
    QStringList keptFiles; // trend files that could not be removed (rows are gone)
};

// The tables whose rows carry a log's SeqNo in RelNo.
const QStringList& LogDetailTables();

// Every log whose Log_Head row matches condition (every log when it is
// empty), with its detail rows and trend file.
DeleteResult DeleteLogs(const QString& databasePath, const QString& dataFolder, const LogCondition& condition);

// How many Log_Head rows match condition; -1 (with the engine's text in
// error) when the count fails.
int CountLogs(const QString& databasePath, const LogCondition& condition, QString* error = nullptr);

// Every log, then the data folder emptied (made again when it is gone).
DeleteResult DeleteAllLogs(const QString& databasePath, const QString& dataFolder);

// The trend data file of a stored log when it lies below dataFolder (a
// symbolic link is never followed out of it); empty otherwise.
QString OwnTrendFile(const QString& dataFolder, const QString& folderID, const QString& names);
