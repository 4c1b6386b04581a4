#include "Transport.h"

#include "EventPump.h"
#include "modBinaryDump.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// QSerialPort reports a port held by another program and one the user may
// not open alike (PermissionError): a plain open of the device tells them
// apart. The probe runs only after a failed open and closes at once.
SerialTransport::OpenFailure ProbeOpenFailure(const QString& path, QSerialPort::SerialPortError error)
{
    using F = SerialTransport::OpenFailure;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return error == QSerialPort::PermissionError ? F::Busy : F::Other;
    }
    switch (errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return F::NotFound;
    case EACCES:
    case EPERM: return F::NoPermission;
    case EBUSY: return F::Busy;
    default: return error == QSerialPort::DeviceNotFoundError ? F::NotFound : F::Other;
    }
}

// Whether the character device st describes is a terminal, as every serial
// port is. Told without opening it where the kernel lists its devices (an
// open raises a port's lines); a device that is no terminal (/dev/null,
// /dev/zero) is never opened read-write.
bool CharDeviceIsTerminal(const QString& path, const struct stat& st)
{
    const unsigned devMajor = major(st.st_rdev);
    const QString listed = QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem")
                                         .arg(devMajor)
                                         .arg(minor(st.st_rdev)))
                               .canonicalFilePath();
    if (!listed.isEmpty())
        return QFileInfo(listed).fileName() == QLatin1String("tty");
    // pseudo-terminals are not listed there
    if (devMajor >= 136 && devMajor <= 143)
        return true;
    // elsewhere the device itself is asked, opened for reading only
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // the port's own open tells why it cannot be had
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

} // namespace

SerialTransport::SerialTransport(QObject* parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialTransport::DataArrival);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::OnError);
    ApplySettings();
}

SerialTransport::~SerialTransport()
{
    if (m_port.isOpen())
        m_port.close();
}

void SerialTransport::setCommPort(const QString& name)
{
    if (m_port.isOpen())
        return;
    m_portName = name;
    m_port.setPortName(name);
}

void SerialTransport::setSettings(const QString& s)
{
    m_settings = s;
    ApplySettings();
}

void SerialTransport::ApplySettings()
{
    // Settings kept for the block waits are read afresh after a change.
    if (m_wakeThreshold == 0)
        m_wake.Forget();
    const QStringList parts = m_settings.split(',');
    bool ok = false;
    const int baud = parts.value(0).trimmed().toInt(&ok);
    if (ok && baud > 0)
        m_port.setBaudRate(baud);
    const QString parity = parts.value(1).trimmed().toLower();
    if (parity == "n")
        m_port.setParity(QSerialPort::NoParity);
    else if (parity == "e")
        m_port.setParity(QSerialPort::EvenParity);
    else if (parity == "o")
        m_port.setParity(QSerialPort::OddParity);
    else if (parity == "m")
        m_port.setParity(QSerialPort::MarkParity);
    else if (parity == "s")
        m_port.setParity(QSerialPort::SpaceParity);
    switch (parts.value(2).trimmed().toInt()) {
    case 5: m_port.setDataBits(QSerialPort::Data5); break;
    case 6: m_port.setDataBits(QSerialPort::Data6); break;
    case 7: m_port.setDataBits(QSerialPort::Data7); break;
    case 8: m_port.setDataBits(QSerialPort::Data8); break;
    default: break;
    }
    const QString stop = parts.value(3).trimmed();
    if (stop == "1")
        m_port.setStopBits(QSerialPort::OneStop);
    else if (stop == "1.5")
        m_port.setStopBits(QSerialPort::OneAndHalfStop);
    else if (stop == "2")
        m_port.setStopBits(QSerialPort::TwoStop);
}

void SerialTransport::setDTREnable(bool v)
{
    m_dtr = v;
    if (m_port.isOpen())
        m_port.setDataTerminalReady(v);
}

void SerialTransport::setRTSEnable(bool v)
{
    m_rts = v;
    // RTS belongs to the port driver while hardware flow control runs.
    if (m_port.isOpen() && m_port.flowControl() != QSerialPort::HardwareControl)
        m_port.setRequestToSend(v);
}

void SerialTransport::setHandshaking(int v)
{
    m_handshaking = v;
    switch (v) {
    case 1: m_port.setFlowControl(QSerialPort::SoftwareControl); break;
    case 2:
    case 3: m_port.setFlowControl(QSerialPort::HardwareControl); break;
    default: m_port.setFlowControl(QSerialPort::NoFlowControl); break;
    }
}

void SerialTransport::setPortOpen(bool open)
{
    if (open == m_port.isOpen())
        return;
    m_taken.clear();
    m_wakeThreshold = 0;
    m_wake.Forget();
    if (!open) {
        m_port.close();
        return;
    }
    m_hungUp = false;
    m_openFailure = OpenFailure::None;
    m_openError.clear();
    // A serial port is a terminal device (a link to one is fine): a regular
    // file or a FIFO is not opened at all, nor read-write a device that is
    // no terminal.
    struct stat st {};
    const QString device = DevicePath(m_portName);
    if (!m_portName.isEmpty() && ::stat(QFile::encodeName(device).constData(), &st) == 0
        && (!S_ISCHR(st.st_mode) || !CharDeviceIsTerminal(device, st))) {
        m_openFailure = S_ISCHR(st.st_mode) ? OpenFailure::NotTerminal : OpenFailure::NotSerial;
        return;
    }
    if (m_portName.isEmpty() || !m_port.open(QIODevice::ReadWrite)) {
        m_openError = m_portName.isEmpty() ? QString() : m_port.errorString();
        m_openFailure = m_portName.isEmpty() ? OpenFailure::NotFound
                                             : ProbeOpenFailure(DevicePath(m_portName), m_port.error());
        m_port.clearError();
        return;
    }
    m_port.setDataTerminalReady(m_dtr);
    if (m_port.flowControl() != QSerialPort::HardwareControl)
        m_port.setRequestToSend(m_rts);
    m_port.clear();
    m_port.clearError();
}

QString SerialTransport::DevicePath(const QString& name)
{
    const bool path = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./"))
        || name.startsWith(QLatin1String("../"));
    return path ? name : QStringLiteral("/dev/") + name;
}

void SerialTransport::Output(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return;
    // Straight to the driver when nothing waits before it: the port's own
    // write waits for the event loop, and a block wait does not run it.
    qint64 done = 0;
    if (m_port.bytesToWrite() == 0) {
        ssize_t n;
        do
            n = ::write(m_port.handle(), bytes.constData(), size_t(bytes.size()));
        while (n < 0 && errno == EINTR);
        done = qMax<qint64>(n, 0);
    }
    if (done < bytes.size())
        m_port.write(bytes.constData() + done, bytes.size() - done);
}

QByteArray SerialTransport::Input()
{
    if (!m_port.isOpen())
        return {};
    QByteArray bytes = std::exchange(m_taken, {});
    if (m_port.bytesAvailable() > 0)
        bytes += m_port.readAll();
    return bytes;
}

bool SerialTransport::HasInput() const
{
    return m_port.isOpen() && (!m_taken.isEmpty() || m_port.bytesAvailable() > 0);
}

qint64 SerialTransport::DiscardInput()
{
    if (!m_port.isOpen())
        return 0;
    const qint64 n = Input().size();
    m_port.clear(QSerialPort::Input);
    return n;
}

WaitResult SerialTransport::WaitForInput(qint64 want, int ms)
{
    if (!m_port.isOpen())
        return WaitResult::TimedOut;
    if (HasInput())
        return WaitResult::Readable;
    SetWakeThreshold(int(std::clamp<qint64>(want, 1, 255)));
    const WaitResult r = WaitForReadable(m_port.handle(), ms);
    if (r != WaitResult::Woken) {
        // One read takes all that came only with the port's own threshold.
        SetWakeThreshold(0);
        TakeFromDriver();
    }
    return r;
}

void SerialTransport::TakeFromDriver()
{
    // Read in place behind what was taken before: a block then grows in the
    // one buffer its first piece came in.
    constexpr qsizetype chunk = 4096;
    const qsizetype at = m_taken.size();
    m_taken.resize(at + chunk);
    const ssize_t n = ::read(m_port.handle(), m_taken.data() + at, size_t(chunk));
    m_taken.resize(at + qMax<qsizetype>(n, 0));
    // A failure (a hang-up) is left to the port: it reads it again from the
    // event loop and reports it as it always does.
}

void SerialTransport::SetWakeThreshold(int bytes)
{
    // A single byte wakes the port as its own settings do.
    if (bytes <= 1)
        bytes = 0;
    if (bytes == m_wakeThreshold || !m_port.isOpen())
        return;
    if (!m_wake.Captured() && !m_wake.Capture(m_port.handle()))
        return;
    if (m_wake.Set(m_port.handle(), bytes))
        m_wakeThreshold = bytes;
}

void SerialTransport::EndBlockWait()
{
    SetWakeThreshold(0);
}

int SerialTransport::ModemStatus()
{
    if (!m_port.isOpen())
        return 0;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_port.error() == QSerialPort::UnsupportedOperationError) {
        m_port.clearError();
        return m_lineSource ? m_lineSource() & (16 | 32) : 16 | 32;
    }
    int lines = 0;
    if (pins & QSerialPort::ClearToSendSignal)
        lines |= 16;
    if (pins & QSerialPort::DataSetReadySignal)
        lines |= 32;
    return lines;
}

void SerialTransport::OnError(QSerialPort::SerialPortError e)
{
    if (e != QSerialPort::ResourceError || !m_port.isOpen())
        return;
    // The device went away (unplugged, or the other end of a pseudo-terminal
    // closed): the port is of no further use.
    m_hungUp = true;
    m_taken.clear();
    m_wakeThreshold = 0;
    m_wake.Forget();
    m_port.close();
    emit HangUp();
}

IrdaTransport::IrdaTransport(QObject* parent)
    : QObject(parent)
{
}

bool IrdaTransport::CreateImage(qint64 size)
{
    m_imageError.clear();
    if (m_imagePath.isEmpty() || !CreateBlankDump(m_imagePath, size, &m_imageError))
        return false;
    QFile f(m_imagePath);
    if (!f.resize(size)) {
        m_imageError = f.errorString();
        return false;
    }
    return true;
}

bool IrdaTransport::WriteBlock(qint64 offset)
{
    QFile f;
    if (m_imagePath.isEmpty() || offset < 0 || !OpenRegularFile(f, m_imagePath, QIODevice::ReadWrite)
        || !f.seek(offset))
        return false;
    const QByteArray block = m_blockLength > 0 ? m_block.left(m_blockLength) : m_block;
    if (f.write(block) != block.size() || !f.flush())
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

QStringList FindUsbSerialPort(quint16 vendorId, quint16 productId)
{
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.hasVendorIdentifier() && info.hasProductIdentifier() && info.vendorIdentifier() == vendorId
            && info.productIdentifier() == productId)
            ports << info.systemLocation();
    }
    return ports;
}

QString PortFromEnvironment()
{
    const QString env = qEnvironmentVariable("ZD4400_PORT");
    // a bare name is a file here, not a device the serial port names for us
    return env.isEmpty() ? QString() : QDir::current().absoluteFilePath(env);
}

QString ChooseLinkPort()
{
    const QString env = PortFromEnvironment();
    if (!env.isEmpty())
        return env;
    const QStringList ports = FindUsbSerialPort();
    return ports.size() == 1 ? ports.first() : QString();
}
