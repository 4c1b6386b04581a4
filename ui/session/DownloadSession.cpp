// The Download panel's link side: choosing and opening the port, the link's
// events, the information box and the identity labels.
#include "DownloadSession.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "OleDate.h"
#include "ResText.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "Transport.h"
#include "clsInstrument.h"
#include "frmMain.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

// Ties the panel's buttons, check boxes and link signals to their handlers, picks and opens the
// link port, and turns link events into lamp colours, coloured lines in the information box and
// button states. OpenLinkPort relies on FindUsbSerialPort to leave the port's name in m_portName;
// an empty name selects the non-serial mode. The connect and disconnect handlers share m_running
// and m_saved with the commands, so a change of connection during a command also decides which
// buttons come back when it ends.
const QColor DownloadSession::Progress(0, 192, 0);
const QColor DownloadSession::Failure(255, 0, 0);
const QColor DownloadSession::NoData(192, 64, 64);
const QColor DownloadSession::AutoStart(128, 32, 0);
const QColor DownloadSession::AutoResult(32, 128, 0);
const QColor DownloadSession::Connected(0, 0, 255);
const QColor DownloadSession::LinkText(0, 0, 192);

// The form's controls and its link must exist before this runs. Every button starts disabled, and
// a connect enables them. Only buttons 0 to 4 get a click handler.
DownloadSession::DownloadSession(frmMain& main)
    : QObject(&main)
    , Main(main)
    , m_finder(SystemModuleFinder)
{
    for (WrapButton* b : Main.cmdDown)
        b->setEnabled(false);
    for (int i = 0; i < 5; ++i)
        connect(Main.cmdDown[i], &QPushButton::clicked, this, [this, i] { cmdDown_Click(i); });
    connect(Main.cmdInportDat, &QPushButton::clicked, this, [this] { cmdInportDat_Click(); });
    // Qt emits clicked for a user's click but not for setChecked, so showing a stored setting does
    // not run the handler.
    for (int i = 0; i < 2; ++i)
        connect(Main.chkAutoLoad[i], &QCheckBox::clicked, this, [this, i] { chkAutoLoad_Click(i); });

    uclZdif* link = Main.uclZD4400;
    connect(link, &uclZdif::OnConnect, this, &DownloadSession::OnConnect);
    connect(link, &uclZdif::OnDisconnect, this, &DownloadSession::OnDisconnect);
    connect(link, &uclZdif::ConnectRetry, this, &DownloadSession::ConnectRetry);
    connect(link, &uclZdif::InstMessage, this, &DownloadSession::InstMessage);
    connect(link, &uclZdif::InterMessage, this, &DownloadSession::InterMessage);
    connect(link, &uclZdif::AlarmMessage, this, &DownloadSession::AlarmMessage);
    connect(link, &uclZdif::DumpMessage, this, &DownloadSession::DumpMessage);
    connect(link, &uclZdif::IrDAError, this, &DownloadSession::IrDAError);
}

DownloadSession::~DownloadSession()
{
    // Covers a progress window still open when the session goes; deleting null does nothing.
    delete m_upload;
}

void DownloadSession::Log(const QString& text)
{
    Main.uclZD4400->AddLog(text);
}

// ---- link port ----

bool SystemModuleFinder(const QString& deviceId, QList<UsbPortRecord>& table)
{
    // The result says whether the lookup could be made, not whether it found something: true with
    // an empty table means no matching port. Clearing first keeps an earlier lookup's entries out.
    table.clear();
    // A port named in the environment replaces the search entirely: deviceId is not even parsed,
    // and the text is passed on as given.
    const QString env = qEnvironmentVariable("ZD4400_PORT");
    if (!env.isEmpty()) {
        table.append({ QStringLiteral("ZD4400_PORT"), QString(), env });
        return true;
    }
    static const QRegularExpression idForm(QStringLiteral("^VID_([0-9A-Fa-f]{4})&PID_([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch m = idForm.match(deviceId);
    if (!m.hasMatch())
        return false;
    // VID_10C4&PID_EA60 gives 4292 and 60000. The pattern allows exactly four hexadecimal digits,
    // so both values fit in 16 bits.
    const auto vendor = static_cast<quint16>(m.captured(1).toUInt(nullptr, 16));
    const auto product = static_cast<quint16>(m.captured(2).toUInt(nullptr, 16));
    for (const QString& port : ::FindUsbSerialPort(vendor, product))
        table.append({ QStringLiteral("USB serial converter"), deviceId, port });
    return true;
}

// Returns -1 when no usable number is found. Zero counts for a device path but not for a Windows
// name: /dev/ttyUSB0 gives 0, COM7 gives 7 and COM0 gives -1.
int PortNumberOf(const QString& portName)
{
    // A device path: the number that ends it (ttyUSB0 is a port like any other).
    if (portName.startsWith(QLatin1Char('/'))) {
        static const QRegularExpression tail(QStringLiteral("(\\d+)$"));
        const QRegularExpressionMatch m = tail.match(portName);
        if (!m.hasMatch())
            return -1;
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        // The upper limit is there because the caller stores the number in 16 signed bits. A
        // number too long for an int clears ok and ends as -1 too.
        return ok && n <= 32767 ? n : -1;
    }
    // A Windows name: every "COM" (exact case) removed, then the leading number.
    QString rest = portName;
    rest.remove(QStringLiteral("COM"));
    rest = rest.trimmed();
    // Text after the number is ignored and a fraction is rounded, so COM12.6 gives 13. A
    // lower-case com3 keeps its letters, does not match and gives -1.
    static const QRegularExpression lead(QStringLiteral("^(\\d+(\\.\\d*)?)"));
    const QRegularExpressionMatch m = lead.match(rest);
    if (!m.hasMatch())
        return -1;
    const double v = std::nearbyint(m.captured(1).toDouble());
    return v >= 1 && v <= 32767 ? static_cast<int>(v) : -1;
}

bool DownloadSession::FindUsbSerialPort(const QString& deviceId)
{
    QList<UsbPortRecord> table;
    if (!m_finder || !m_finder(deviceId, table))
        return false;
    // Cleared only after the lookup worked: a failed one leaves the previous name and number in
    // place.
    m_portName.clear();
    // A port is taken only when it is the sole candidate. With none, or with several, the name
    // stays empty and the number becomes 0; several are also reported to the user. All these cases
    // still return true.
    if (table.size() == 1) {
        const int n = PortNumberOf(table.first().PortName);
        if (n >= 0)
            m_portName = table.first().PortName;
        // An unusable name (-1) is stored as 0, the same number ttyUSB0 has. Whether there is a
        // port must therefore be read from m_portName, not from IrCommPort.
        IrCommPort = static_cast<int16_t>(std::max(0, n));
    } else {
        if (table.size() > 1)
            AppDialogs().MsgBox(&Main, LoadResText(20014), int(vbOKOnly) | vbCritical, LoadResText(20015));
        IrCommPort = 0;
    }
    return true;
}

// The result tells whether a serial port was chosen: it is false both when the lookup fails and
// when the link is opened in its non-serial mode.
bool DownloadSession::OpenLinkPort()
{
    if (!FindUsbSerialPort(QStringLiteral("VID_10C4&PID_EA60"))) {
        // The program goes on without an open port; the next power-off or
        // start looks again.
        qWarning("the USB serial converter lookup failed; the link port stays closed");
        Log(QStringLiteral("USB serial converter lookup failed."));
        return false;
    }
    uclZdif* link = Main.uclZD4400;
    bool serial = false;
    // The whole serial set-up is handed over before setPortOpen below, so that the port opens with
    // these values.
    if (!m_portName.isEmpty()) {
        link->setSerialComm(true);
        link->setCommPort(m_portName);
        link->setRTSEnable(true);
        link->setDTREnable(true);
        link->setHandshaking(2);
        link->setSettings(CommSettings);
        serial = true;
    } else {
        link->setSerialComm(false);
    }
    link->setPortOpen(true);
    return serial;
}

// ---- information box and identity labels ----

void DownloadSession::AppendInfoText(const QString& text, const QColor& colour)
{
    // Writes through a cursor of its own at the end of the document, so a line never lands where
    // the user has clicked or selected. Giving that cursor to the box afterwards drops the
    // selection and lets the view follow the newest line.
    QTextEdit* box = Main.rtbLog;
    QTextCursor c(box->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(colour);
    QString line = text;
    // Table texts may hold Windows line ends; reduced to a single newline, each pair makes one
    // line break in the box.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(line + QLatin1Char('\n'), f);
    box->setTextCursor(c);
    box->ensureCursorVisible();
}

void DownloadSession::ShowDownloadIds()
{
    QWidget* panel = Main.fraMenu[0];
    const bool visible = panel->isVisible();
    panel->setUpdatesEnabled(false);
    const clsInstrument& inst = Main.Instrument();
    // The identity is shown only while the link is not idle and the model holds a completed read.
    // Otherwise all three boxes are blanked, so no earlier instrument's identity stays in view.
    const bool show = Main.uclZD4400->Status() != LinkIdle && inst.CommFlags();
    Main.lblStatus[5]->setText(show ? inst.SerialNo() : QString());
    Main.lblStatus[6]->setText(show ? inst.StationID() : QString());
    Main.lblStatus[7]->setText(show ? inst.UserID() : QString());
    panel->setUpdatesEnabled(true);
    if (visible)
        panel->update();
}

// ---- link events ----

void DownloadSession::SetLamp(int index, const LampColors& colours)
{
    Main.shpStatus[index]->setFillColor(colours.Fill);
    Main.shpStatus[index]->setBorderColor(colours.Border);
}

void DownloadSession::OnConnect()
{
    // The link may have dropped again by the time the signal is handled; then nothing is announced
    // or enabled.
    if (!Main.uclZD4400->Connected())
        return;
    AppendInfoText(LoadResText(5432), Connected);
    SetLamp(0, Main.LampGreen);
    SetLamp(1, Main.LampGreen);
    // With automatic loading on, the buttons are not enabled here. The option buttons at the end
    // are reached only after RunAutomaticMode returns.
    if (AutoLoad) {
        // A connect inside a running command or run (a reconnect while it
        // waits) starts no second one.
        if (!m_running)
            RunAutomaticMode();
    } else if (m_running) {
        // The running command gives the buttons back when it ends.
        for (int i : { 0, 1, 2, 4 })
            m_saved[1 + i] = true;
    } else {
        // Button 3 is left out here and in the saved states above: a connect alone does not enable
        // it. A button's saved state sits one place further on, so button 4 uses m_saved[5].
        for (int i : { 0, 1, 2, 4 })
            Main.cmdDown[i]->setEnabled(true);
    }
    Main.cmdOption[0]->setEnabled(true);
    Main.cmdOption[1]->setEnabled(true);
}

// Both the buttons and their saved states are turned off; otherwise a command ending after the
// loss would enable buttons with no instrument connected. The loop over the saved states starts at
// 1, as slot 0 belongs to none of these buttons.
void DownloadSession::OnDisconnect()
{
    // The first lamp stays green because only the instrument is gone; IrDAError is what turns it
    // red.
    SetLamp(0, Main.LampGreen);
    SetLamp(1, Main.LampGrey);
    for (WrapButton* b : Main.cmdDown)
        b->setEnabled(false);
    // A command still running must not give them back when it ends.
    for (std::size_t i = 1; i < m_saved.size(); ++i)
        m_saved[i] = false;
    Main.cmdOption[0]->setEnabled(false);
    // The automatic-mode boxes keep working: their guard stays as it is.
}

void DownloadSession::ConnectRetry(int RetryCount)
{
    AppendInfoText(LoadResText(5412, RetryCount), Progress);
}

// This handler and the next two show the link's own wording unchanged and in one colour, so the
// box does not tell the three kinds apart.
void DownloadSession::InstMessage(const QString& MessageString)
{
    AppendInfoText(MessageString, LinkText);
}

void DownloadSession::InterMessage(const QString& MessageString)
{
    AppendInfoText(MessageString, LinkText);
}

void DownloadSession::AlarmMessage(const QString& MessageString)
{
    AppendInfoText(MessageString, LinkText);
}

void DownloadSession::DumpMessage(const QString& MessageString)
{
    // Progress texts can arrive with no progress window open; they are dropped, not sent to the
    // information box.
    if (!m_upload)
        return;
    // Painted with the next events the transfer lets through, not per block.
    m_upload->lblUpload->setText(MessageString);
    m_upload->update();
}

void DownloadSession::IrDAError(int ErrorNumber)
{
    // Any other error number passes without a trace here: no line, no lamp change and no message.
    if (ErrorNumber != 10060 && ErrorNumber != 10048)
        return;
    AppendInfoText(LoadResText(5371), Failure);
    // The lamps change before the message box opens, so the panel already shows the failure while
    // the box waits for an answer.
    SetLamp(0, Main.LampRed);
    SetLamp(1, Main.LampGrey);
    AppDialogs().MsgBox(&Main, LoadResText(5371), vbOKOnly, LoadResText(5372));
}
