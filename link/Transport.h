#pragma once
// The two port transports hosted by the link control: the serial port (on
// QSerialPort) and the IrDA port, which has no stack on this platform and
// reports itself unavailable; its image-file operations still work because the
// memory transfer uses them on either transport.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <functional>

#include "PortWake.h"

enum class WaitResult;

class SerialTransport : public QObject {
    Q_OBJECT
public:
    explicit SerialTransport(QObject* parent = nullptr);
    ~SerialTransport() override;

    QString CommPort() const { return m_portName; }
    void setCommPort(const QString& name);
    // "baud,parity,data bits,stop bits", such as "921600,n,8,1".
    QString Settings() const { return m_settings; }
    void setSettings(const QString& s);
    bool DTREnable() const { return m_dtr; }
    void setDTREnable(bool v);
    bool RTSEnable() const { return m_rts; }
    void setRTSEnable(bool v);
    int Handshaking() const { return m_handshaking; }
    void setHandshaking(int v);

    bool PortOpen() const { return m_port.isOpen(); }
    // Opens or closes the port; failures leave the port as it was.
    void setPortOpen(bool open);

    void Output(const QByteArray& bytes);
    QByteArray Input();
    // True when bytes wait to be taken with Input().
    bool HasInput() const;
    // Waits in the port, at most ms, for want more bytes: the driver wakes
    // the wait only once that many are there (at most 255 at a time), so a
    // block that comes in pieces costs one or two wake-ups. What came is
    // then in Input(); after a quiet ms, whatever fewer bytes came too.
    WaitResult WaitForInput(qint64 want, int ms);
    // Back to waking on every byte; after the last block of a transfer and
    // before anything else is awaited.
    void EndBlockWait();
    // Drops what has arrived and not been read, in the driver too; returns
    // the number of bytes that were still buffered here.
    qint64 DiscardInput();
    // CTS = 16, DSR = 32. A port that cannot report its lines (a
    // pseudo-terminal) counts as both up while open; a hang-up as both down.
    int ModemStatus();
    // What a port that cannot report its lines reports instead (the
    // emulator's lines, for tests that drop and raise them); unset: both up.
    void setLineSource(std::function<int()> source) { m_lineSource = std::move(source); }
    // True after the device went away under an open port.
    bool HungUp() const { return m_hungUp; }

    // Why the last open failed (NotSerial: the path names something other
    // than a character device, which is never opened; NotTerminal: a
    // character device that is no terminal, never opened read-write).
    enum class OpenFailure { None, NotFound, NoPermission, Busy, NotSerial, NotTerminal, Other };
    OpenFailure LastOpenFailure() const { return m_openFailure; }
    // The system's own words for the last failure (for Other).
    QString LastOpenError() const { return m_openError; }
    // The device path a port name stands for (as QSerialPort reads it): a
    // path as it is, a bare name below /dev.
    static QString DevicePath(const QString& name);

signals:
    void DataArrival();
    void HangUp();

private:
    void ApplySettings();
    void OnError(QSerialPort::SerialPortError e);
    void SetWakeThreshold(int bytes);
    void TakeFromDriver();

    QSerialPort m_port;
    QString m_portName; // as given: a name or a full device path
    QString m_settings = QStringLiteral("9600,n,8,1");
    bool m_dtr = false;
    bool m_rts = false;
    int m_handshaking = 0;
    bool m_hungUp = false;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_openError;
    QByteArray m_taken; // read straight from the driver by a block wait
    int m_wakeThreshold = 0; // bytes that wake a wait; 0: the port's own
    PortWake m_wake;
    std::function<int()> m_lineSource;
};

class IrdaTransport : public QObject {
    Q_OBJECT
public:
    explicit IrdaTransport(QObject* parent = nullptr);

    // No IrDA stack here: never available, so the link routes to serial.
    bool Available() const { return false; }
    bool PortOpen() const { return m_open; }
    void setPortOpen(bool open) { m_open = open && Available(); }
    QString CommPort() const { return m_commPort; }
    void setCommPort(const QString& v) { m_commPort = v; }
    QString Settings() const { return m_settings; }
    void setSettings(const QString& v) { m_settings = v; }
    bool DTREnable() const { return m_dtr; }
    void setDTREnable(bool v) { m_dtr = v; }
    bool RTSEnable() const { return m_rts; }
    void setRTSEnable(bool v) { m_rts = v; }
    int Handshaking() const { return m_handshaking; }
    void setHandshaking(int v) { m_handshaking = v; }

    void Output(const QByteArray&) { }
    QByteArray Input() { return {}; }
    void Poll() { }
    int LastError() const { return m_lastError; }

    // Memory image operations.
    QString ImagePath() const { return m_imagePath; }
    void setImagePath(const QString& p) { m_imagePath = p; }
    // Makes the image file: size bytes of 0xFF. False when it cannot be
    // written in full; ImageError() then says why.
    bool CreateImage(qint64 size);
    QString ImageError() const { return m_imageError; }
    qint64 BlockLength() const { return m_blockLength; }
    void setBlockLength(qint64 v) { m_blockLength = v; }
    // Writes the collected block at the byte offset of the image (at most
    // BlockLength bytes). False when the image cannot be written.
    bool WriteBlock(qint64 offset);
    // The block collected so far (filled by the receive side of the port).
    void setCollectedBlock(const QByteArray& b) { m_block = b; }

signals:
    // 2 data arrival, 1020 link up, 1021 socket error, others errors.
    void CommEvent(int code);

private:
    bool m_open = false;
    QString m_commPort;
    QString m_settings;
    bool m_dtr = false;
    bool m_rts = false;
    int m_handshaking = 0;
    int m_lastError = 0;
    QString m_imagePath;
    QString m_imageError;
    qint64 m_blockLength = 0;
    QByteArray m_block;
};

// The ports of the USB serial converter with the given ids.
QStringList FindUsbSerialPort(quint16 vendorId = 0x10C4, quint16 productId = 0xEA60);
// ZD4400_PORT, a path used as given (a relative one from the current
// directory); empty when it is not set.
QString PortFromEnvironment();
// The port the link uses: ZD4400_PORT when set, else the one converter port;
// empty when there is none or more than one.
QString ChooseLinkPort();
