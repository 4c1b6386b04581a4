#pragma once
// What a store leaves beside the trend files while it runs, recorded as it
// makes it. Each name a trend file takes beside its place (the decode's
// "<file>.Dat.<pid>.new", a step's "<file>.Dat.step<n>.pending", the final
// "<file>.Dat.<digest>.pending") is written into this process's list in the
// data folder, "ZD4400.<pid>.asides" (a line each, "YY/MM/<name>" relative
// to the data folder), before a file takes it. What a cut step left is found
// from these lists (FinishTrendPlacements), never by walking the data
// folder. The list goes once nothing it names is left.
//
// A process holds a lock on its list while the list exists: a list nobody
// holds belongs to no running copy of the program, whatever process has its
// number now. (Where the file system keeps no locks, a process of that
// number that runs this program counts as its owner.)
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Records path (below DataFolder) before a file is made or renamed there;
// false, with the system's reason, when it cannot be recorded: the file
// must then not be made.
bool RecordTrendAside(const QString& path, QString* reason = nullptr);
// The file recorded at path is gone (placed or removed); the list goes
// once every name this process recorded is gone.
void TrendAsideGone(const QString& path);
// Held over a download's store steps: the list that names nothing is emptied
// in place instead of removed, so that it is made, and its folder synced,
// once a download rather than once a step; it goes when the last hold ends
// and it names nothing. (Emptied or not, it names every file still aside.)
class TrendAsideDownload {
public:
    TrendAsideDownload();
    ~TrendAsideDownload();
    TrendAsideDownload(const TrendAsideDownload&) = delete;
    TrendAsideDownload& operator=(const TrendAsideDownload&) = delete;
};
// Puts this process's list on the disk: before a commit whose rows a waiting
// file's name carries, that name must be found after a power cut.
bool SyncTrendAsides(QString* reason = nullptr);

// The largest list read, and the longest line in one.
constexpr qint64 kTrendAsideListLimit = 16 << 20;
constexpr int kTrendAsideLineLimit = 4096;

// One name of a list: a file beside a trend file in a month folder.
struct TrendAsideName {
    QByteArray year, month, name; // "YY/MM/<name>" as the list holds it
    QByteArray digest; // of the rows it waits for; empty: none (not final yet, or the decode's)
    bool decoded = false; // the decode's "<file>.Dat.<pid>.new"
    qsizetype targetEnd = 0; // name's first targetEnd bytes: the trend file's ("<file>.Dat")
    QString Relative() const;
    QString Target() const;
};
// The parts of a line when it is a plain name of that shape (no control
// character, no "." or ".." part, nothing absolute); false for anything else.
bool ParseTrendAside(QByteArrayView line, TrendAsideName& out);

// A list in the data folder, open while it is finished (and locked when it
// is another process's).
struct TrendAsideList {
    QString file;
    // another copy of the program that still runs: its steps may be under way
    bool ownerRuns = false;
    // why it cannot be used, naming it (empty: it can); it is left as it is
    QString unusable;
    bool mayNameAny = false; // unusable, and its names cannot be read
    std::shared_ptr<int> handle;
};
// Every list in DataFolder, this process's among them; false, with the
// reason naming the list, when one cannot be opened (it is then given with
// its reason in unusable).
bool ReadTrendAsideLists(std::vector<TrendAsideList>& lists, QString* error = nullptr);
// Hands each name of a list to each, line by line (never the whole list in
// memory). A list larger than the limit, or with a line that is not a plain
// name of that shape, is not used at all: false, with list.unusable set and
// nothing handed on.
bool ForEachTrendAside(TrendAsideList& list, const std::function<void(const TrendAsideName&)>& each);
// Whether an unusable list may name one of targets ("YY/MM/<file>.Dat"):
// a list that cannot be read may name anything, and so may one larger than
// the limit, which is not read at all.
bool TrendAsideListNames(const TrendAsideList& list, const QSet<QString>& targets);

// A month folder of the data folder, opened part by part without following
// a link: -1 (errno set) when it cannot be, ELOOP or ENOTDIR when a link or
// something else than a folder lies on the way. Closed with the object.
class TrendAsideFolders {
public:
    TrendAsideFolders() = default;
    ~TrendAsideFolders();
    TrendAsideFolders(const TrendAsideFolders&) = delete;
    TrendAsideFolders& operator=(const TrendAsideFolders&) = delete;
    int Month(const QByteArray& year, const QByteArray& month);

private:
    int m_data = -1;
    QByteArray m_key;
    int m_month = -1;
    int m_monthError = 0;
};

// After the lists of processes no longer running and this one's were
// finished: what is left of them (files that are still there) becomes this
// process's list, and those lists go. False, with the reason, when the list
// cannot be written (the lists then stay).
bool KeepTrendAsides(const std::vector<TrendAsideList>& finished, const QStringList& left, QString* error = nullptr);
