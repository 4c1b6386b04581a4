// The Download panel's controls as the form design has them, their captions,
// their layout and their defaults.
#include "DownloadPanel.h"

#include "DownloadLayout.h"
#include "DownloadSession.h"
#include "FormBuild.h"
#include "PanelContext.h"

#include "Globals.h"
#include "ResText.h"
#include "Settings.h"
#include "Twips.h"
#include "uclZdif.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include <algorithm>
#include <initializer_list>

using namespace form;

// Builds the panel's widgets once, then gives them text, places and start values in separate steps
// that rely on them existing. Sizes are kept in twips: the constructor sets them, and LayoutPanel
// measures them back, passes them to LayoutDownloadPanel and applies the rectangles it returns.
// The session works on these controls, so it is made after them and deleted before them.
// SettingsRead and Loaded carry settings into the controls, and Fill has the session show the
// identity before the link is enabled.
DownloadPanel::DownloadPanel(PanelContext& context, QWidget* window)
    : ShellPanel(context, window, 0)
{
    for (int i = 0; i < 4; ++i)
        fraDown[i] = frame(this, indexed("fraDown", i));
    // Only these two frames need a size now: LayoutPanel reads their heights back as input. The
    // other two get theirs wholly from its result.
    SizeTw(fraDown[0], 6000, 612);
    SizeTw(fraDown[1], 3900, 852);
    // All four lamps start on the same spot. LayoutPanel spreads them but moves only their
    // position, so the 200 by 200 size set here stays.
    for (int i = 0; i < 4; ++i) {
        shpStatus[i] = placed<ShellLamp>(fraDown[0], indexed("shpStatus", i), 120, 240, 200, 200);
    }
    // These are the captions of lamps 0 to 3, in that order. Indices 2 to 7 and 11 go to the
    // identity frame and 10 is not created, so code walking lblStatus must expect a null entry.
    for (int i : {0, 1, 8, 9})
        lblStatus[i] = placed<QLabel>(fraDown[0], indexed("lblStatus", i), 0, 240, i == 0 ? 1092 : 852, 252);
    lblTitle = make<QLabel>(this, indexed("lblTitle", 0));
    rtbLog = make<QTextEdit>(this, QStringLiteral("rtbLog"));
    rtbLog->setReadOnly(true);
    ShowScrollThumbs(rtbLog);

    fraDown3Ceneter = frame(fraDown[3], QStringLiteral("fraDown3Ceneter"), true);
    SizeTw(fraDown3Ceneter, 5055, 975);
    const double tops[3] = {180, 420, 660};
    // Row i pairs caption 2 + i with value box 5 + i at one height: i = 1 gives lblStatus[3] and
    // lblStatus[6], both at 420.
    for (int i = 0; i < 3; ++i) {
        lblStatus[2 + i] = make<QLabel>(fraDown3Ceneter, indexed("lblStatus", 2 + i));
        MoveTwPos(lblStatus[2 + i], 240, tops[i]);
        lblStatus[5 + i] = boxedLabel(fraDown3Ceneter, indexed("lblStatus", 5 + i), 2400, tops[i], 2415, 255);
    }
    picOptionToVelmor = placed<QWidget>(fraDown[3], QStringLiteral("picOptionToVelmor"), 0, 0, 5055, 615);
    lblStatus[11] = placed<QLabel>(picOptionToVelmor, indexed("lblStatus", 11), 240, 60, 2100, 255);
    txtSuffix = placed<QLineEdit>(picOptionToVelmor, QStringLiteral("txtSuffix"), 2400, 0, 2415, 330);
    picOptionToVelmor->hide();

    for (int i = 0; i < 2; ++i)
        chkAutoLoad[i] = make<QCheckBox>(fraDown[1], indexed("chkAutoLoad", i));
    for (int i = 0; i < 6; ++i)
        cmdDown[i] = make<WrapButton>(fraDown[2], indexed("cmdDown", i));
    cmdDown[5]->hide();
    cmdInportDat = make<WrapButton>(fraDown[2], QStringLiteral("cmdInportDat"));
    cmdInportDat->setText(QStringLiteral("LOCAL BIN.DAT IMPORT"));
    cmdInportDat->hide();

    // The session's constructor connects to the buttons and boxes above, so it cannot come
    // earlier.
    Session = new DownloadSession(*this, context);
}

DownloadPanel::~DownloadPanel()
{
    // The session goes before the controls it works on.
    delete Session;
    Session = nullptr;
}

// The texts go in first because the size hints used at the end depend on them. LayoutPanel in turn
// needs the title's fitted height, so captions come before layout.
void DownloadPanel::SetCaptions()
{
    auto t = [](int id) { return LoadResText(id); };
    setTitle(t(5002));
    fraDown[0]->setTitle(t(5021));
    lblStatus[0]->setText(t(5022));
    lblStatus[1]->setText(t(5023));
    lblTitle->setText(t(5012));
    fraDown[3]->setTitle(t(5025));
    lblStatus[2]->setText(t(5026));
    lblStatus[3]->setText(t(5027));
    lblStatus[4]->setText(t(5028));
    lblStatus[11]->setText(t(5048));
    fraDown[1]->setTitle(t(5032));
    chkAutoLoad[0]->setText(t(5033));
    chkAutoLoad[1]->setText(t(5034));
    fraDown[2]->setTitle(t(5035));
    // The position in this table is the button's index, and the numbers are not consecutive:
    // cmdDown[3] takes 5040 and cmdDown[5] takes 5047.
    const int down[6] = {5036, 5037, 5038, 5040, 5041, 5047};
    for (int i = 0; i < 6; ++i)
        cmdDown[i]->setText(t(down[i]));

    // labels that size themselves to their text
    for (QLabel* lb : {lblTitle, lblStatus[2], lblStatus[3], lblStatus[4]})
        lb->adjustSize();
    // A lamp caption longer than its designed box (the Japanese texts often
    // are) widens the box where the layout places the next lamp after it.
    for (QWidget* w : std::initializer_list<QWidget*> {lblStatus[0], lblStatus[1]})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    // Captions with a value box at a fixed place to their right.
    for (QWidget* w : std::initializer_list<QWidget*> {lblStatus[2], lblStatus[3], lblStatus[4]})
        FitCaptionToRoom(w);
}

void DownloadPanel::LayoutPanel(const TwipRect& panel)
{
    DownloadInput in;
    in.PanelWidth = panel.Width;
    in.PanelHeight = panel.Height;
    in.StatusHeight = HeightTw(fraDown[0]);
    in.LampWidth = WidthTw(shpStatus[0]);
    in.TitleHeight = HeightTw(lblTitle);
    in.AutoHeight = HeightTw(fraDown[1]);
    in.CenterWidth = WidthTw(fraDown3Ceneter);
    in.CenterHeight = HeightTw(fraDown3Ceneter);
    const DownloadGeometry g = LayoutDownloadPanel(in);

    MoveTw(fraDown[0], g.Status);
    // Maps a lamp to its caption, as the two arrays are numbered differently: lamp 2 goes with
    // lblStatus[8].
    const int lampLabels[4] = {0, 1, 8, 9};
    for (int i = 0; i < 4; ++i) {
        MoveTwPos(shpStatus[i], g.Lamps[i].Left, g.Lamps[i].Top);
        MoveTwPos(lblStatus[lampLabels[i]], g.LampLabels[i].Left, g.LampLabels[i].Top);
    }
    // A lamp caption longer than a quarter of the status box (the Japanese
    // "Serial Port") pushes the second lamp right instead of running under it.
    const int clear = lblStatus[0]->x() + lblStatus[0]->sizeHint().width() + TwipsToPixelsX(60);
    // For example, a caption at x = 30 that needs 90 pixels, plus a gap of 4, gives clear = 124; a
    // second lamp at 110 then moves 14 right. Its caption moves by the same amount, keeping their
    // distance. Both were just put back at their computed places, so repeated layouts do not add
    // up the shift.
    if (shpStatus[1]->x() < clear) {
        const int shift = clear - shpStatus[1]->x();
        shpStatus[1]->move(shpStatus[1]->x() + shift, shpStatus[1]->y());
        lblStatus[1]->move(lblStatus[1]->x() + shift, lblStatus[1]->y());
    }
    MoveTwPos(lblTitle, g.Title.Left, g.Title.Top);
    MoveTw(rtbLog, g.Log);
    MoveTw(fraDown[3], g.Instrument);
    MoveTw(fraDown[1], g.Auto);
    for (int i = 0; i < 2; ++i)
        MoveTwFit(chkAutoLoad[i], g.AutoChecks[i]);
    MoveTw(fraDown[2], g.Commands);
    for (int k = 0; k < 6; ++k)
        MoveTw(cmdDown[k], g.Buttons[k]);
    MoveTwPos(fraDown3Ceneter, g.Center.Left, g.Center.Top);
    picOptionToVelmor->setVisible(false);
    cmdDown[5]->setVisible(false);
    MoveTw(cmdInportDat, g.Import);
}

// Sets the lamp colours the session later paints with, so it must run before the first link event.
// The start state, first lamp green and second grey, is the one a disconnect returns to.
void DownloadPanel::InitDefaults()
{
    LampGreen = {QColor(0, 255, 0), QColor(0, 192, 0)};
    LampGrey = {QColor(160, 160, 160), QColor(128, 128, 128)};
    LampRed = {QColor(254, 0, 0), QColor(192, 0, 0)};
    shpStatus[0]->setFillColor(LampGreen.Fill);
    shpStatus[0]->setBorderColor(LampGreen.Border);
    for (int i = 1; i <= 3; ++i) {
        shpStatus[i]->setFillColor(LampGrey.Fill);
        shpStatus[i]->setBorderColor(LampGrey.Border);
    }
    rtbLog->clear();
    // Lamps 2 and 3 and their captions exist and are laid out like the others, but stay out of
    // sight.
    shpStatus[2]->hide();
    shpStatus[3]->hide();
    lblStatus[8]->hide();
    lblStatus[9]->hide();
    cmdInportDat->setVisible(DebugMode);
}

void DownloadPanel::SettingsRead()
{
    // Showing the kept choices asks nothing.
    AutoLoadClicksOn = false;
    chkAutoLoad[0]->setChecked(AutoLoad);
    chkAutoLoad[1]->setChecked(AutoRemove);
    // Without automatic loading the second box is greyed, yet it still shows the stored choice.
    if (!AutoLoad)
        chkAutoLoad[1]->setEnabled(false);
    AutoLoadClicksOn = true;
}

void DownloadPanel::Loaded()
{
    txtSuffix->setText(FactoryRecordSuffix);
    // Only joins the path, without looking whether the file exists. StartDir must be set by now.
    LocalDumpPath = QDir(StartDir).filePath(QStringLiteral("ZD4400.DAT"));
}

void DownloadPanel::Fill()
{
    Session->ShowDownloadIds();
    Context.Link().setEnabled(true);
}
