// Pictures of the partial-log mark wherever it is shown (the Data panel, the
// summary of View Data, the printed page), English and Japanese, saved to
// the folder ZD4400_SHOTS names (for looking at, not for comparing).
#include "LibraryFixture.h"

#include "FlexGrid.h"
#include "LogBrowse.h"
#include "PdfProbe.h"
#include "Printers.h"
#include "frmSetPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>

// Drives the whole program window through its data panel, log browsing and PDF printing for a log
// marked as partial, and saves a picture at each stop, once in English and once in Japanese. It
// skips itself unless the folder variable is set. The mark is written to the database before a
// window exists, and each language gets a new window, which then goes through the stops in order.
TEST_F(LibraryFixture, PartialMarkPictures)
{
    const QString folder = qEnvironmentVariable("ZD4400_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZD4400_SHOTS not set";
    {
        DbConnection c;
        QSqlQuery q(c.db());
        // Added once, ahead of the language loop, so that both rounds see the same stored value.
        ASSERT_TRUE(q.exec("Update Log_Head Set LunchBreak=LunchBreak+256 Where SeqNo=1"));
    }
    QList<PrinterEntry> printers { { QStringLiteral("PDF"), true, true } };
    SetPrinterListOverride(&printers);
    for (Language lang : { Language::English, Language::Japanese }) {
        const QString tag = lang == Language::English ? QStringLiteral("en") : QStringLiteral("jp");
        SetCurrentLanguage(lang);
        w = std::make_unique<frmMain>();
        // The assignment above destroys the previous round's window, so the pointer into it has to
        // be fetched again before use.
        lib = w->Library;
        w->SetCaptions();
        w->resize(1366, 768);
        w->show();
        Group(true, false, false);
        w->cmdInst_Click(2);
        lib->NodeByKey("A123 S")->setExpanded(true);
        lib->NodeByKey("A12310/13 M")->setExpanded(true);
        for (const QString& key : lib->TreeKeys())
            if (key.startsWith(QLatin1String("A12310/13")) && key.endsWith(QLatin1String(" I"))) {
                lib->tvwLog_NodeClick(lib->NodeByKey(key));
                break;
            }
        lib->ShowLogProperties(KeyOf(1, 'G'));
        QApplication::processEvents();
        w->grab().save(folder + "/views_data_partial_" + tag + ".png");
        // and at the window's first-start size, where the note wraps
        w->resize(813, 651);
        QApplication::processEvents();
        w->grab().save(folder + "/views_data_partial_small_" + tag + ".png");
        // Back to the large size, so that the browsing pictures do not inherit the small one.
        w->resize(1366, 768);
        QApplication::processEvents();

        w->OpenLogBrowse({ 1, 1 }, false);
        w->Browse->vfgSummary->show();
        w->Context().Relayout();
        QApplication::processEvents();
        w->grab().save(folder + "/views_summary_partial_" + tag + ".png");

        frmSetPrinter::ResetSelNo();
        dialogs.modalAnswer = [](QDialog* d) {
            auto* chooser = static_cast<frmSetPrinter*>(d);
            chooser->cmbList->setCurrentIndex(0);
            chooser->cmdOk->click();
            return d->result();
        };
        const QString pdf = db.filePath("partial_" + tag + ".pdf");
        dialogs.fileAnswers = { pdf };
        w->Browse->optBrowse[0]->setChecked(true);
        w->Browse->PrintCommand();
        dialogs.modalAnswer = nullptr;
        // Checked before the page is rendered, so that a failed print stops the test here.
        ASSERT_TRUE(QFile::exists(pdf));
        PdfPageImage(pdf, 1).save(folder + "/views_print_partial_" + tag + ".png");
    }
    // The list is a local variable, so the override must be withdrawn before it goes out of scope.
    SetPrinterListOverride(nullptr);
    SetCurrentLanguage(Language::English);
}
