/*
 * Carries a save from a proposed name to a finished file. RunExportSave offers a name, completes
 * the answer by the chosen filter's type, asks first about a changed type and then about an
 * existing file, and writes only after that, so a No to either question leaves the disk untouched.
 * CompletedSavePath does the same naming and asking for a caller that has its own dialog and its
 * own writing. Filter indexes count from 1, while the list they point into counts from 0.
 */
#include "ExportSave.h"

#include "Dialogs.h"
#include "Globals.h"
#include "ResText.h"
#include "SafeSave.h"
#include "HeldProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kTextOverwrite = 5307;  // "File Found. Over Write OK?"
constexpr int kTitleOverwrite = 5308; // "Override"
constexpr int kTitleExport = 5158;    // "Export"
constexpr int kTextWriteFailed = 5716;
// Filled, in this order, with the typed name, its extension, the extension to be written and the
// full name to be written.
constexpr int kTextOtherType = 22938;
constexpr int kTextWritingPercent = 23056; // "Now Writing ~1 %"
constexpr int kTextCancelledNone = 23057;
// Filled with the path of the old file that is still there.
constexpr int kTextCancelledKept = 23252;

// A name typed with the extension of another type the program writes (a
// bitmap named x.csv) is not written under the chosen type's name in
// silence: the user says whether to.
bool mayTakeTypesName(QWidget* parent, const QString& typed, const QString& path, const QString& title)
{
    // WithTypeExtension keeps the name, adds to its end or swaps its extension. Only a swap, such
    // as x.csv to x.bmp, gives a path that no longer starts with what was typed.
    if (typed.isEmpty() || path.startsWith(typed))
        return true; // as typed, or an extension added
    const QString text = LoadResText(kTextOtherType, QDir::toNativeSeparators(typed), QFileInfo(typed).suffix(),
        QFileInfo(path).suffix(), QDir::toNativeSeparators(path));
    // Any answer other than vbYes counts as No.
    return AppDialogs().MsgBox(parent, text, int(vbYesNo) | vbQuestion, title) == vbYes;
}

bool writeFile(const ExportSaveJob& job, const QString& path, int filterIndex, QString& error, const ExportStep& step)
{
    // A job without a write function fails here; calling an empty std::function would throw.
    return SaveWholeFile(
        path,
        [&](QIODevice& out, QString& reason) { return job.write && job.write(out, filterIndex, reason, step); },
        &error);
}

} // namespace

QString ProposeExportPath(const QString& lastSavePath, const QString& startDir, bool bitmap)
{
    const QString ext = bitmap ? QStringLiteral("bmp") : QStringLiteral("csv");
    if (lastSavePath.isEmpty()) {
        QString dir = startDir;
        if (!dir.endsWith(u'/'))
            dir += u'/';
        return dir + QStringLiteral("Sample.") + ext;
    }
    // A match in any case keeps the old spelling, so RUN.CSV stays; run.bmp becomes run.csv when a
    // text is exported.
    if (lastSavePath.right(3).compare(ext, Qt::CaseInsensitive) == 0)
        return lastSavePath;
    return lastSavePath.left(lastSavePath.size() - 3) + ext;
}

QStringList QtFiltersFromList(const QString& pipeList)
{
    // Names and patterns alternate: "Text|*.txt" becomes "Text (*.txt)". A pair with an empty name
    // is dropped, so a filter index counts the filters kept, not the pairs in the list.
    const QStringList parts = pipeList.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (name.isEmpty())
            continue;
        // Qt reads the patterns from the parentheses of the name.
        filters << (name.contains(u'(') ? name : name + QStringLiteral(" (") + pattern + u')');
    }
    return filters;
}

QString FilterExtension(const QString& qtFilter)
{
    // Only the first pattern counts: "Text (*.txt *.csv)" gives txt. For "*.*" the loop stops at
    // once on the second star, and WithTypeExtension takes the empty result as a sign to leave the
    // name alone.
    const qsizetype star = qtFilter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return QString();
    QString ext;
    for (qsizetype i = star + 2; i < qtFilter.size() && qtFilter[i].isLetterOrNumber(); ++i)
        ext += qtFilter[i];
    return ext;
}

QString WithTypeExtension(const QString& path, const QString& ext, const QStringList& allowed)
{
    if (path.isEmpty() || ext.isEmpty())
        return path;
    const QString name = QFileInfo(path).fileName();
    if (name.endsWith(u'.'))
        return path + ext;
    // Searching the file name alone keeps dots in folder names out of it. With dot > 0 a name like
    // .data has no extension and becomes .data.csv.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot > 0 ? name.mid(dot + 1) : QString();
    if (suffix.isEmpty())
        return path + u'.' + ext;
    if (suffix.compare(ext, Qt::CaseInsensitive) == 0 || allowed.contains(suffix, Qt::CaseInsensitive))
        return path;
    // The types the program writes: one never goes under another's name.
    static const QStringList written = { QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("bmp"),
        QStringLiteral("pdf") };
    // With ext bmp, x.csv loses its last 3 characters and x. gets bmp.
    if (written.contains(suffix, Qt::CaseInsensitive))
        return path.left(path.size() - suffix.size()) + ext;
    // An unknown suffix is taken as part of the name: run.1 becomes run.1.csv.
    return path + u'.' + ext;
}

bool MayOverwrite(QWidget* parent, const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    // the name written, which the typed one may not have shown
    const QString text
        = QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") + LoadResText(kTextOverwrite);
    return AppDialogs().MsgBox(parent, text, int(vbYesNo) | vbQuestion, LoadResText(kTitleOverwrite))
        == vbYes;
}

QString CompletedSavePath(QWidget* parent, const QString& typed, const QString& ext, const QStringList& allowed)
{
    const QString path = WithTypeExtension(typed, ext, allowed);
    // The tests stop at the first that fails: an empty path raises no question, and a refused type
    // change never reaches the overwrite question.
    if (path.isEmpty() || !mayTakeTypesName(parent, typed, path, LoadResText(5001)) || !MayOverwrite(parent, path))
        return QString();
    return path;
}

QString ExportFailureText(const QString& path, const QString& reason)
{
    return LoadResText(kTextWriteFailed, QDir::toNativeSeparators(path), reason);
}

ExportSaveOutcome RunExportSave(const ExportSaveJob& job)
{
    Dialogs& dialogs = AppDialogs();
    const QString proposal = ProposeExportPath(job.lastSavePath ? *job.lastSavePath : QString(), job.startDir, job.bitmap);
    int filterIndex = 1;
    const QStringList filters = QtFiltersFromList(job.filterList);
    const QString typed = dialogs.SaveFileNameFiltered(job.parent, LoadResText(kTitleExport), proposal, filters, filterIndex);
    if (typed.isEmpty())
        return ExportSaveOutcome::Cancelled;
    // The chosen type's extension; the text exports share one text, so any
    // of their extensions stays as typed.
    QStringList allowed;
    for (const QString& f : filters)
        allowed << FilterExtension(f);
    // value() gives an empty filter for an index outside the list; the extension is then empty too
    // and the name stays as typed.
    const QString path = WithTypeExtension(typed, FilterExtension(filters.value(filterIndex - 1)), allowed);
    if (!mayTakeTypesName(job.parent, typed, path, LoadResText(kTitleExport)) || !MayOverwrite(job.parent, path))
        return ExportSaveOutcome::Declined;

    // (a cancel says whether a file of that name was kept)
    const bool existed = QFileInfo::exists(path);
    QString error;
    bool ok = false;
    bool stopped = false;
    // These writes cannot be cancelled: the step always returns true and only lets pending events
    // run, so windows still repaint.
    if (job.bitmap || job.quiet) {
        ok = writeFile(job, path, filterIndex, error, [](int64_t, int64_t) {
            QCoreApplication::processEvents();
            return true;
        });
    } else {
        // Lives in this block only, so it is destroyed before any message box below opens.
        HeldProgress busy(job.parent, 8);
        // how far, told in whole percent
        ok = writeFile(job, path, filterIndex, error, [&busy](int64_t done, int64_t total) {
            // Multiplied before dividing, since 150 / 600 in whole numbers would be 0 instead of
            // 25. A total of 0 reads as 0 percent.
            const int64_t percent = total > 0 ? std::clamp<int64_t>(done * 100 / total, 0, 100) : 0;
            return busy.Step(LoadResText(kTextWritingPercent, static_cast<int>(percent)));
        });
        // A write that completed although Cancel was pressed still counts as saved.
        stopped = !ok && busy.Cancelled();
    }
    // cancelled: the half file never took the name, and an old one stays as it was
    if (stopped) {
        // The old file is reported as kept only if it was there before the write and still is.
        const bool kept = existed && QFileInfo::exists(path);
        dialogs.MsgBox(job.parent,
            kept ? LoadResText(kTextCancelledKept, QDir::toNativeSeparators(path)) : LoadResText(kTextCancelledNone),
            int(vbOKOnly) | vbInformation, LoadResText(kTitleExport));
        return ExportSaveOutcome::Stopped;
    }
    if (!ok) {
        dialogs.MsgBox(job.parent, ExportFailureText(path, error), int(vbOKOnly) | vbExclamation, LoadResText(kTitleExport));
        return ExportSaveOutcome::Failed;
    }
    if (job.lastSavePath)
        *job.lastSavePath = path;
    return ExportSaveOutcome::Saved;
}
