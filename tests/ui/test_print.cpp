// Report printing: reports go to PDF files through a scripted printer chooser
// and are read back with poppler's pdftotext / pdfinfo.
#include "BusyState.h"
#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "DueDates.h"
#include "Language.h"
#include "SmallRoutinesUi.h"
#include "FlexGrid.h"
#include "OleDate.h"
#include "PdfProbe.h"
#include "PrintCommands.h"
#include "Printers.h"
#include "PrintTarget.h"
#include "ReadingProgress.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallTmpfs.h"
#include "TestDatabase.h"
#include "TestUtil.h"
#include "frmPrint.h"
#include "frmSetPrinter.h"
#include "frmUpload.h"
#include "LogExport.h"
#include "uclZelGraph.h"

#include "clsAlarm.h"
#include "clsInterval.h"
#include "clsLeak.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Width and height of page 1 in points.
QSizeF PdfPageSize(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// For every whole word `text` of the PDF: the room in points to the word
// left (or right) of it on its line; a large number when there is none.
// Empty when no word reads `text` whole (texts run together).
QList<double> Gaps(const QList<PdfWord>& words, const QString& text, bool after = false)
{
    QList<double> gaps;
    for (const PdfWord& w : words) {
        if (w.text != text)
            continue;
        double gap = 1e9;
        for (const PdfWord& o : words) {
            if (&o == &w || o.page != w.page || std::abs(o.box.center().y() - w.box.center().y()) > 2)
                continue;
            if (!after && o.box.left() < w.box.left())
                gap = std::min(gap, w.box.left() - o.box.right());
            if (after && o.box.left() > w.box.left())
                gap = std::min(gap, o.box.left() - w.box.right());
        }
        gaps.append(gap);
    }
    return gaps;
}

// A window target that records where every text and line went.
struct RecordingTarget : PrintTarget {
    struct Text {
        QString s;
        double x1, x2, y;
        QColor colour;
    };
    QList<Text> texts;
    QList<QLineF> lines;
    RecordingTarget() : PrintTarget(11000, 15000) {}
    void Print(const QString& s) override
    {
        texts.append({s, CurrentX, CurrentX + TextWidth(s), CurrentY, ForeColor});
        PrintTarget::Print(s);
    }
    void Line(double x1, double y1, double x2, double y2, const QColor& c = QColor()) override
    {
        lines.append(QLineF(x1, y1, x2, y2));
        PrintTarget::Line(x1, y1, x2, y2, c);
    }
};

class Printing : public ::testing::Test {
protected:
    TestDatabase db;
    ScriptedDialogs dialogs;
    QList<PrinterEntry> printers {{QStringLiteral("Office"), true, true}, {QStringLiteral("PDF"), true, false}};
    int choose = 1;            // entry chosen in the chooser; -1 Cancel
    QList<int> preselected;    // what each chooser showed selected
    QWidget caller;            // the calling window with its browse table
    QWidget main;              // the main window with the history grids
    FlexGrid* vfgBrowse = nullptr;
    frmPrint& form = frmPrint::Instance();
    int pdfs = 0;

    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        SetAppDialogs(&dialogs);
        SetPrinterListOverride(&printers);
        frmSetPrinter::ResetSelNo();
        SetOleNowOverride([] { return 46000.5; });
        vfgBrowse = new FlexGrid(&caller);
        vfgBrowse->setObjectName(QStringLiteral("vfgBrowse"));
        for (const char* name : {"vfgHistory", "vfgBumpHistory"})
            (new FlexGrid(&main))->setObjectName(QString::fromLatin1(name));
        dialogs.modalAnswer = [this](QDialog* d) {
            auto* chooser = static_cast<frmSetPrinter*>(d);
            preselected.append(chooser->cmbList->currentIndex());
            // ZD_SHOT_DIR: keep a picture of the chooser for a look by eye.
            if (qEnvironmentVariableIsSet("ZD_SHOT_DIR")) {
                chooser->adjustSize();
                chooser->grab().save(qEnvironmentVariable("ZD_SHOT_DIR") + QStringLiteral("/chooser.png"));
            }
            if (choose < 0) {
                chooser->cmdCan->click();
            } else {
                chooser->cmbList->setCurrentIndex(choose);
                chooser->cmdOk->click();
            }
            return d->result();
        };
        form.TargetHook = nullptr;
        form.frmObj = &caller;
        form.MainForm = &main;
    }
    void TearDown() override
    {
        SetAppDialogs(nullptr);
        SetPrinterListOverride(nullptr);
        SetOleNowOverride(nullptr);
        form.TargetHook = nullptr;
    }
    // Prints kind dataType to a new PDF and returns its path ("" when none).
    QString Print(int dataType, int16_t printType = 0)
    {
        const QString file = db.filePath(QStringLiteral("out%1.pdf").arg(++pdfs));
        dialogs.fileAnswers = {file};
        form.setDataType(dataType);
        form.setPrintType(printType);
        form.Load();
        form.GoPrinter();
        if (qEnvironmentVariableIsSet("ZD_SHOT_DIR"))
            QFile::copy(file, qEnvironmentVariable("ZD_SHOT_DIR") + QStringLiteral("/kind%1_%2.pdf").arg(dataType).arg(pdfs));
        return QFile::exists(file) ? file : QString();
    }
    void FillGrid(FlexGrid* g, const QStringList& heading, const QList<QStringList>& rows)
    {
        g->setCols(static_cast<int>(heading.size()));
        g->setRows(static_cast<int>(rows.size()) + 1);
        for (int c = 0; c < heading.size(); ++c)
            g->setTextMatrix(0, c, heading[c]);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                g->setTextMatrix(r + 1, c, rows[r][c]);
    }
    static void Gas0(LogRecord& log, const QString& name = QStringLiteral("CH4"))
    {
        GasInfoRecord& g = log.GasSlot(0);
        g.Name = name;
        g.FullScale = 100;
        g.Point = 0;
        g.Unit = QStringLiteral("%LEL");
        g.Enable = true;
        g.Warning = 10;
        g.Alarm = 50;
        g.Max = 20;
        g.Avr = 5;
    }
    void Exec(const QString& sql, const QVariantList& values)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("printtest"));
        d.setDatabaseName(DatabasePath);
        ASSERT_TRUE(d.open());
        {
            QSqlQuery q(d);
            ASSERT_TRUE(q.prepare(sql));
            for (const QVariant& v : values)
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << sql.toStdString();
        }
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("printtest"));
    }
    void AddHead(int seqNo, int types)
    {
        Exec(QStringLiteral("INSERT INTO Log_Head (SeqNo, SerialNo, StationID, UserID, Types, Dates) VALUES (?,?,?,?,?,?)"),
             {seqNo, QStringLiteral("SN123"), QStringLiteral("ST1"), QStringLiteral("US1"), types,
              QStringLiteral("2025-06-01 10:00:00")});
    }
};

TEST_F(Printing, TitleCarriesTheKindsSubtitleAndTheDate)
{
    clsAlarm alarm;
    Gas0(alarm);
    alarm.setDataCount(3);
    form.setAlarmData(&alarm);
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, {{"1", "a", "1"}, {"2", "b", "2"}, {"3", "c", "3"}});

    struct Case {
        int sampling;
        const char* subtitle;
    };
    for (const Case& c : {Case {2, "(Interval Trend)"}, Case {1, "(Alarm Trend)"}}) {
        alarm.HeadInfo().Sampling = static_cast<int16_t>(c.sampling);
        const QString file = Print(2);
        ASSERT_FALSE(file.isEmpty());
        const QString first = PdfPages(file).value(0).section(QLatin1Char('\n'), 0, 0);
        // (pdftotext writes the two blanks before the subtitle as one)
        EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("ZD-4400 Data Logger\\s+")
                                                      + QRegularExpression::escape(QString::fromLatin1(c.subtitle)))))
            << first.toStdString();
        EXPECT_TRUE(first.contains(FormatOleDate(46000.5, QStringLiteral("General Date")))) << first.toStdString();
    }

    // A leak check has no subtitle.
    clsLeak leak;
    form.setLeakData(&leak);
    FillGrid(vfgBrowse, {"No", "Date", "Time", "Gas", "Value", "Event"}, {{"1", "d", "t", "g", "v", "e"}});
    const QString first = PdfPages(Print(13)).value(0).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("ZD-4400 Data Logger")));
    EXPECT_FALSE(first.contains(QLatin1Char('(')));
}

TEST_F(Printing, RowCellsSitByTheirAlignmentCodes)
{
    RecordingTarget t;
    t.setFontSize(9);
    form.ColumnStops.fill(0);
    for (int i = 0; i < 7; ++i)
        form.ColumnStops[i] = 1000.0f * static_cast<float>(i + 1);
    struct Case {
        int code;
        QString text;
        double expectX1; // <0: check the end instead
        double expectX2;
    };
    // column 1000 wide from 1000: code 2 ends at 1800
    form.ColumnAligns = {2, 3, 3, 4, 4, 4, 0, 0, 0, 0, 0};
    const double y0 = t.CurrentY;
    form.PrintRow(t, {"42", " 7 ", "OVER", "-----", "word", "5"});
    ASSERT_EQ(t.texts.size(), 6);
    EXPECT_NEAR(t.texts[0].x2, 1800, 1);                                   // code 2
    EXPECT_NEAR(t.texts[1].x2, 2800, 1);                                   // code 3, number
    EXPECT_NEAR((t.texts[2].x1 + t.texts[2].x2) / 2, 3500, 1);             // code 3, word: centred
    EXPECT_NEAR((t.texts[3].x1 + t.texts[3].x2) / 2, 4500, 1);             // code 4, dashes: centred
    EXPECT_NEAR(t.texts[4].x1, 5000, 1);                                   // code 4, word: at the stop
    EXPECT_NEAR((t.texts[5].x1 + t.texts[5].x2) / 2, 6500, 1);             // code 4, number: centred
    const double rowHeight = static_cast<float>(1.1 * t.TextHeight(QStringLiteral("W")));
    EXPECT_NEAR(t.CurrentY - y0, rowHeight, 0.01);
    // An empty row moves down one row and draws nothing.
    form.PrintRow(t, {QString()});
    EXPECT_EQ(t.texts.size(), 6);
    EXPECT_NEAR(t.CurrentY - y0, 2 * rowHeight, 0.02);
}

TEST_F(Printing, IntervalTableRepeatsTitleAndHeadingOnEveryPage)
{
    clsInterval iv;
    Gas0(iv);
    iv.HeadInfo().Names = QStringLiteral("LOG01");
    form.setIntervalData(&iv);
    QList<QStringList> rows;
    for (int i = 1; i <= 150; ++i)
        rows.append({QString::number(i), QStringLiteral("06/01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                     i == 40 ? QStringLiteral("WARNING") : i == 80 ? QStringLiteral("ALARM") : QString::number(i % 7)});
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, rows);
    vfgBrowse->setCellBackColorAt(40, 2, Qt::yellow);
    // the clock moves on while it prints, a second at each look
    double now = 46000.5;
    SetOleNowOverride([&now] { return now += 1.0 / 86400; });
    const QString file = Print(1);
    ASSERT_FALSE(file.isEmpty());
    const QStringList pages = PdfPages(file);
    ASSERT_GE(pages.size(), 2);
    QStringList printedAt;
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("ZD-4400 Data Logger (Interval Trend)")));
        // each page numbered among them all, and the printout's one time beside it
        const QRegularExpressionMatch page
            = QRegularExpression(QStringLiteral("Page (\\d+) of (\\d+) +([^\\n]+)")).match(pages[i]);
        ASSERT_TRUE(page.hasMatch()) << pages[i].toStdString();
        EXPECT_EQ(page.captured(1), QString::number(i + 1));
        EXPECT_EQ(page.captured(2), QString::number(pages.size()));
        printedAt << page.captured(3).trimmed();
        // the table heading once per page (and the gas row of the block on page 1)
        EXPECT_EQ(pages[i].count(QStringLiteral("CH4(100%LEL)")), i == 0 ? 2 : 1) << pages[i].toStdString();
    }
    EXPECT_EQ(printedAt.count(printedAt.first()), printedAt.size()) << printedAt.join(u'|').toStdString();
    EXPECT_FALSE(printedAt.first().isEmpty());
    // The last page ends with the last row: no empty page behind it.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("06/01 10:30")));
    EXPECT_TRUE(pages.join(QString()).contains(QStringLiteral("WARNING")));
}

TEST_F(Printing, AlarmTableUnderlinesTheAlarmRow)
{
    clsAlarm alarm;
    Gas0(alarm);
    form.setAlarmData(&alarm);
    QList<QStringList> rows;
    for (int i = 1; i <= 400; ++i)
        rows.append({QString::number(i), QStringLiteral("t%1").arg(i), QStringLiteral("v%1").arg(i)});
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, rows);
    form.setDataType(2);
    RecordingTarget t;
    form.PrintTrendTable(t);
    double y361 = -1;
    for (const auto& x : t.texts)
        if (x.s == QStringLiteral("t361"))
            y361 = x.y;
    ASSERT_GE(y361, 0);
    const double rowHeight = static_cast<float>(1.1 * t.TextHeight(QStringLiteral("W")));
    int under = 0;
    for (const QLineF& l : t.lines)
        if (l.y1() == l.y2() && std::abs(l.y1() - (y361 + rowHeight)) < 1 && l.x2() - l.x1() >= t.ScaleWidth() - 1)
            ++under;
    EXPECT_EQ(under, 1);
    // With fewer rows: only the heading rule.
    rows.resize(300);
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, rows);
    RecordingTarget s;
    form.PrintTrendTable(s);
    EXPECT_EQ(s.lines.size(), 1);
}

TEST_F(Printing, LongLeakCheckBreaksPages)
{
    clsLeak leak;
    form.setLeakData(&leak);
    QList<QStringList> rows;
    for (int i = 1; i <= 300; ++i)
        rows.append({QString::number(i), "2025/06/01", "10:00", "CH4", QStringLiteral("L%1").arg(i), "-"});
    FillGrid(vfgBrowse, {"No", "Date", "Time", "Gas", "Value", "Event"}, rows);
    const QStringList pages = PdfPages(Print(13));
    ASSERT_GE(pages.size(), 3);
    const QString all = pages.join(QString());
    for (int i : {1, 150, 300})
        EXPECT_TRUE(all.contains(QStringLiteral("L%1 ").arg(i)) || all.contains(QStringLiteral("L%1\n").arg(i)));
    for (const QString& p : pages)
        EXPECT_TRUE(p.contains(QStringLiteral("Event")));
}

TEST_F(Printing, EventReportsListNewestFirst)
{
    AddHead(40000, 7); // past the 16-bit range
    Exec(QStringLiteral("INSERT INTO Power_Event (RelNo, Dates, Power_Type) VALUES (40000, '2025-06-01 08:00:00', -1)"), {});
    Exec(QStringLiteral("INSERT INTO Power_Event (RelNo, Dates, Power_Type) VALUES (40000, '2025-06-01 09:00:00', 0)"), {});
    form.setSeqNo(40000);
    QString text = PdfPages(Print(7)).join(QString());
    const QString newest = FormatOleDate(DateToOle(QDateTime(QDate(2025, 6, 1), QTime(9, 0))), "General Date");
    const auto off = text.indexOf(QRegularExpression(QStringLiteral("1\\s+") + QRegularExpression::escape(newest) + QStringLiteral("\\s+OFF")));
    const auto on = text.indexOf(QRegularExpression(QStringLiteral("2\\s+\\S.*ON")));
    EXPECT_GE(off, 0) << text.toStdString();
    EXPECT_GT(on, off);
    EXPECT_TRUE(text.contains(QStringLiteral("SN123")));

    AddHead(7, 6);
    Exec(QStringLiteral("INSERT INTO Trouble_Event (RelNo, GasName, Alarm_Type, Dates) VALUES (7, 'Body', -151, '2025-06-01 08:00:00')"), {});
    form.setSeqNo(7);
    text = PdfPages(Print(6)).join(QString());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Body\\s+Fail\\(Li-ion\\)")))) << text.toStdString();

    // No sensor history table: the header block alone.
    AddHead(8, 8);
    form.setSeqNo(8);
    text = PdfPages(Print(8)).join(QString());
    EXPECT_TRUE(text.contains(LoadResText(5668)));
    EXPECT_FALSE(text.contains(QStringLiteral("SensorNO")));
}

TEST_F(Printing, BumpHistoryReportJudgesAndValueCodes)
{
    Exec(QStringLiteral("INSERT INTO Log_Head (SeqNo, SerialNo, StationID, UserID, Types, Dates, Gas1Name, Gas1Full, "
                        "Gas1Point, Gas1Unit, Gas1Enable) VALUES (3, 'SN9', 'ST', 'US', 10, '2025-06-01 10:00:00', "
                        "'CH4', 100, 0, '%LEL', -1)"), {});
    struct Entry {
        const char* date;
        double before, after;
        int judge;
    };
    const Entry entries[] = {{"2025-05-01 10:00:00", 50, -101, 2}, {"2025-05-02 10:00:00", 45, 40, 1},
                             {"2025-05-03 10:00:00", 30, 20, 0}};
    for (const Entry& e : entries)
        Exec(QStringLiteral("INSERT INTO Bump (RelNo, Dates, Gas1Name, Gas1Point, Gas1Unit, Gas1Before, Gas1After, "
                            "Gas1Judge) VALUES (3, ?, 'CH4', 0, '%LEL', ?, ?, ?)"),
             {QString::fromLatin1(e.date), e.before, e.after, e.judge});
    form.setSeqNo(3);
    const QString text = PdfPages(Print(10)).join(QString());
    // newest first: entry 1 is 05/03 with judge 0, then FAIL, then PASS
    const auto dash = text.indexOf(QRegularExpression(LoadResText(5683) + QStringLiteral("\\s+-----")));
    const auto fail = text.indexOf(QStringLiteral("FAIL"));
    const auto pass = text.indexOf(QStringLiteral("PASS"));
    EXPECT_GE(dash, 0) << text.toStdString();
    EXPECT_GT(fail, dash);
    EXPECT_GT(pass, fail);
    EXPECT_TRUE(text.contains(QStringLiteral("50 %LEL")));
    // -101 prints "-----" without a unit
    EXPECT_TRUE(text.contains(QRegularExpression(LoadResText(5681) + QStringLiteral("\\s+-----\\s*\\n"))));
    EXPECT_FALSE(text.contains(QStringLiteral("----- %LEL")));
}

TEST_F(Printing, LastCalibrationReportsGoLandscape)
{
    for (const char* name : {"vfgHistory", "vfgBumpHistory"})
        FillGrid(main.findChild<FlexGrid*>(name), {"No.", "SerialNo", "UserID", "StationID", "CH4", "Last Download"},
                 {{"7", "SN1", "U1", "S1", "2025/01/01", "2025/02/01"}});
    for (int kind : {4, 12}) {
        const QString file = Print(kind);
        ASSERT_FALSE(file.isEmpty());
        const QSizeF size = PdfPageSize(file);
        EXPECT_GT(size.width(), size.height()) << kind;
    }
    // The bump report's numbers are centred between 0 and 0.04 of the width.
    const QString file = db.filePath(QStringLiteral("out%1.pdf").arg(pdfs));
    const QString bbox = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    const auto m = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>7<")).match(bbox);
    ASSERT_TRUE(m.hasMatch());
    const double mid = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2;
    EXPECT_LT(mid, 0.04 * PdfPageSize(file).width());
}

// The Last Calibration panel's lists colour what is due (red overdue,
// orange due soon, pink a download long ago): on paper the cell says so in
// words as well, so a black-and-white printout keeps it, in either language.
TEST_F(Printing, LastListsMarkWhatIsDueInWords)
{
    FlexGrid* grid = main.findChild<FlexGrid*>("vfgBumpHistory");
    FillGrid(grid, {"No.", "SerialNo", "UserID", "StationID", "CH4", "Last Download"},
             {{"1", "SN1", "U1", "S1", "2025/01/01", "2025/06/01"}, {"2", "SN2", "U2", "S2", "2025/05/20", "2025/06/01"},
              {"3", "SN3", "U3", "S3", "2025/05/30", "2024/12/01"}});
    grid->setCellBackColorAt(1, 4, ColorFromVb(VbRgb(255, 0, 0)));
    grid->setCellBackColorAt(2, 4, ColorFromVb(VbRgb(255, 128, 0)));
    grid->setCellBackColorAt(3, 5, ColorFromVb(VbRgb(255, 64, 224)));
    for (Language lang : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        const QString text = PdfPages(Print(12)).join(QString()).simplified();
        EXPECT_TRUE(text.contains(LoadResText(22935, "2025/01/01").simplified())) << text.toStdString();
        EXPECT_TRUE(text.contains(LoadResText(22936, "2025/05/20").simplified())) << text.toStdString();
        EXPECT_TRUE(text.contains(LoadResText(22937, "2024/12/01").simplified())) << text.toStdString();
        // nothing else is marked
        for (int id : {22935, 22936, 22937})
            EXPECT_EQ(text.count(LoadResText(id, QString()).simplified()), 1) << id;
    }
    SetCurrentLanguage(Language::English);
}

// A Japanese session prints its titles and event headings in Japanese (the
// instrument's model name and its code words stay), and offers its PDF by a
// Japanese name.
TEST_F(Printing, AJapaneseSessionPrintsJapaneseTitlesAndHeadings)
{
    AddHead(7, 7);
    Exec(QStringLiteral("INSERT INTO Power_Event (RelNo, Dates, Power_Type) VALUES (7, '2025-06-01 08:00:00', -1)"), {});
    form.setSeqNo(7);
    SetCurrentLanguage(Language::Japanese);
    const QStringList pages = PdfPages(Print(7));
    SetCurrentLanguage(Language::English);
    ASSERT_FALSE(pages.isEmpty());
    const QString first = pages[0].section(QLatin1Char('\n'), 0, 0);
    const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    EXPECT_FALSE(QString(first).remove(QStringLiteral("ZD-4400")).contains(latinWord)) << first.toStdString();
    EXPECT_TRUE(first.contains(QString::fromUtf8("電源イベント"))) << first.toStdString();
    // the heading row: No, the date's, then the power column's
    const QString text = pages.join(QString());
    EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8("日時\\s+電源")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Power"))) << text.toStdString();
    EXPECT_TRUE(dialogs.savedFilters.value(0).contains(QString::fromUtf8("ファイル"))) << dialogs.savedFilters.join("|").toStdString();
}

TEST_F(Printing, GraphPlotsTheEndsOfFlatStretches)
{
    clsInterval iv;
    Gas0(iv);
    const int count = 30;
    for (int i = 0; i < count; ++i) {
        IntervalSample* s = iv.SampleEntry(i);
        s->Datetimes = 46000 + i / 1440.0;
        s->Value[0] = 5;
    }
    iv.setDataCount(count);
    form.setIntervalData(&iv);
    form.setDataType(1);
    form.SetPrintGraph();
    EXPECT_EQ(form.zelPrint->SampleCount(), 2);

    for (int i = 10; i < count; ++i)
        iv.SampleEntry(i)->Value[0] = 9;
    form.SetPrintGraph();
    ASSERT_EQ(form.zelPrint->SampleCount(), 4);
    EXPECT_DOUBLE_EQ(form.zelPrint->valueX(1), iv.DateTimes(9));
    EXPECT_DOUBLE_EQ(form.zelPrint->valueX(2), iv.DateTimes(10));
    EXPECT_FLOAT_EQ(form.zelPrint->valueY(0, 1), 5);
    EXPECT_FLOAT_EQ(form.zelPrint->valueY(0, 2), 9);

    // A graph print puts the graph at 2 % / 40 % of the printable area.
    const QString file = Print(1, -1);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_GT(form.zelPrint->SetDrawLeft(), 0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(db.filePath(QStringLiteral("probe.pdf")));
    bool ok = false;
    PrintTarget page(&printer, ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(form.zelPrint->SetDrawLeft(), 0.02 * page.ScaleWidth(), 1);
    EXPECT_NEAR(form.zelPrint->SetDrawTop(), 0.4 * page.ScaleHeight(), 1);
    EXPECT_NEAR(form.zelPrint->SetDrawWidth(), 0.95 * page.ScaleWidth(), 1);
    EXPECT_NEAR(form.zelPrint->SetDrawHeight(), 0.45 * page.ScaleHeight(), 1);
}

TEST_F(Printing, AlarmGraphFlagsTheAlarmMoment)
{
    clsAlarm alarm;
    Gas0(alarm);
    for (int16_t n = 0; n < 721; ++n) {
        alarm.setDateTimes(n, 46000 + n / 86400.0);
        alarm.setValue(0, n, n == 360 ? 60.0f : 1.0f);
    }
    alarm.setDataCount(721);
    form.setAlarmData(&alarm);
    const QString file = Print(2, -1);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(form.zelPrint->EventFlag(uclZelGraph::GlobalFlags, 360), QStringLiteral("Alarm"));
    EXPECT_TRUE(PdfPages(file).join(QString()).contains(QStringLiteral("Alarm")));
}

TEST_F(Printing, LongTrendPrintsWhollyThinned)
{
    clsInterval iv;
    Gas0(iv);
    const int count = 20000; // every sample a change: more than the graph holds
    for (int i = 0; i < count; ++i) {
        IntervalSample* s = iv.SampleEntry(i);
        s->Datetimes = 46000 + i / 8640.0;
        s->Value[0] = static_cast<float>(i % 97);
    }
    iv.SampleEntry(15000)->Value[0] = 99; // a peak late in the log
    iv.setDataCount(count);
    form.setIntervalData(&iv);
    const QString file = Print(1, -1);
    ASSERT_FALSE(file.isEmpty());
    const uclZelGraph& g = *form.zelPrint;
    ASSERT_LE(g.SampleCount(), uclZelGraph::PointSlots);
    EXPECT_DOUBLE_EQ(g.valueX(g.SampleCount() - 1), iv.DateTimes(count - 1));
    bool peak = false;
    for (int n = 0; n < g.SampleCount(); ++n)
        peak = peak || g.valueY(0, n) == 99.0f;
    EXPECT_TRUE(peak);
    EXPECT_TRUE(g.TitleTop().contains(QStringLiteral("[thinned: lowest and highest of every")));
    // Said on the graph and, with the counts, in the information block.
    const QString text = PdfPages(file).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("thinned: lowest and highest of every"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(20,000 samples, %1 points)").arg(QLocale().toString(g.SampleCount()))))
        << text.toStdString();
}

TEST_F(Printing, GraphPrintsTheMarksAsTheScreenShowsThem)
{
    clsInterval iv;
    Gas0(iv);
    for (int i = 0; i < 30; ++i) {
        iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
        iv.SampleEntry(i)->Value[0] = static_cast<float>(i % 4);
    }
    iv.setDataCount(30);
    IntervalEvent* e = iv.EventEntry(0);
    e->Datetimes = 46000 + 12 / 1440.0;
    e->Code[0] = -103;
    iv.setEventCount(1);
    form.setIntervalData(&iv);
    auto* eventBox = new QCheckBox(&caller);
    eventBox->setObjectName(QStringLiteral("chkBrowse(5)"));
    for (bool ticked : {true, false}) {
        eventBox->setChecked(ticked);
        const QString text = PdfPages(Print(1, -1)).join(QString());
        EXPECT_EQ(text.contains(QStringLiteral("WARNING")), ticked) << text.toStdString();
    }
}

// A log of 7,000 samples a minute apart with a warning or its normal at every
// sample prints every mark: the graph's count on the page, and on the PDF
// itself a row of marks that runs over the whole time axis, each column of it
// inked, with flag texts up to its end.
TEST_F(Printing, GraphPrintsEveryMarkOfALongLog)
{
    constexpr int kCount = 7000;
    clsInterval iv;
    Gas0(iv);
    for (int i = 0; i < kCount; ++i) {
        IntervalSample* s = iv.SampleEntry(i);
        s->Datetimes = 46000 + i / 1440.0;
        s->Value[0] = static_cast<float>(60 + i % 5);
        IntervalEvent* e = iv.EventEntry(i);
        e->Datetimes = s->Datetimes;
        e->Code[0] = i % 2 ? -102 : -103;
    }
    iv.setDataCount(kCount);
    iv.setEventCount(kCount);
    form.setIntervalData(&iv);
    auto* eventBox = new QCheckBox(&caller);
    eventBox->setObjectName(QStringLiteral("chkBrowse(5)"));
    eventBox->setChecked(true);
    const QString file = Print(1, -1);
    ASSERT_FALSE(file.isEmpty());
    const uclZelGraph& g = *form.zelPrint;
    EXPECT_EQ(g.EventCount(0), kCount);
    EXPECT_EQ(g.MarksDrawn(), kCount);

    // The flag texts' rows: the marks stand between the second and third.
    QList<PdfWord> flags;
    for (const PdfWord& w : PdfWords(file))
        if (w.page == 1 && (w.text == QLatin1String("WARNING") || w.text == QLatin1String("NORMAL")))
            flags.append(w);
    ASSERT_FALSE(flags.isEmpty());
    QList<double> rows;
    double right = 0;
    for (const PdfWord& w : flags) {
        right = std::max(right, w.box.right());
        if (std::none_of(rows.begin(), rows.end(), [&](double y) { return std::abs(y - w.box.top()) < 2; }))
            rows.append(w.box.top());
    }
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 4);
    const QImage page = PdfPageImage(file, 1);
    ASSERT_FALSE(page.isNull());
    const double lineHeight = flags.first().box.height();
    const int bandTop = int(std::ceil(rows[1] + lineHeight)), bandBottom = int(std::floor(rows[2])) - 1;
    ASSERT_LT(bandTop, bandBottom);
    // the longest run of inked columns in the marks' row
    int run = 0, longest = 0;
    for (int x = 0; x < page.width(); ++x) {
        bool dark = false;
        for (int y = bandTop; y <= bandBottom && !dark; ++y)
            dark = qGray(page.pixel(x, y)) < 128;
        run = dark ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // it spans the time axis, most of the page's width, without a gap
    EXPECT_GT(longest, 0.8 * page.width());
    EXPECT_GT(right, 0.85 * page.width()) << "the flag texts reach the end";
}

// The red marks of a printed page, apart from its words: the runs of
// columns (a gap of 3 points parts them) holding a red point outside every
// word's box.
int RedMarks(const QString& file)
{
    const QImage page = PdfPageImage(file, 1, true);
    const QList<PdfWord> words = PdfWords(file);
    std::vector<bool> red(size_t(std::max(0, page.width())), false);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 150 || c.green() > 70 || c.blue() > 70)
                continue;
            const QPointF at(x + 0.5, y + 0.5);
            if (std::none_of(words.begin(), words.end(), [&](const PdfWord& w) {
                    return w.page == 1 && w.box.adjusted(-1, -1, 1, 1).contains(at);
                }))
                red[size_t(x)] = true;
        }
    int marks = 0, gap = 99;
    for (bool r : red) {
        if (r && gap > 3)
            ++marks;
        gap = r ? 0 : gap + 1;
    }
    return marks;
}

// Printed with Event ticked: a log whose last events come after its last
// sample (one an alarm) and a log of 7,000 events with 3 alarms show every
// mark, every alarm as a red mark of its own and every alarm's text.
TEST_F(Printing, GraphPrintsEveryAlarm)
{
    const int32_t savedColour = GasColors[0];
    GasColors[0] = 0xFF0000; // a blue channel
    struct Case {
        const char* name;
        int samples;
        int events;
        std::vector<int> alarms; // event indexes
        int after;               // events after the last sample
    };
    const Case cases[] = {{"events after the last sample", 60, 61, {60}, 2},
                          {"7,000 events, 3 alarms", 7000, 7000, {1500, 4000, 6500}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsInterval iv;
        Gas0(iv);
        for (int i = 0; i < c.samples; ++i) {
            iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
            iv.SampleEntry(i)->Value[0] = static_cast<float>(i % 9);
        }
        for (int m = 0; m < c.events; ++m) {
            IntervalEvent* e = iv.EventEntry(m);
            // the last `after` events 5 and 10 seconds after the log's last sample
            const int past = m - (c.events - c.after) + 1;
            e->Datetimes = past > 0 ? 46000 + (c.samples - 1) / 1440.0 + past * 5 / 86400.0 : 46000 + m / 1440.0;
            const bool alarm = std::find(c.alarms.begin(), c.alarms.end(), m) != c.alarms.end();
            e->Code[0] = alarm ? -104 : m % 2 ? -102 : -103;
        }
        iv.setDataCount(c.samples);
        iv.setEventCount(c.events);
        form.setIntervalData(&iv);
        auto* eventBox = new QCheckBox(&caller);
        eventBox->setObjectName(QStringLiteral("chkBrowse(5)"));
        eventBox->setChecked(true);
        const QString file = Print(1, -1);
        delete eventBox;
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(form.zelPrint->MarksDrawn(), c.events);
        const QList<PdfWord> words = PdfWords(file);
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "ALARM"; }),
                  qsizetype(c.alarms.size()));
        EXPECT_EQ(RedMarks(file), int(c.alarms.size()));
    }
    GasColors[0] = savedColour;
}

// A full ring's log stored up to its first page prints where its rest is,
// as the screen says it, not a record that could not be read.
TEST_F(Printing, AFirstPageLogPrintsWhereItsRestIs)
{
    clsInterval iv;
    Gas0(iv);
    iv.setPartial();
    iv.setRestKept(16249);
    iv.HeadInfo().Names = QStringLiteral("PART2");
    iv.HeadInfo().Dates = 46000;
    iv.HeadInfo().Last = kClearedDate;
    iv.setDataCount(0);
    form.setIntervalData(&iv);
    form.setDataType(1);
    form.setPrintType(-1);
    RecordingTarget t;
    form.PrintLogInfo(t);
    QStringList texts;
    for (const auto& x : t.texts)
        texts << x.s;
    // (a text wrapped over lines is whole again joined at its breaks)
    const QString all = texts.join(u' ');
    EXPECT_TRUE(all.contains(LoadResText(23457))) << all.toStdString();
    EXPECT_TRUE(all.contains(LoadResText(23459, QLocale().toString(16249)))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("could not be read"))) << all.toStdString();
}

// A partial log prints as the screen shows it, in both languages: its note
// first and red, its count marked "(partial)", its open period without a
// dangling "to", and the graph's title tagged.
TEST_F(Printing, PartialLogIsMarkedOnPaper)
{
    clsInterval iv;
    Gas0(iv);
    iv.setPartial();
    iv.HeadInfo().Names = QStringLiteral("PART1");
    iv.HeadInfo().Dates = 46000;
    iv.HeadInfo().Last = kClearedDate;
    for (int i = 0; i < 30; ++i) {
        iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
        iv.SampleEntry(i)->Value[0] = static_cast<float>(i % 4);
    }
    iv.setDataCount(30);
    form.setIntervalData(&iv);
    for (Language lang : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        form.setDataType(1);
        form.setPrintType(-1);
        RecordingTarget t;
        form.PrintLogInfo(t);
        const auto at = [&](const QString& text) {
            const auto it = std::find_if(t.texts.begin(), t.texts.end(), [&](const auto& x) { return x.s == text; });
            return it == t.texts.end() ? nullptr : &*it;
        };
        // the value printed on the row of a label
        const auto valueOf = [&](int label) {
            const auto* l = at(LoadResText(label));
            for (const auto& x : t.texts)
                if (l && x.y == l->y && x.x1 > l->x1)
                    return x.s;
            return QString();
        };
        const auto note = std::find_if(t.texts.begin(), t.texts.end(), [](const auto& x) {
            return LoadResText(22155).startsWith(x.s) && !x.s.isEmpty();
        });
        const auto* name = at(LoadResText(5606));
        ASSERT_NE(note, t.texts.end());
        ASSERT_NE(name, nullptr);
        EXPECT_LT(note->y, name->y) << "the note first";
        EXPECT_EQ(note->colour, QColor(255, 0, 0));
        EXPECT_EQ(valueOf(5611), LoadResText(22156, QStringLiteral("30")));
        EXPECT_EQ(valueOf(5607), FormatOleDate(46000, QStringLiteral("General Date"))) << "no end, no sign after it";

        const QString file = Print(1, -1);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_TRUE(form.zelPrint->TitleBottom().endsWith(QStringLiteral("[") + LoadResText(22154) + u']'));
        QString page = PdfPages(file).join(QString());
        page.remove(QRegularExpression(QStringLiteral("\\s")));
        QString tag = LoadResText(22154);
        tag.remove(QLatin1Char(' '));
        EXPECT_TRUE(page.contains(tag)) << page.toStdString();
    }
    SetCurrentLanguage(Language::English);
}

// The printout says how a trend or bar hole ended, as the summary and the
// export do; one not closed by its summary (an open bar hole) in red.
TEST_F(Printing, HowALogEndedIsPrinted)
{
    struct Case {
        const char* what;
        int dataType;
        void (*mark)(clsInterval&);
        bool red;
    } cases[] = {
        {"closed trend", 1, [](clsInterval& iv) { iv.HeadInfo().Last = 46000.5; }, false},
        {"trend still recording", 1, [](clsInterval&) {}, true},
        {"trend ended without its summary", 1, [](clsInterval& iv) { iv.setEnded(); }, true},
        {"open bar hole", 9, [](clsInterval&) {}, true},
        {"closed bar hole", 9, [](clsInterval& iv) { iv.HeadInfo().Last = 46000.1; }, false},
    };
    for (const Case& c : cases) {
        clsInterval iv;
        Gas0(iv);
        iv.HeadInfo().Names = QStringLiteral("END1");
        iv.HeadInfo().Dates = 46000;
        iv.HeadInfo().Last = kClearedDate;
        iv.HeadInfo().Sampling = static_cast<int16_t>(c.dataType == 9 ? 1 : 0);
        c.mark(iv);
        for (int i = 0; i < 10; ++i) {
            iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
            iv.SampleEntry(i)->Value[0] = static_cast<float>(i);
        }
        iv.setDataCount(10);
        form.setIntervalData(&iv);
        for (Language lang : {Language::English, Language::Japanese}) {
            SCOPED_TRACE(std::string(c.what) + (lang == Language::English ? " EN" : " JP"));
            SetCurrentLanguage(lang);
            const QString ending = IntervalEndingText(iv);
            // a trend with its graph, a bar hole its information alone
            const int16_t printType = c.dataType == 9 ? 0 : -1;
            form.setDataType(c.dataType);
            form.setPrintType(printType);
            RecordingTarget t;
            form.PrintLogInfo(t);
            const auto label = std::find_if(
                t.texts.begin(), t.texts.end(), [](const auto& x) { return x.s == LoadResText(22832); });
            ASSERT_NE(label, t.texts.end());
            QString value;
            QColor ink;
            for (const auto& x : t.texts)
                if (x.y == label->y && x.x1 > label->x1) {
                    value = x.s;
                    ink = x.colour;
                }
            EXPECT_TRUE(ending.startsWith(value) && !value.isEmpty()) << value.toStdString();
            EXPECT_EQ(ink, c.red ? QColor(255, 0, 0) : QColor(Qt::black));

            const QString file = Print(c.dataType, printType);
            ASSERT_FALSE(file.isEmpty());
            QString page = PdfPages(file).join(QString());
            page.remove(QRegularExpression(QStringLiteral("\\s")));
            QString want = LoadResText(22832) + ending;
            want.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_TRUE(page.contains(want)) << page.toStdString();
        }
    }
    SetCurrentLanguage(Language::English);
}

// A printed graph of a trend whose samples cannot be drawn (all within one
// second) carries its title and says why, where a blank frame stood.
TEST_F(Printing, UndrawableGraphPrintsItsTitleAndWhy)
{
    clsInterval iv;
    Gas0(iv);
    iv.setPartial();
    for (int i = 0; i < 6; ++i) {
        iv.SampleEntry(i)->Datetimes = 46000 + i * 0.1 / 86400.0;
        iv.SampleEntry(i)->Value[0] = static_cast<float>(i);
    }
    iv.setDataCount(6);
    form.setIntervalData(&iv);
    const QString text = PdfPages(Print(1, -1)).join(QString()).simplified();
    EXPECT_EQ(form.zelPrint->CannotDraw(), LoadResText(22721));
    EXPECT_TRUE(text.contains(LoadResText(22721))) << text.toStdString();
    EXPECT_TRUE(text.contains(LoadResText(5602, QString()) + " - " + LoadResText(5624))) << "the graph's title";
}

TEST_F(Printing, GraphLeavesANoNumberReadingAsAGap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    clsInterval iv;
    Gas0(iv);
    iv.GasSlot(0).FullScale = 100000;
    const float values[] = {5, nan, 56797, 7}; // 56797 is shown as "*****"
    for (int i = 0; i < 4; ++i) {
        iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
        iv.SampleEntry(i)->Value[0] = values[i];
    }
    iv.setDataCount(4);
    form.setIntervalData(&iv);
    form.setDataType(1);
    form.SetPrintGraph();
    ASSERT_EQ(form.zelPrint->SampleCount(), 4);
    EXPECT_EQ(form.zelPrint->valueY(0, 0), 5.0f);
    EXPECT_TRUE(uclZelGraph::IsNoValue(form.zelPrint->valueY(0, 1)));
    EXPECT_TRUE(uclZelGraph::IsNoValue(form.zelPrint->valueY(0, 2)));

    clsAlarm alarm;
    Gas0(alarm);
    alarm.GasSlot(0).Enable = false;
    const float readings[] = {1, 65535, nan};
    for (int16_t n = 0; n < 3; ++n) {
        alarm.setDateTimes(n, 46000 + n / 86400.0);
        alarm.setValue(0, n, readings[n]);
    }
    alarm.setDataCount(3);
    form.setAlarmData(&alarm);
    form.setDataType(2);
    form.SetPrintGraph();
    EXPECT_EQ(form.zelPrint->valueY(0, 0), 1.0f);
    EXPECT_TRUE(uclZelGraph::IsNoValue(form.zelPrint->valueY(0, 1)));
    EXPECT_TRUE(uclZelGraph::IsNoValue(form.zelPrint->valueY(0, 2)));
}

TEST_F(Printing, ReportTextsDoNotRunIntoTheNextColumn)
{
    // Measured on the PDF: each text stands whole, a few points from its
    // neighbour (pdftotext runs touching texts together into one word).
    const double room = 2.0;
    const QString date = FormatOleDate(DateToOle(QDateTime(QDate(2024, 3, 10), QTime(10, 0))), "General Date");

    // History: an entry's date and its "Gas" label.
    Exec(QStringLiteral("INSERT INTO Log_Head (SeqNo, SerialNo, StationID, UserID, Types, Dates, Gas1Name, Gas1Full, "
                        "Gas1Point, Gas1Unit, Gas1Enable) VALUES (3, 'SN9', 'ST', 'US', 3, '2024-03-10 10:00:00', "
                        "'CH4', 100, 0, '%LEL', -1)"), {});
    for (int i = 0; i < 3; ++i)
        Exec(QStringLiteral("INSERT INTO cHistory (RelNo, Dates, Gas1Name, Gas1Point, Gas1Unit, Gas1Before, Gas1After) "
                            "VALUES (3, ?, 'CH4', 0, '%LEL', 50, 49)"),
             {QStringLiteral("2024-03-1%1 10:00:00").arg(i)});
    form.setSeqNo(3);
    QList<PdfWord> words = PdfWords(Print(3));
    QList<double> gaps = Gaps(words, QStringLiteral("Gas"));
    ASSERT_EQ(gaps.size(), 3);
    for (double g : gaps)
        EXPECT_GE(g, room);

    // Alarm trend: row numbers and their dates.
    clsAlarm alarm;
    Gas0(alarm);
    form.setAlarmData(&alarm);
    QList<QStringList> rows;
    for (int i = 1; i <= 400; ++i)
        rows.append({QString::number(i), date, QString::number(i % 9)});
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, rows);
    words = PdfWords(Print(2));
    for (const char* number : {"9", "99", "359", "400"}) {
        gaps = Gaps(words, QString::fromLatin1(number), true);
        ASSERT_FALSE(gaps.isEmpty()) << number;
        for (double g : gaps)
            EXPECT_GE(g, room) << number;
    }

    // Interval trend: a wide centred text and the date before it.
    clsInterval iv;
    Gas0(iv);
    form.setIntervalData(&iv);
    const QString wide = QStringLiteral("Station-Change:ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789");
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, {{"1", date, "5"}, {"2", date, wide}, {"3", date, "6"}});
    words = PdfWords(Print(1));
    gaps = Gaps(words, wide);
    ASSERT_EQ(gaps.size(), 1);
    EXPECT_GE(gaps[0], room);
}

TEST_F(Printing, CancelAndCloseBoxPrintNothing)
{
    form.setSeqNo(1);
    choose = -1;
    EXPECT_TRUE(Print(5).isEmpty());
    EXPECT_EQ(dialogs.fileAnswers.size(), 1); // no file name asked
    // The close box (nothing clicked) after an earlier OK: still nothing.
    choose = 1;
    AddHead(1, 5);
    EXPECT_FALSE(Print(5).isEmpty());
    dialogs.modalAnswer = nullptr;
    EXPECT_TRUE(Print(5).isEmpty());
}

TEST_F(Printing, ChoiceLastsOnePrintAndSameNamesUseTheLaterEntry)
{
    printers = {{QStringLiteral("Twin"), true, false}, {QStringLiteral("Twin"), true, false},
                {QStringLiteral("PDF"), true, true}};
    SetPrinterListOverride(&printers);
    AddHead(1, 5);
    form.setSeqNo(1);
    SetCurrentPrinter(0);
    choose = 2;
    EXPECT_FALSE(Print(5).isEmpty());
    EXPECT_EQ(preselected.value(0), 1); // the later "Twin"
    EXPECT_EQ(CurrentPrinterIndex(), 1); // restored by name: the later one
    EXPECT_FALSE(Print(5).isEmpty());
    EXPECT_EQ(preselected.value(1), 1);
}

TEST_F(Printing, FailureMidReportAbortsWithAMessage)
{
    AddHead(1, 7);
    for (int i = 0; i < 50; ++i)
        Exec(QStringLiteral("INSERT INTO Power_Event (RelNo, Dates, Power_Type) VALUES (1, ?, -1)"),
             {QStringLiteral("2025-06-01 08:%1:00").arg(i, 2, 10, QLatin1Char('0'))});
    form.setSeqNo(1);
    SetCurrentPrinter(0);
    int texts = 0;
    form.TargetHook = [&](PrintTarget& t) {
        t.BeforeText = [&] {
            if (++texts == 30)
                throw PrintError("paper jam");
        };
    };
    EXPECT_TRUE(Print(7).isEmpty());
    ASSERT_EQ(dialogs.asked.size(), 3); // the chooser, the file name, the message
    EXPECT_TRUE(dialogs.asked.last().text.contains(QStringLiteral("paper jam")));
    EXPECT_EQ(CurrentPrinterIndex(), 0);
}

// A PDF file that cannot be written is left as it was: the print removes only
// a file it opened itself.
TEST_F(Printing, PdfThatCannotBeOpenedIsKept)
{
    AddHead(1, 7);
    form.setSeqNo(1);
    SetCurrentPrinter(0);
    QTemporaryDir shared;
    // A folder anyone may change, holding a read-only PDF of another owner.
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
    const QString file = shared.filePath(QStringLiteral("report.pdf"));
    const QByteArray old("%PDF-1.4 an earlier report");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    dialogs.fileAnswers = {file};
    dialogs.msgAnswers = {vbYes}; // replace it
    form.setDataType(7);
    form.setPrintType(0);
    form.Load();
    // Root writes read-only files: print as an ordinary user would.
    const uid_t savedFsUid = ::geteuid() == 0 ? ::setfsuid(65534) : ::geteuid();
    form.GoPrinter();
    if (::geteuid() == 0)
        ::setfsuid(savedFsUid);
    EXPECT_EQ(ReadAll(file), old);
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().text.startsWith(LoadResText(22101, QString()).trimmed()));
}

// A PDF named without its extension is written as name.pdf; an existing
// name.pdf is only replaced when the user says so.
TEST_F(Printing, PdfGetsItsExtension)
{
    AddHead(1, 7);
    form.setSeqNo(1);
    SetCurrentPrinter(0);
    const QString typed = db.filePath(QStringLiteral("alarm-jp"));
    auto print = [&] {
        dialogs.fileAnswers = {typed};
        form.setDataType(7);
        form.setPrintType(0);
        form.Load();
        form.GoPrinter();
    };
    print();
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_TRUE(ReadAll(typed + QStringLiteral(".pdf")).startsWith("%PDF"));
    {
        QFile f(typed + QStringLiteral(".pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("kept");
    }
    dialogs.asked.clear();
    dialogs.msgAnswers = {vbNo};
    print();
    EXPECT_EQ(ReadAll(typed + QStringLiteral(".pdf")), QByteArray("kept"));
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().text.endsWith(LoadResText(5307)));
}

// The PDF engine says nothing when its file cannot be written: a report on a
// full file system is reported and its broken file removed.
TEST_F(Printing, PdfOnAFullDiskIsReportedAndRemoved)
{
    SmallTmpfs fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.skipReason().toStdString();
    AddHead(1, 7);
    form.setSeqNo(1);
    SetCurrentPrinter(0);
    const QString file = fs.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(fs.Fill());
    dialogs.fileAnswers = {file};
    form.setDataType(7);
    form.setPrintType(0);
    form.Load();
    form.GoPrinter();
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().text.startsWith(LoadResText(22101, QString()).trimmed()));
}

TEST_F(Printing, BrowsePrintPicksTableOrGraphAndTheLogObject)
{
    clsInterval iv;
    Gas0(iv);
    iv.HeadInfo().Names = QStringLiteral("BARHOLE7");
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, {{"1", "a", "1"}});
    dialogs.fileAnswers.clear();
    // A bar-hole log prints its block whatever the view.
    const QString file = db.filePath(QStringLiteral("bar.pdf"));
    dialogs.fileAnswers = {file};
    PrintBrowsedLog(&caller, 9, 40000, false, BrowsedLogs {&iv, nullptr, nullptr, nullptr});
    EXPECT_EQ(form.PrintType(), 0);
    EXPECT_EQ(form.SeqNo(), 40000);
    EXPECT_EQ(form.IntervalData(), &iv);
    const QString text = PdfPages(file).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("(Bar Hole)")));
    EXPECT_TRUE(text.contains(QStringLiteral("BARHOLE7")));
    // An interval trend with the Graph view chosen prints the graph.
    for (int i = 0; i < 10; ++i) {
        iv.SampleEntry(i)->Datetimes = 46000 + i / 1440.0;
        iv.SampleEntry(i)->Value[0] = static_cast<float>(i);
    }
    iv.setDataCount(10);
    dialogs.fileAnswers = {db.filePath(QStringLiteral("graph.pdf"))};
    PrintBrowsedLog(&caller, 1, 5, false, BrowsedLogs {&iv, nullptr, nullptr, nullptr});
    EXPECT_EQ(form.PrintType(), -1);
    EXPECT_EQ(form.zelPrint->SampleCount(), 10);
}

} // namespace

namespace {

// The print window is never shown: its chooser, file dialog and messages
// open over the window that asked (the main window for the last calibration
// and bump-test reports), never at the screen's corner.
TEST_F(Printing, DialogsOpenOverTheCallingWindow)
{
    FillGrid(main.findChild<FlexGrid*>("vfgHistory"), {"No.", "SerialNo"}, {{"1", "SN1"}});
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, {{"1", "a", "1"}});
    for (const auto& [kind, owner] : {std::pair {4, &main}, std::pair {5, &caller}}) {
        dialogs.parents.clear();
        Print(kind);
        ASSERT_GE(dialogs.parents.size(), 2) << "the chooser and the file name";
        for (QWidget* p : dialogs.parents)
            EXPECT_EQ(p, owner) << kind;
    }
}

} // namespace

// The note of a log stored up to a record that could not be read is printed
// whole inside the page, wrapped onto more rows, in either language.
TEST_F(Printing, APartialLogsNoteWrapsInsideThePage)
{
    const QString date = FormatOleDate(DateToOle(QDateTime(QDate(2024, 3, 10), QTime(10, 0))), "General Date");
    for (Language lang : {Language::English, Language::Japanese}) {
        SCOPED_TRACE(lang == Language::English ? "EN" : "JP");
        SetCurrentLanguage(lang);
        clsInterval iv;
        Gas0(iv);
        iv.setPartial();
        form.setIntervalData(&iv);
        FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, {{"1", date, "5"}});
        const QString file = Print(1);
        ASSERT_FALSE(file.isEmpty());
        const QSizeF page = PdfPageSize(file);
        QString all;
        for (const PdfWord& w : PdfWords(file)) {
            if (w.page != 1)
                continue;
            EXPECT_LE(w.box.right(), page.width()) << w.text.toStdString();
            all += w.text;
        }
        QString note = LoadResText(22155);
        note.remove(QLatin1Char(' '));
        EXPECT_TRUE(all.contains(note)) << all.toStdString();
    }
    SetCurrentLanguage(Language::English);
}

namespace {

// Pages of a PDF file, as its reader counts them (0 when it cannot be read).
int PdfPageCount(const QString& file)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+([0-9]+)"))
                       .match(RunTool(QStringLiteral("pdfinfo"), {file}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The page count a printout's question named (0 when none was asked).
int AskedPages(const ScriptedDialogs& dialogs)
{
    const QString prefix = LoadResText(23201, QStringLiteral("\x01")).section(QChar(1), 0, 0);
    for (const ScriptedDialogs::Asked& a : dialogs.asked)
        if (a.text.startsWith(prefix)) {
            QString digits;
            for (QChar c : a.text.mid(prefix.size()))
                if (c.isDigit())
                    digits += c;
                else if (c != QLocale().groupSeparator().front())
                    break;
            return digits.toInt();
        }
    return 0;
}

frmUpload* ShownProgress()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmUpload*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// A long printout of each kind that breaks pages: a question with its page
// count before anything is written; No writes nothing (not even a file
// aside), Yes prints as many pages as it said.
TEST_F(Printing, ALongPrintoutSaysHowManyPagesFirst)
{
    clsInterval iv;
    Gas0(iv);
    clsAlarm alarm;
    Gas0(alarm);
    clsLeak leak;
    auto rows = [](int n, int cols) {
        QList<QStringList> r;
        for (int i = 1; i <= n; ++i) {
            QStringList c {QString::number(i), QStringLiteral("2025/06/01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0'))};
            while (c.size() < cols)
                c << QStringLiteral("v%1").arg(i);
            r << c;
        }
        return r;
    };
    const QStringList trend {"No", "Date/Time", "CH4"};
    const QStringList six {"No.", "SerialNo", "UserID", "StationID", "CH4", "Last Download"};
    const struct Case {
        int kind;
        std::function<void()> setUp;
    } cases[] = {
        {1, [&] { form.setIntervalData(&iv); FillGrid(vfgBrowse, trend, rows(3000, 3)); }},
        {2, [&] { form.setAlarmData(&alarm); FillGrid(vfgBrowse, trend, rows(3000, 3)); }},
        {13, [&] { form.setLeakData(&leak); FillGrid(vfgBrowse, six, rows(3000, 6)); }},
        {7, [&] {
             AddHead(1, 7);
             form.setSeqNo(1);
             Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                 "INSERT INTO Power_Event (RelNo, Dates, Power_Type) SELECT 1, "
                                 "printf('2025-06-01 %02d:%02d:00', i / 60 % 24, i % 60), -1 FROM n"), {});
         }},
        {10, [&] {
             Exec(QStringLiteral("INSERT INTO Log_Head (SeqNo, SerialNo, StationID, UserID, Types, Dates, Gas1Name, "
                                 "Gas1Full, Gas1Point, Gas1Unit, Gas1Enable) VALUES (3, 'SN9', 'ST', 'US', 10, "
                                 "'2025-06-01 10:00:00', 'CH4', 100, 0, '%LEL', -1)"), {});
             form.setSeqNo(3);
             Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                 "INSERT INTO Bump (RelNo, Dates, Gas1Name, Gas1Point, Gas1Unit, Gas1Before, "
                                 "Gas1After, Gas1Judge) SELECT 3, printf('2025-05-%02d %02d:%02d:00', 1 + i / 1440, i / 60 % 24, i % 60), "
                                 "'CH4', 0, '%LEL', 50, 40, 2 FROM n"), {});
         }},
        {12, [&] { FillGrid(main.findChild<FlexGrid*>("vfgBumpHistory"), six, rows(3000, 6)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.setUp();
        dialogs.asked.clear();
        dialogs.msgAnswers = {vbNo};
        const QStringList before = QDir(db.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(Print(c.kind).isEmpty());
        const int asked = AskedPages(dialogs);
        EXPECT_GT(asked, 20);
        EXPECT_EQ(dialogs.asked.size(), 3) << "the chooser, the file name and the question";
        EXPECT_EQ(dialogs.asked.last().style, int(vbYesNo) | vbQuestion);
        EXPECT_EQ(QDir(db.path()).entryList(QDir::Files | QDir::Hidden), before) << "nothing written";

        dialogs.asked.clear();
        dialogs.msgAnswers = {vbYes};
        const QString file = Print(c.kind);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(AskedPages(dialogs), asked);
        EXPECT_EQ(PdfPageCount(file), asked);
        EXPECT_EQ(dialogs.asked.size(), 3);
        EXPECT_EQ(QDir(db.path()).entryList({QStringLiteral("*.new")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A short printout asks nothing.
    FillGrid(vfgBrowse, trend, rows(20, 3));
    form.setIntervalData(&iv);
    dialogs.asked.clear();
    const QString file = Print(1);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(AskedPages(dialogs), 0);
    EXPECT_EQ(dialogs.asked.size(), 2);
}

// While a long printout is counted or printed, the progress window says how
// far it has come, with Cancel, and the calling window takes no click.
// Cancelled, nothing is left under the file's name (one already there stays
// as it was), no half file lies beside it, and the user is told.
TEST_F(Printing, ACancelledPrintoutLeavesNoFile)
{
    const int savedMoment = ReadingProgress::Moment();
    auto restore = qScopeGuard([savedMoment] { ReadingProgress::setMoment(savedMoment); });
    ReadingProgress::setMoment(0);
    auto* button = new QPushButton(&caller);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto click = [button] {
        const QPointF p(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, p, button->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, p, button->mapToGlobal(p), Qt::LeftButton, {}, {});
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
    };
    clsInterval iv;
    Gas0(iv);
    form.setIntervalData(&iv);
    QList<QStringList> rows;
    for (int i = 1; i <= 3000; ++i)
        rows.append({QString::number(i), QStringLiteral("06/01 10:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                     QString::number(i % 7)});
    FillGrid(vfgBrowse, {"No", "Date/Time", "CH4"}, rows);

    const struct {
        bool counting; // cancelled while the pages are counted, else at page 3
        bool old;      // a file already under the name
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.counting ? "counting" : "page 3") + (c.old ? ", over an old file" : ""));
        const QString file = db.filePath(QStringLiteral("cancelled.pdf"));
        QFile::remove(file);
        if (c.old)
            ASSERT_TRUE(WriteAll(file, "an earlier report"));
        dialogs.asked.clear();
        dialogs.fileAnswers = {file};
        dialogs.msgAnswers = c.old ? QList<int> {vbYes, vbYes, vbOK} : QList<int> {vbYes, vbOK};
        QStringList shown;
        int busy = -1;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            frmUpload* progress = ShownProgress();
            if (!progress || progress->Canceled())
                return;
            busy = BusyState();
            shown << progress->lblUpload->text();
            click();
            const QString counted = LoadResText(23203, 2);
            const bool now = c.counting ? shown.last() == counted
                                        : shown.last().startsWith(LoadResText(23202, 3, QStringLiteral("\x01")).section(QChar(1), 0, 0));
            if (now && progress->cmdUpload->isVisible())
                progress->cmdUpload->click();
        });
        watch.start();
        form.setDataType(1);
        form.setPrintType(0);
        form.Load();
        form.GoPrinter();
        watch.stop();

        EXPECT_EQ(busy, 10);
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(AskedPages(dialogs) > 0, !c.counting);
        if (!c.counting)
            EXPECT_TRUE(shown.contains(LoadResText(23202, 3, QLocale().toString(AskedPages(dialogs)))))
                << shown.join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(QFile::exists(file), c.old);
        if (c.old)
            EXPECT_EQ(ReadAll(file), QByteArray("an earlier report"));
        EXPECT_EQ(QDir(db.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
                  c.old ? QStringList {QStringLiteral("cancelled.pdf")} : QStringList())
            << "no half file aside";
        ASSERT_FALSE(dialogs.asked.isEmpty());
        EXPECT_EQ(dialogs.asked.last().text,
                  LoadResText(c.old ? 23206 : 23205, QDir::toNativeSeparators(file)));
        EXPECT_EQ(BusyState(), 0);
        EXPECT_EQ(ShownProgress(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        click();
        EXPECT_EQ(clicks, 1);
        clicks = 0;
    }
}

} // namespace
