// The file step of Export: proposal, filters, overwrite question, the write
// through QSaveFile and what it puts back when the write fails.
#include "BusyState.h"
#include "Dialogs.h"
#include "ExportSave.h"
#include "Globals.h"
#include "ResText.h"
#include "TestUtil.h"
#include "frmUpload.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include "Language.h"
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Checks how an export or plain save arrives at its file name, and what RunExportSave does with
// the file, the busy state and the window around the write. The first tests call the naming
// functions alone with tables of typed and expected names. The ExportSaveRun tests build a job
// around a writer lambda, let scripted dialogs answer the Save dialog and the questions in order,
// and look at the state both from inside the writer and after the run. Every run must leave the
// busy state at 0, while the remembered save path changes only on success. The last test only
// makes pictures, and only on request.
TEST(ExportSave, ProposedNames)
{
    // With no last path the name is Sample in the start folder, without doubling a slash that ends
    // it. A last path wins over the start folder: it stays as it is when its extension fits in
    // either case, otherwise only the extension changes, so /d/x.bmp becomes /d/x.csv for a text
    // export.
    const struct {
        const char* last;
        const char* start;
        bool bitmap;
        const char* proposed;
    } cases[] = {
        { "", "/w", false, "/w/Sample.csv" },
        { "", "/w/", false, "/w/Sample.csv" },
        { "", "/", false, "/Sample.csv" },
        { "", "/w", true, "/w/Sample.bmp" },
        { "D:\\y.CSV", "/w", false, "D:\\y.CSV" },
        { "/d/y.CSV", "/w", false, "/d/y.CSV" },
        { "/d/x.bmp", "/w", false, "/d/x.csv" },
        { "/d/y.txt", "/w", false, "/d/y.csv" },
        { "/d/y.csv", "/w", true, "/d/y.bmp" },
        { "/d/y.BMP", "/w", true, "/d/y.BMP" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposeExportPath(c.last, c.start, c.bitmap), QString(c.proposed)) << c.last << " " << c.start;
}

// The overwrite question of a plain Save dialog (the PDF print, the station
// and user lists) is asked once, about the name written, whatever was typed.
TEST(ExportSave, OverwriteAskedOnTheNameWritten)
{
    const struct {
        const char* typed;
        QStringList existing;
        const char* written; // "" when the answer No keeps everything
        bool asked;
    } cases[] = {
        { "r", { "r.pdf" }, "", true },     // completed name exists
        { "r.pdf", { "r.pdf" }, "", true }, // typed name exists
        { "r.PDF", { "r.PDF" }, "", true },
        { "r", { "r" }, "r.pdf", false },   // only the typed one exists: it stays
        { "r", {}, "r.pdf", false },
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the files of one case from raising the question in the
        // next.
        QTemporaryDir dir;
        for (const QString& name : c.existing) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ScriptedDialogs dialogs;
        // No is scripted even where no question is expected; there the name must come back all the
        // same, which shows the answer was not used.
        dialogs.msgAnswers = { vbNo };
        SetAppDialogs(&dialogs);
        const QString got = CompletedSavePath(nullptr, dir.filePath(c.typed), QStringLiteral("pdf"));
        // The pointer is cleared before the checks, because a failing ASSERT leaves the function
        // at once and would otherwise leave it pointing at a destroyed local.
        SetAppDialogs(nullptr);
        // An empty expected name stands for an empty result, not for the folder path that filePath
        // would give.
        EXPECT_EQ(got, *c.written ? dir.filePath(c.written) : QString()) << c.typed;
        ASSERT_EQ(dialogs.asked.size(), c.asked ? 1 : 0) << c.typed;
        if (c.asked) {
            const QString name = dir.filePath(c.existing[0]);
            EXPECT_EQ(dialogs.asked[0].text, QDir::toNativeSeparators(name) + "\r\n\r\n" + LoadResText(5307)) << c.typed;
            EXPECT_EQ(dialogs.asked[0].title, LoadResText(5308));
        }
    }
    // A name of another type the program writes: written under the chosen
    // type's name only when the user says so; the file of that name stays.
    QTemporaryDir dir;
    QFile text(dir.filePath("r.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    // The file r.pdf is never created here, so the single question in each round is the one about
    // the type, not the one about overwriting.
    for (const int answer : { vbNo, vbYes }) {
        ScriptedDialogs dialogs;
        dialogs.msgAnswers = { answer };
        SetAppDialogs(&dialogs);
        const QString got = CompletedSavePath(nullptr, dir.filePath("r.txt"), QStringLiteral("pdf"));
        SetAppDialogs(nullptr);
        EXPECT_EQ(got, answer == vbYes ? dir.filePath("r.pdf") : QString());
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked[0].text,
            LoadResText(22938, QDir::toNativeSeparators(dir.filePath("r.txt")), "txt", "pdf",
                QDir::toNativeSeparators(dir.filePath("r.pdf"))));
        EXPECT_TRUE(QFile::exists(dir.filePath("r.txt")));
    }
}

TEST(ExportSave, FiltersByList)
{
    // The resource holds names and patterns parted by bars, and each pair becomes one Qt filter:
    // "Plain|*.dat" turns into "Plain (*.dat)".
    EXPECT_EQ(QtFiltersFromList(LoadResText(5701)),
        QStringList({ "Comma csv (*.csv)", "Tab csv (*.csv)", "Text Comma (*.txt)" }));
    EXPECT_EQ(QtFiltersFromList(LoadResText(5703)).size(), 5);
    EXPECT_EQ(QtFiltersFromList(LoadResText(5704)).size(), 4);
    EXPECT_EQ(QtFiltersFromList(LoadResText(5712)), QStringList({ "Bitmap bmp (*.bmp)" }));
    EXPECT_EQ(QtFiltersFromList("Plain|*.dat"), QStringList({ "Plain (*.dat)" }));
}

// The name the Save dialog answered, made the chosen type's: the extension
// added when none is typed, another written type's replaced, any other kept.
TEST(ExportSave, TypeExtension)
{
    const QStringList text { "csv", "txt" };
    // An extension in the allowed list stays even when another was chosen, so trend.txt is kept
    // under csv, while trend.bmp becomes trend.csv. An ending that is no written type, such as
    // .2024, counts as part of the name and gets the extension added. A dot in a folder name or at
    // the start of the file name begins no extension, and an empty name stays empty.
    const struct {
        const char* typed;
        const char* ext;
        QStringList allowed;
        const char* path;
    } cases[] = {
        { "/d/alarm-jp", "pdf", {}, "/d/alarm-jp.pdf" },
        { "/d/alarm-jp.", "pdf", {}, "/d/alarm-jp.pdf" },
        { "/d/a.PDF", "pdf", {}, "/d/a.PDF" },
        { "/d/a.csv", "pdf", {}, "/d/a.pdf" },
        { "/d/iv-jp.csv", "bmp", { "bmp" }, "/d/iv-jp.bmp" },
        { "/d/iv-jp.CSV", "bmp", { "bmp" }, "/d/iv-jp.bmp" },
        { "/d/iv-jp", "bmp", { "bmp" }, "/d/iv-jp.bmp" },
        { "/d/trend", "csv", text, "/d/trend.csv" },
        { "/d/trend", "txt", text, "/d/trend.txt" },
        { "/d/trend.txt", "csv", text, "/d/trend.txt" },
        { "/d/trend.bmp", "csv", text, "/d/trend.csv" },
        { "/d/run.2024", "csv", text, "/d/run.2024.csv" },
        { "/d.x/trend", "csv", text, "/d.x/trend.csv" },
        { "/d/.csv", "bmp", { "bmp" }, "/d/.csv.bmp" },
        { "", "csv", text, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithTypeExtension(c.typed, c.ext, c.allowed), QString(c.path)) << c.typed << " " << c.ext;
    EXPECT_EQ(FilterExtension("Comma csv (*.csv)"), "csv");
    EXPECT_EQ(FilterExtension("Bitmap bmp (*.bmp)"), "bmp");
    // A filter without a pattern in brackets gives no extension.
    EXPECT_EQ(FilterExtension("Any"), "");
}

// Runs the whole Save step against a temporary folder and a shown window whose one button counts
// its clicks, so a test can tell whether the window reacts to input during and after a write.
class ExportSaveRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppDialogs(&dialogs);
        window.setLayout(new QVBoxLayout);
        // The window owns the button as its child and deletes it, so the fixture must not.
        button = new QPushButton("other command", &window);
        window.layout()->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        path = dir.filePath("out.csv");
    }
    void TearDown() override { SetAppDialogs(nullptr); }

    // Wraps a writer that has no use for progress and passes it to the other overload. The number
    // of parameters of the lambda picks the overload: three come here, four go straight to the one
    // below.
    ExportSaveJob job(std::function<bool(QIODevice&, int, QString&)> write, bool bitmap = false)
    {
        return job([write](QIODevice& out, int index, QString& error, const ExportStep&) {
            return write(out, index, error);
        }, bitmap);
    }
    // The job holds pointers to the fixture's window and lastSave, so it must not outlive the
    // fixture, and a test sees a changed save path directly in lastSave.
    ExportSaveJob job(std::function<bool(QIODevice&, int, QString&, const ExportStep&)> write, bool bitmap = false)
    {
        ExportSaveJob j;
        j.parent = &window;
        j.lastSavePath = &lastSave;
        j.startDir = dir.path();
        j.bitmap = bitmap;
        j.filterList = LoadResText(bitmap ? 5712 : 5703);
        j.write = std::move(write);
        return j;
    }

    static frmUpload* progressWindow()
    {
        // Hidden progress windows are passed over, so null means that none is on show, not that
        // none exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmUpload*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    void clickButton()
    {
        // Press and release are sent through QApplication, so event filters on the application can
        // stop them; QPushButton::click() would reach the button without passing those filters.
        const QPointF p(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, p, button->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, p, button->mapToGlobal(p), Qt::LeftButton, {}, {});
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
    }

    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    QWidget window;
    QPushButton* button = nullptr;
    int clicks = 0;
    QString path;
    QString lastSave;
};

TEST_F(ExportSaveRun, WritesWithBusyStateAndPutsAllBack)
{
    dialogs.fileAnswers = { path };
    // Filter indexes count from one, so 4 is the fourth of the five filters offered.
    dialogs.filterIndexAnswers = { 4 };
    int seenIndex = 0;
    const ExportSaveOutcome outcome = RunExportSave(job([&](QIODevice& out, int index, QString&) {
        seenIndex = index;
        EXPECT_EQ(BusyState(), 8);
        frmUpload* progress = progressWindow();
        EXPECT_NE(progress, nullptr);
        if (progress)
            EXPECT_EQ(progress->lblUpload->text(), LoadResText(6058));
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // A click during the export changes nothing; the controls are not greyed.
        clickButton();
        EXPECT_TRUE(window.isEnabled());
        EXPECT_TRUE(button->isEnabled());
        // write returns the number of bytes taken, so a short write makes the writer report
        // failure.
        return out.write("a,b\r\n") == 5;
    }));
    EXPECT_EQ(outcome, ExportSaveOutcome::Saved);
    EXPECT_EQ(seenIndex, 4);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ReadAll(path), QByteArray("a,b\r\n"));
    EXPECT_EQ(lastSave, path);
    EXPECT_EQ(BusyState(), 0);
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.isEnabled());
    // Offered: the proposal on the start folder, five filters, and no question.
    EXPECT_EQ(dialogs.savedProposal, dir.path() + "/Sample.csv");
    // The style -2 marks the entry of the Save dialog itself in the asked list, so any other style
    // here would be a question or a message.
    EXPECT_EQ(dialogs.savedFilters.size(), 5);
    for (const auto& a : dialogs.asked)
        EXPECT_EQ(a.style, -2);
    // The same click that was swallowed during the write must count now, which shows that input is
    // let through again.
    clickButton();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ExportSaveRun, CancelAndNoWriteNothing)
{
    bool wrote = false;
    // The assignment is also the return value: the writer would report success and leave its trace
    // in wrote.
    auto write = [&](QIODevice&, int, QString&) { return wrote = true; };
    lastSave = dir.filePath("before.csv");
    // No file answer is scripted yet, so the Save dialog counts as cancelled.
    EXPECT_EQ(RunExportSave(job(write)), ExportSaveOutcome::Cancelled);

    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dialogs.fileAnswers = { path };
    dialogs.msgAnswers = { vbNo };
    EXPECT_EQ(RunExportSave(job(write)), ExportSaveOutcome::Declined);
    // The list covers both runs: the cancelled Save dialog, the second Save dialog and then the
    // overwrite question at index 2.
    ASSERT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(dialogs.asked[2].text, QDir::toNativeSeparators(path) + "\r\n\r\n" + LoadResText(5307));
    EXPECT_EQ(dialogs.asked[2].title, LoadResText(5308));
    EXPECT_EQ(dialogs.asked[2].style, int(vbYesNo) | vbQuestion);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    EXPECT_EQ(lastSave, dir.filePath("before.csv"));
    EXPECT_EQ(BusyState(), 0);
}

// A long write tells how far it has come and offers Cancel; cancelled, it
// leaves no file under the chosen name (an old one as it was) and says which:
// no file written, or the old one kept; the window answers no click
// meanwhile, its controls not greyed.
TEST_F(ExportSaveRun, ALongWriteShowsHowFarAndCanBeCancelled)
{
    // The round without a file comes first, since the second one creates it under the same path.
    for (const bool old : { false, true }) {
        SCOPED_TRACE(old ? "over an old file" : "new");
        if (old)
            ASSERT_TRUE(WriteAll(path, "old,contents\r\n"));
        dialogs.asked.clear();
        dialogs.fileAnswers = { path };
        dialogs.msgAnswers = { vbYes };
        QStringList shown;
        bool offered = false;
        const ExportSaveOutcome outcome = RunExportSave(job([&](QIODevice& out, int, QString& error, const ExportStep& step) {
            for (int64_t done = 0; done < 1000; done += 100) {
                out.write("a line of the export\r\n");
                frmUpload* progress = progressWindow();
                // The text is read after the step, which brings the label up to date. Cancel
                // pressed at 300 takes effect at the next step: the call for 400 returns false, so
                // only 0, 10, 20 and 30 percent are noted.
                if (!step(done, 1000)) {
                    error = "cancelled";
                    return false;
                }
                if (!progress)
                    continue;
                shown << progress->lblUpload->text();
                offered = progress->cmdUpload->isVisible() && progress->cmdUpload->isEnabled();
                clickButton();
                if (done == 300)
                    progress->cmdUpload->click();
            }
            return true;
        }));
        EXPECT_EQ(outcome, ExportSaveOutcome::Stopped);
        EXPECT_TRUE(offered);
        EXPECT_EQ(shown, QStringList({ LoadResText(23056, 0), LoadResText(23056, 10), LoadResText(23056, 20),
                             LoadResText(23056, 30) }));
        EXPECT_EQ(shown.value(3), "Now Writing 30 %");
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(QFileInfo::exists(path), old);
        if (old)
            EXPECT_EQ(ReadAll(path), QByteArray("old,contents\r\n"));
        // Hidden files are listed too, so a temporary file left beside the target would be
        // counted.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), old ? 1 : 0) << "no half file aside";
        ASSERT_EQ(dialogs.asked.size(), old ? 3 : 2) << "the Save dialog, the overwrite question, the cancel told";
        EXPECT_EQ(dialogs.asked.last().text,
            old ? LoadResText(23252, QDir::toNativeSeparators(path)) : LoadResText(23057));
        EXPECT_EQ(dialogs.asked.last().style, int(vbOKOnly) | vbInformation);
        EXPECT_EQ(dialogs.asked.last().title, LoadResText(5158));
        EXPECT_EQ(BusyState(), 0);
        EXPECT_EQ(progressWindow(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ExportSaveRun, FailedOverwriteKeepsTheOldFile)
{
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old,contents\r\n");
    old.close();
    lastSave = dir.filePath("before.csv");
    dialogs.fileAnswers = { path };
    // Yes answers the overwrite question and OK the failure message that follows it.
    dialogs.msgAnswers = { vbYes, vbOK };
    const ExportSaveOutcome outcome = RunExportSave(job([&](QIODevice& out, int, QString& error) {
        // These bytes go to the temporary file of QSaveFile, which replaces the target only on
        // commit, so the old contents survive the failure.
        out.write("half a file");
        error = "disk full";
        return false;
    }));
    EXPECT_EQ(outcome, ExportSaveOutcome::Failed);
    EXPECT_EQ(ReadAll(path), QByteArray("old,contents\r\n"));
    ASSERT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(dialogs.asked[2].text, ExportFailureText(path, "disk full"));
    EXPECT_TRUE(dialogs.asked[2].text.contains("disk full"));
    EXPECT_EQ(lastSave, dir.filePath("before.csv"));
    EXPECT_EQ(BusyState(), 0);
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.isEnabled());

    // A folder that does not exist: the file cannot even be made.
    dialogs.asked.clear();
    dialogs.fileAnswers = { dir.filePath("missing/out.csv") };
    // The writer would succeed, so the failure can only come from opening the file. With nothing
    // to overwrite, just the Save dialog and the failure message are listed.
    EXPECT_EQ(RunExportSave(job([](QIODevice&, int, QString&) { return true; })), ExportSaveOutcome::Failed);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(BusyState(), 0);
}

TEST_F(ExportSaveRun, BitmapLeavesBusyStateAlone)
{
    dialogs.fileAnswers = { dir.filePath("graph.bmp") };
    lastSave = dir.filePath("x.csv");
    const ExportSaveOutcome outcome = RunExportSave(job(
        [&](QIODevice& out, int index, QString&) {
            // A bitmap has one filter, hence index 1, and it is written without busy state,
            // progress window or wait cursor.
            EXPECT_EQ(index, 1);
            EXPECT_EQ(BusyState(), 0);
            EXPECT_EQ(progressWindow(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            return out.write("BM") == 2;
        },
        true));
    EXPECT_EQ(outcome, ExportSaveOutcome::Saved);
    // The proposal comes from the last save path x.csv, with the extension changed to that of the
    // bitmap.
    EXPECT_EQ(dialogs.savedProposal, dir.filePath("x.bmp"));
    EXPECT_EQ(dialogs.savedFilters, QStringList({ "Bitmap bmp (*.bmp)" }));
    EXPECT_EQ(lastSave, dir.filePath("graph.bmp"));
}

// The Save step writes under the chosen type's name: a text export named
// without extension gets the filter's; a bitmap typed as x.csv is written as
// x.bmp only when the user says so (the text file of that name untouched);
// and the overwrite question is about the file that is written.
TEST_F(ExportSaveRun, WritesUnderTheChosenTypesExtension)
{
    auto write = [](QIODevice& out, int, QString&) { return out.write("x") == 1; };
    dialogs.fileAnswers = { dir.filePath("alarm-jp") };
    dialogs.filterIndexAnswers = { 3 }; // Text Comma (*.txt)
    EXPECT_EQ(RunExportSave(job(write)), ExportSaveOutcome::Saved);
    EXPECT_TRUE(QFile::exists(dir.filePath("alarm-jp.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("alarm-jp")));
    EXPECT_EQ(lastSave, dir.filePath("alarm-jp.txt"));

    QFile text(dir.filePath("iv-jp.csv"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("a,b\r\n");
    text.close();
    const QString otherType = LoadResText(22938, QDir::toNativeSeparators(dir.filePath("iv-jp.csv")), "csv", "bmp",
        QDir::toNativeSeparators(dir.filePath("iv-jp.bmp")));
    // No comes first, while iv-jp.bmp does not exist; the Yes round creates it, and the last part
    // of this test relies on that file.
    for (const int answer : { vbNo, vbYes }) {
        dialogs.fileAnswers = { dir.filePath("iv-jp.csv") };
        dialogs.msgAnswers = { answer };
        dialogs.asked.clear();
        EXPECT_EQ(RunExportSave(job(write, true)), answer == vbYes ? ExportSaveOutcome::Saved : ExportSaveOutcome::Declined);
        ASSERT_EQ(dialogs.asked.size(), 2); // the Save dialog, then the question
        EXPECT_EQ(dialogs.asked[1].text, otherType);
        EXPECT_EQ(QFile::exists(dir.filePath("iv-jp.bmp")), answer == vbYes);
        EXPECT_EQ(ReadAll(dir.filePath("iv-jp.csv")), QByteArray("a,b\r\n"));
    }
    EXPECT_EQ(ReadAll(dir.filePath("iv-jp.bmp")), QByteArray("x"));
    // Counts only the overwrite questions, known by their closing text, because the list also
    // holds Save dialogs and questions about the type.
    auto questions = [this] {
        int n = 0;
        for (const auto& a : dialogs.asked)
            n += a.text.endsWith(LoadResText(5307)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(questions(), 0); // iv-jp.bmp was new: no question

    dialogs.fileAnswers = { dir.filePath("iv-jp") };
    dialogs.msgAnswers = { vbNo };
    // The typed iv-jp is completed to iv-jp.bmp, which the Yes round wrote, so the overwrite
    // question comes up and No declines it.
    EXPECT_EQ(RunExportSave(job(write, true)), ExportSaveOutcome::Declined);
    // The list was not cleared since the count of 0 above, so this one question belongs to the
    // last run.
    EXPECT_EQ(questions(), 1);
}

} // namespace

namespace {

// Screens for a look by eye (ZD_SHOTS=folder): the progress window of a text
// export and the failure message, in both languages.
TEST(ExportSaveShots, ProgressAndFailure)
{
    if (!qEnvironmentVariableIsSet("ZD_SHOTS"))
        GTEST_SKIP();
    const QString dir = qEnvironmentVariable("ZD_SHOTS");
    // The language is shared by the whole program, so it is put back at the end for the tests that
    // run later.
    const Language saved = CurrentLanguage();
    for (Language lang : { Language::English, Language::Japanese }) {
        SetCurrentLanguage(lang);
        const QString tag = lang == Language::English ? "en" : "jp";
        {
            // The busy state is set before the progress window is made and outlasts it, as locals
            // are destroyed in reverse order; both are gone before the message box is built.
            BusyStateScope saving(8);
            frmUpload progress(nullptr);
            progress.show();
            progress.grab().save(dir + "/progress-" + tag + ".png");
        }
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(LoadResText(5158));
        box.setText(ExportFailureText("/home/user/ZD4400/Sample.csv", "No space left on device"));
        // show() returns at once where exec() would wait for an answer, so the picture can be
        // taken without anyone at the screen.
        box.show();
        box.grab().save(dir + "/failure-" + tag + ".png");
    }
    SetCurrentLanguage(saved);
}

} // namespace
