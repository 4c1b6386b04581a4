#pragma once
// What a store leaves beside the trend files while it runs, recorded as it
// makes it. Each name a trend file takes beside its place (the decode's
// "<file>.Dat.<pid>.new", a step's "<file>.Dat.step<n>.pending", the final
// "<file>.Dat.<digest>.pending") is written into this process's list in the
// data folder, "ZD4400.<pid>.asides" (a line each, relative to the data
// folder), before a file takes it. What a cut step left is found from these
// lists (FinishTrendPlacements), never by walking the data folder. The list
// goes once nothing it names is left.
#include <QString>
#include <QStringList>

#include <vector>

// Records path (below DataFolder) before a file is made or renamed there;
// false, with the system's reason, when it cannot be recorded: the file
// must then not be made.
bool RecordTrendAside(const QString& path, QString* reason = nullptr);
// The file recorded at path is gone (placed or removed); the list goes
// once every name this process recorded is gone.
void TrendAsideGone(const QString& path);
// Puts this process's list on the disk: before a commit whose rows a waiting
// file's name carries, that name must be found after a power cut.
bool SyncTrendAsides(QString* reason = nullptr);

// A list in the data folder.
struct TrendAsideList {
    QString file;
    // another process that still runs: its steps may be under way
    bool ownerRuns = false;
    QStringList paths; // each once, below DataFolder
};
// Every list in DataFolder, this process's among them; false, with the
// reason naming the list, when one cannot be read (the others are given).
bool ReadTrendAsideLists(std::vector<TrendAsideList>& lists, QString* error = nullptr);
// After the lists of processes no longer running and this one's were
// finished: what is left of them (files that are still there) becomes this
// process's list, and those lists go. False, with the reason, when the list
// cannot be written (the lists then stay).
bool KeepTrendAsides(const std::vector<TrendAsideList>& finished, const QStringList& left, QString* error = nullptr);
