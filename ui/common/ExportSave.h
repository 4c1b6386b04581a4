#pragma once
// The file step of a browse window's Export, shared by the Log Browse panel
// and the alarm-trend viewer: the proposed name from the last saved path, the
// Save dialog with the filters of a string-table list, the overwrite question,
// and the write through QSaveFile, so an old file stays whole until the new
// one is complete. A text write runs with BusyState 8, the "Now Writing"
// progress window (how far, and Cancel once the write tells how far it has
// come), the hourglass and the window's input off (its controls stay as they
// are); all of them come back however the write ends.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;
class QWidget;

// The proposal: the last saved path with its last three characters made
// "csv" (or "bmp") unless they already read so in any case; with nothing saved
// yet, startDir + "/" (unless it ends with one) + "Sample.csv" (or ".bmp").
QString ProposeExportPath(const QString& lastSavePath, const QString& startDir, bool bitmap);

// A string-table filter list "Name (*.csv)|*.csv|..." as Qt filters, one per
// name and pattern pair ("Name (*.csv)"); a lone trailing item is dropped.
QStringList QtFiltersFromList(const QString& pipeList);

// The extension of a Qt filter ("Comma csv (*.csv)" gives "csv"); empty
// when it names none.
QString FilterExtension(const QString& qtFilter);

// The path a Save dialog's answer stands for, for a file of the chosen type
// (extension ext): a name without extension gets ext; one with an extension
// of a type the program writes other than those allowed (a bitmap named
// x.csv) gets ext in its place (the saves ask first whether to); any other
// keeps its name and gets ext added. An extension in allowed (ext itself
// always) stays as typed.
QString WithTypeExtension(const QString& path, const QString& ext, const QStringList& allowed = {});

// True when path does not exist or the user, asked about that very name,
// lets it be replaced.
bool MayOverwrite(QWidget* parent, const QString& path);

// A name typed in a plain Save dialog (which asks nothing about overwriting),
// completed by WithTypeExtension; a name of another type is asked about
// before it is changed, an existing completed name once, by that name. Empty
// when the dialog was cancelled or a question answered No.
QString CompletedSavePath(QWidget* parent, const QString& typed, const QString& ext, const QStringList& allowed = {});

// The message text of a failed write (path and the system's reason).
QString ExportFailureText(const QString& path, const QString& reason);

// Told by a long write between its pieces how far it has come (done of
// total); false once the user pressed Cancel: the write then stops and fails.
using ExportStep = std::function<bool(int64_t done, int64_t total)>;

struct ExportSaveJob {
    QWidget* parent = nullptr;          // parent of the dialogs; its window's input is off while a text is written
    QString* lastSavePath = nullptr;    // the proposal's source; set after a complete write only
    QString startDir;
    bool bitmap = false;                // a .bmp proposal; no progress window, hourglass or BusyState
    bool quiet = false;                 // a text written without progress window or BusyState (the trend viewer)
    QString filterList;                 // the string-table text of the filters
    // Writes the content for the chosen filter (from 1) into out, telling step
    // how far it has come. False with error set when it cannot or was cancelled.
    std::function<bool(QIODevice& out, int filterIndex, QString& error, const ExportStep& step)> write;
};

enum class ExportSaveOutcome {
    Cancelled, // the Save dialog was cancelled
    Declined,  // a question (another type's name, overwrite) was answered No
    Saved,
    Failed,    // the message has been shown; an old file is unchanged
    Stopped,   // cancelled while written: no file under the name, an old one unchanged (said so)
};

ExportSaveOutcome RunExportSave(const ExportSaveJob& job);
