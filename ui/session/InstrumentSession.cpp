// The session's link side: choosing and opening the port, the link's events
// and the information box.
#include "InstrumentSession.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SafeSave.h"
#include "Settings.h"
#include "SmallRoutines.h"
#include "Transport.h"
#include "clsInstrument.h"
#include "frmUpload.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <utility>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>

#include <cmath>

#include <grp.h>
#include <sys/stat.h>

const QColor InstrumentSession::Progress(0, 192, 0);
const QColor InstrumentSession::Failure(255, 0, 0);
const QColor InstrumentSession::NoData(192, 64, 64);
const QColor InstrumentSession::AutoStart(128, 32, 0);
const QColor InstrumentSession::AutoResult(32, 128, 0);
const QColor InstrumentSession::Connected(0, 0, 255);
const QColor InstrumentSession::LinkText(0, 0, 192);

InstrumentSession::InstrumentSession(PanelContext& context, QObject* parent)
    : QObject(parent)
    , Context(context)
    , m_finder(SystemModuleFinder)
{
    uclZdif* link = &Context.Link();
    // Every connect may bring another instrument: counted before any handler runs.
    connect(link, &uclZdif::OnConnect, this, &InstrumentSession::CountConnection);
    connect(link, &uclZdif::OnConnect, this, &InstrumentSession::OnConnect);
    connect(link, &uclZdif::OnDisconnect, this, &InstrumentSession::OnDisconnect);
    connect(link, &uclZdif::ConnectRetry, this, &InstrumentSession::ConnectRetry);
    connect(link, &uclZdif::InstMessage, this, &InstrumentSession::InstMessage);
    connect(link, &uclZdif::InterMessage, this, &InstrumentSession::InterMessage);
    connect(link, &uclZdif::AlarmMessage, this, &InstrumentSession::AlarmMessage);
    connect(link, &uclZdif::DumpMessage, this, &InstrumentSession::DumpMessage);
    connect(link, &uclZdif::IrDAError, this, &InstrumentSession::IrDAError);
    connect(&link->SerialPort(), &SerialTransport::HangUp, this, &InstrumentSession::OnPortHangUp);
    m_portScan.setInterval(PortScanMs);
    connect(&m_portScan, &QTimer::timeout, this, &InstrumentSession::PortScanTick);
    m_dumpShow.setSingleShot(true);
    connect(&m_dumpShow, &QTimer::timeout, this, &InstrumentSession::ShowDumpMessage);
}

InstrumentSession::~InstrumentSession()
{
    delete m_upload;
}

void InstrumentSession::Log(const QString& text)
{
    Context.Link().AddLog(text);
}

bool InstrumentSession::StoredLogsOnDisk()
{
    QString why;
    if (SyncFileSystemOf(DataFolder, &why) && SyncFileSystemOf(QFileInfo(DatabasePath).absolutePath(), &why))
        return true;
    AppendInfoText(LoadResText(5472, why), Failure);
    AppendInfoText(LoadResText(5435), Failure);
    Log(LoadResText(5472, why));
    return false;
}

// ---- link port ----

bool SystemModuleFinder(const QString& deviceId, QList<UsbPortRecord>& table)
{
    table.clear();
    const QString env = PortFromEnvironment();
    if (!env.isEmpty()) {
        table.append({ QStringLiteral("ZD4400_PORT"), QString(), env });
        return true;
    }
    static const QRegularExpression idForm(QStringLiteral("^VID_([0-9A-Fa-f]{4})&PID_([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch m = idForm.match(deviceId);
    if (!m.hasMatch())
        return false;
    const auto vendor = static_cast<quint16>(m.captured(1).toUInt(nullptr, 16));
    const auto product = static_cast<quint16>(m.captured(2).toUInt(nullptr, 16));
    for (const QString& port : ::FindUsbSerialPort(vendor, product))
        table.append({ QStringLiteral("USB serial converter"), deviceId, port });
    return true;
}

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
        return ok && n <= 32767 ? n : -1;
    }
    // A Windows name: every "COM" (exact case) removed, then the leading number.
    QString rest = portName;
    rest.remove(QStringLiteral("COM"));
    rest = rest.trimmed();
    static const QRegularExpression lead(QStringLiteral("^(\\d+(\\.\\d*)?)"));
    const QRegularExpressionMatch m = lead.match(rest);
    if (!m.hasMatch())
        return -1;
    const double v = std::nearbyint(m.captured(1).toDouble());
    return v >= 1 && v <= 32767 ? static_cast<int>(v) : -1;
}

bool InstrumentSession::FindUsbSerialPort(const QString& deviceId)
{
    QList<UsbPortRecord> table;
    if (!m_finder || !m_finder(deviceId, table))
        return false;
    m_portName.clear();
    m_lookupProblem.clear();
    if (table.size() == 1) {
        const QString name = table.first().PortName;
        const int n = PortNumberOf(name);
        // A device path is used as given, numbered or not (a udev name such
        // as /dev/zd4400); a Windows-style name needs its number.
        if (n >= 0 || name.contains(QLatin1Char('/')))
            m_portName = name;
        else
            m_lookupProblem = LoadResText(20022, name, LoadResText(20029));
        IrCommPort = static_cast<int16_t>(std::max(0, n));
    } else {
        if (table.size() > 1) {
            m_lookupProblem = LoadResText(20014);
            // The scan asks again every few seconds: the box comes once.
            if (!m_scanning || m_portProblem != m_lookupProblem)
                AppDialogs().MsgBox(&Context.Window(), LoadResText(20014), int(vbOKOnly) | vbCritical,
                                    LoadResText(20015));
        } else {
            m_lookupProblem = LoadResText(20021);
        }
        IrCommPort = 0;
    }
    return true;
}

bool InstrumentSession::OpenLinkPort()
{
    if (!FindUsbSerialPort(QStringLiteral("VID_10C4&PID_EA60"))) {
        // The program goes on without an open port; the scan looks again.
        qWarning("the USB serial converter lookup failed; the link port stays closed");
        ShowPortState(LoadResText(20028));
        return false;
    }
    uclZdif* link = &Context.Link();
    bool serial = false;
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
    QString problem = m_lookupProblem;
    // What is no serial port does not become one: it is not looked at again
    // every few seconds (a later fresh start still looks).
    bool lookAgain = true;
    if (serial && !link->PortOpen()) {
        const SerialTransport& port = link->SerialPort();
        int reason = 0;
        switch (port.LastOpenFailure()) {
        case SerialTransport::OpenFailure::NotFound: reason = 20023; break;
        case SerialTransport::OpenFailure::NoPermission: reason = 20024; break;
        case SerialTransport::OpenFailure::Busy: reason = 20025; break;
        case SerialTransport::OpenFailure::NotSerial: reason = 23503; break;
        case SerialTransport::OpenFailure::NotTerminal: reason = 23540; break;
        default: break;
        }
        lookAgain = reason != 23503 && reason != 23540;
        problem = LoadResText(20022, m_portName,
                              reason == 20024 ? NoPermissionAdvice(m_portName)
                                  : reason    ? LoadResText(reason)
                                              : port.LastOpenError());
    }
    ShowPortState(problem, lookAgain);
    return serial;
}

QString NoPermissionAdvice(const QString& port)
{
    // The device's own group: joining it helps only when the group may use it
    // and is not root's.
    struct stat st {};
    if (::stat(QFile::encodeName(port).constData(), &st) != 0)
        return LoadResText(20024, QStringLiteral("dialout"));
    const struct group* g = ::getgrgid(st.st_gid);
    const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return LoadResText(22172, name);
    return LoadResText(20024, name);
}

void InstrumentSession::ShowPortState(const QString& problem, bool lookAgain)
{
    if (Context.Link().PortOpen()) {
        SetLamp(0, Lamp::Green);
        m_portScan.stop();
        if (!m_portProblem.isEmpty()) {
            const QString text = LoadResText(20027, Context.Link().CommPort());
            AppendInfoText(text, LinkText);
            if (!Context.FirstActivation())
                Log(text);
        }
        m_portProblem.clear();
        m_lost = false;
        return;
    }
    SetLamp(0, Lamp::Red);
    SetLamp(1, Lamp::Grey);
    // After a hang-up the converter is simply away until it comes back: the
    // loss was told, its absence is not told again.
    const bool away = problem == LoadResText(20021)
        || problem == LoadResText(20022, m_portName, LoadResText(20023));
    if (m_lost && away) {
        m_portScan.start();
        return;
    }
    if (problem != m_portProblem) {
        AppendInfoText(problem, Failure);
        // While the window loads, the serial log of the last run is still in
        // place: the first activation writes the problem after its standby line.
        if (!Context.FirstActivation())
            Log(problem);
        m_portProblem = problem;
    }
    if (lookAgain)
        m_portScan.start();
    else
        m_portScan.stop();
}

void InstrumentSession::OnPortHangUp()
{
    // The link sees the lines drop on its next tick (OnDisconnect); the lamp
    // and the box tell the loss now.
    const QString text = LoadResText(20026, Context.Link().SerialPort().CommPort());
    SetLamp(0, Lamp::Red);
    SetLamp(1, Lamp::Grey);
    AppendInfoText(text, Failure);
    Log(text);
    m_portProblem = text;
    m_lost = true;
    m_portScan.start();
}

void InstrumentSession::CountConnection()
{
    ++m_connection;
    // What was stored of an instrument's memory holds while it stays on the
    // cable: one that connects may have logged more while away.
    m_memory.clear();
    emit InstrumentChanged();
}

void InstrumentSession::PortScanTick()
{
    // A running command owns the link (from its click on, its question
    // included); a port that is open needs nothing.
    if (Running() || m_scanning)
        return;
    if (Context.Link().PortOpen()) {
        m_portScan.stop();
        return;
    }
    m_scanning = true;
    OpenLinkPort();
    m_scanning = false;
}

// ---- information box ----

void InstrumentSession::AppendInfoText(const QString& text, const QColor& colour)
{
    emit InfoText(text, colour);
}

// ---- link events ----

void InstrumentSession::OnConnect()
{
    if (!Context.Link().Connected())
        return;
    m_switchedOff = false;
    AppendInfoText(LoadResText(5432), Connected);
    SetLamp(0, Lamp::Green);
    SetLamp(1, Lamp::Green);
    if (AutoLoad) {
        // A connect inside a running command or run (a reconnect while it
        // waits) starts no second one.
        if (!Running())
            RunAutomaticMode();
    } else {
        // A running command gives the buttons back when it ends.
        emit CommandsAvailable(m_running);
    }
    emit InstrumentConnected();
}

void InstrumentSession::OnDisconnect()
{
    // The serial-port lamp stays green only while the port is still open.
    SetLamp(0, Context.Link().PortOpen() ? Lamp::Green : Lamp::Red);
    SetLamp(1, Lamp::Grey);
    // The commands go; a command still running must not give them back when
    // it ends.
    emit InstrumentDisconnected();
    // The automatic-mode boxes keep working: their guard stays as it is.
}

void InstrumentSession::ConnectRetry(int RetryCount)
{
    AppendInfoText(LoadResText(5412, RetryCount), Progress);
}

void InstrumentSession::InstMessage(const QString& MessageString)
{
    AppendInfoText(MessageString, LinkText);
}

void InstrumentSession::InterMessage(const QString& MessageString)
{
    AppendInfoText(MessageString, LinkText);
}

void InstrumentSession::AlarmMessage(const QString& MessageString)
{
    // The link tells that its connect polls went unanswered: after the
    // program switched the instrument off, that is what it asked for.
    if (m_switchedOff)
        return;
    AppendInfoText(MessageString, LinkText);
}

void InstrumentSession::DumpMessage(const QString& MessageString)
{
    if (!m_upload)
        return;
    // A block takes a few milliseconds: the text follows on a timer, so the
    // dialog is painted a few times a second, not per block.
    m_dumpText = MessageString;
    if (!m_dumpShown.isValid() || m_dumpShown.elapsed() >= DumpShowMs)
        ShowDumpMessage();
    else if (!m_dumpShow.isActive())
        m_dumpShow.start(int(DumpShowMs - m_dumpShown.elapsed()));
}

void InstrumentSession::ShowDumpMessage()
{
    m_dumpShow.stop();
    if (!m_upload || m_dumpText.isNull())
        return;
    m_upload->lblUpload->setText(DumpProgressText(std::exchange(m_dumpText, QString())));
    m_upload->update();
    m_dumpShown.start();
}

QString DumpProgressText(const QString& linkText)
{
    static const QRegularExpression block(QStringLiteral("^Get FLASH Image ([0-9A-Fa-f]{4})$"));
    static const QRegularExpression dump(QStringLiteral("^Get Dump ([0-9A-Fa-f]{6})-([0-9A-Fa-f]{6})$"));
    if (linkText == QLatin1String("Initialize Local Image"))
        return LoadResText(22470);
    if (linkText == QLatin1String("Get FLASH Image"))
        return LoadResText(22471);
    if (const QRegularExpressionMatch m = block.match(linkText); m.hasMatch())
        return LoadResText(
            22472, QString::number(m.captured(1).toInt(nullptr, 16) + 1), QString::number(DumpBlockCount));
    if (const QRegularExpressionMatch m = dump.match(linkText); m.hasMatch())
        return LoadResText(22473, m.captured(1).toUpper(), m.captured(2).toUpper());
    return linkText;
}

void InstrumentSession::IrDAError(int ErrorNumber)
{
    if (ErrorNumber != 10060 && ErrorNumber != 10048)
        return;
    AppendInfoText(LoadResText(5371), Failure);
    SetLamp(0, Lamp::Red);
    SetLamp(1, Lamp::Grey);
    AppDialogs().MsgBox(&Context.Window(), LoadResText(5371), vbOKOnly, LoadResText(5372));
}
