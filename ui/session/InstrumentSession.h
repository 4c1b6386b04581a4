#pragma once
// The instrument session: the link port, the link's events, the one link
// operation at a time, the reads and the identity check, the download
// commands, the store steps, the automatic mode and the re-initialisation
// after a power-off. The window owns it and hands it to the panels that need
// it; it tells what happened through its signals (the Download panel shows
// them) and reaches the window's own services through the panels' context.
#include "BusyState.h"
#include "ImageDecoder.h"
#include "LogCollectionContract.h"

#include <QBitArray>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QSqlDatabase>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class DumpImage;
class PanelContext;
class frmUpload;
struct StoreStepTexts;

// The progress window's line for a progress text of the memory transfers, in
// the user's language: "Get FLASH Image 0083" (the link's own text, which the
// serial log and the tests read) becomes "block 132 of 1024".
QString DumpProgressText(const QString& linkText);

// One port as the converter lookup reports it; only the third field (the
// port's name: "COM7" on Windows, a device path such as "/dev/ttyUSB0" here)
// is used.
struct UsbPortRecord {
    QString Description;
    QString Location;
    QString PortName;
};

// The converter lookup: fills table with the ports of the USB devices whose
// id is deviceId ("VID_10C4&PID_EA60"). False when the lookup itself failed.
using ModuleFinder = std::function<bool(const QString& deviceId, QList<UsbPortRecord>& table)>;

// The lookup of this platform: ZD4400_PORT when set (one port), else the
// serial ports whose USB vendor and product ids match the device id.
bool SystemModuleFinder(const QString& deviceId, QList<UsbPortRecord>& table);

// The port number of a port name: "COM12" gives 12 (every "COM" removed, then
// the leading number); a device path ("/dev/ttyUSB0", "/dev/pts/3") gives the
// number at its end. -1 when the name carries no number.
int PortNumberOf(const QString& portName);

// Why a port refused for want of permission cannot be had, and what helps:
// the group of its device to join, or that root alone may use the device.
QString NoPermissionAdvice(const QString& port);

class InstrumentSession : public QObject {
    Q_OBJECT
public:
    InstrumentSession(PanelContext& context, QObject* parent);
    ~InstrumentSession() override;

    // Information-box colours.
    static const QColor Progress;   // (0, 192, 0)
    static const QColor Failure;    // (255, 0, 0)
    static const QColor NoData;     // (192, 64, 64)
    static const QColor AutoStart;  // (128, 32, 0)
    static const QColor AutoResult; // (32, 128, 0)
    static const QColor Connected;  // (0, 0, 255)
    static const QColor LinkText;   // (0, 0, 192)

    // ---- link port ----
    // Looks the converter up and records its port (IrCommPort and the port
    // name); false when the lookup failed (nothing recorded then).
    bool FindUsbSerialPort(const QString& deviceId);
    // Chooses the transport and opens the port: true for the serial transport.
    // A failed lookup opens nothing and returns false; it never ends anything.
    bool OpenLinkPort();
    void setModuleFinder(ModuleFinder finder) { m_finder = std::move(finder); }
    // The port name of the last lookup (empty: none, so IrDA).
    QString LinkPortName() const { return m_portName; }
    // While no port is open (none found, the open failed, or the port hung
    // up), the lookup and open are tried again at this interval.
    static constexpr int PortScanMs = 3000;
    bool PortScanRunning() const { return m_portScan.isActive(); }
    // The port problem last told ("" while the port is open).
    QString PortProblem() const { return m_portProblem; }

    // ---- information box ----
    void AppendInfoText(const QString& text, const QColor& colour);

    // ---- download commands ----
    // Command i of the Download panel (0 complete download .. 4 power-off).
    void RunCommand(int index);
    // The stored memory image's logs, stored again (the import).
    void ImportLocalImage();
    // The memory image file.
    void setLocalDumpPath(const QString& path) { m_dumpPath = path; }
    void LockDownloadButtons();
    void RestoreDownloadButtons();
    void ReleaseAfterSuccess();
    void EndCanceledDownload();
    bool DownloadInstrument();
    void RefreshInstrumentPanels();
    // The memory transfer and the seven store steps. True only when the
    // transfer succeeded and every step stored every record it decoded.
    bool DownloadLogData();
    // One link operation at a time: true while a download command, the
    // automatic mode (its waits included), the import or a Set panel upload runs.
    bool Running() const { return m_running || m_otherRunning; }
    // Starts an operation of another panel (the Set panel's upload): false,
    // with a beep, while another runs; else it runs until EndLinkOperation.
    bool BeginLinkOperation();
    void EndLinkOperation();
    // The exit was confirmed while an operation runs: a transfer or read
    // that the progress dialog can cancel is cancelled as its Cancel would;
    // anything else runs to its end.
    void CancelForExit();

    // ---- whose settings the model holds ----
    // Records that the model was just filled by a successful information read
    // of the instrument now connected.
    void NoteInstrumentRead();
    // True when the model's settings were read from the instrument now
    // connected, in this connection: only those may be edited and written.
    bool SettingsFromConnectedInstrument() const;
    // True when the model was filled by an information read in this
    // connection: only then do the panels show its identity and settings.
    bool ReadInThisConnection() const;
    // A write of the serial number was accepted: the instrument now answers
    // with the model's serial number.
    void NoteSerialWritten();
    // Right before a write that changes or clears the instrument: reads its
    // serial number on the wire (one exchange) and compares it with the one
    // read in connection. A mismatch, no answer, or another connection since
    // then is told in red naming both serial numbers, and the model no
    // longer counts as the connected instrument's; false then, and the
    // caller sends nothing more.
    // clearSent: this run sent a data clear before the check (the text then
    // says that only what follows was not sent).
    bool ConfirmInstrumentOnWire(const QString& expected, quint64 connection, bool clearSent = false);
    // The same against this connection's information read.
    bool InstrumentStillTheOneRead();
    // A serial number as the lines show it (dashes for none).
    static QString SerialShown(const QString& serial);
    // What a refusal advises, as the user can do it in the mode running: the
    // automatic mode keeps the commands grey, so its way is the cable.
    // ClearAgain: the memory is read whole and what cannot be stored was
    // named; the next Clear Logger Data asks whether to clear anyway.
    enum class Advice { DownloadThenClear, DownloadAgain, CheckCable, ReadAgain, ReadThenDownload, ClearAgain };
    QString AdviceText(Advice advice) const;
    // The line the last refusal of ConfirmInstrumentOnWire told.
    QString LastWireRefusal() const { return m_wireRefusal; }
    quint64 Connection() const { return m_connection; }
    // A question of a link operation: while it is open, the link sends no
    // connect poll (the operation already holds the port scan and the
    // automatic mode off as running).
    int AskDuringOperation(QWidget* parent, const QString& text, int style, const QString& title);

    // ---- store steps (each one store transaction; true when all stored),
    // each walking its area of image ----
    bool StoreIntervalTrends(const DumpImage& image);
    bool StoreSnapShots(const DumpImage& image);
    bool StoreAlarmTrends(const DumpImage& image);
    bool StoreAlarmEvents(const DumpImage& image);
    bool StoreTroubleEvents(const DumpImage& image);
    bool StoreCalHistory(const DumpImage& image);
    // transferred: the memory was just transferred (not an imported file),
    // so the power events are filed under the instrument read only when it
    // answered right after the transfer.
    bool StorePowerEvents(const DumpImage& image, bool transferred);
    // What the store steps run on: an image file the user imports, a memory
    // just transferred, or the blocks the check before a clear read (whose
    // refusal gives the way to clear anyway).
    enum class StoreRun { File, Transfer, Check };
    // The seven in their order; true when every one stored everything. Each
    // walks the memory image read once for them all: image when given (read
    // from the image file's path), else the file read here.
    bool StoreAllLogs(const DumpImage* image = nullptr, StoreRun run = StoreRun::File);

    // ---- automatic mode ----
    void RunAutomaticMode();
    // Sets InterTicks to 0 and pumps events until it reaches ticks, or (when
    // the main timer does not run) until twice that time has passed.
    void WaitInterTicks(int ticks);

    // ---- after a power-off ----
    // doneText: the line that says the power-off is over (the automatic
    // mode's by default); lineInView: told after the fresh start, so that it
    // is the box's last line.
    void ReinitAfterPowerOff(int doneText = 5407, bool lineInView = false);
    // True during the fresh start after the Power Off command: the box keeps
    // what it showed (the automatic mode's empties it, as a batch needs).
    bool KeepsInfoBox() const { return m_keepInfoBox; }

    // ---- link events ----
    void OnConnect();
    void OnDisconnect();
    void ConnectRetry(int RetryCount);
    void InstMessage(const QString& MessageString);
    void InterMessage(const QString& MessageString);
    void AlarmMessage(const QString& MessageString);
    void DumpMessage(const QString& MessageString);
    void IrDAError(int ErrorNumber);

    // ---- progress dialog ----
    // The dialog while it is loaded, else null.
    frmUpload* Upload() const;
    // The dialog's Canceled; kept after it is unloaded until the next load.
    bool UploadCanceled() const;

    // The Download panel's lamps: 0 the serial port, 1 the instrument.
    enum class Lamp { Green, Grey, Red };

signals:
    // A line for the information box.
    void InfoText(const QString& text, const QColor& colour);
    // The data clear runs on: its line, shown first or updated in place.
    void ClearRunning(const QString& text, bool first);
    void LampChanged(int index, InstrumentSession::Lamp state);
    // The link connected an instrument / lost it.
    void InstrumentConnected();
    void InstrumentDisconnected();
    // With the automatic mode off, a connect makes the commands available:
    // now, or (queued) when the running command gives them back.
    void CommandsAvailable(bool queued);
    // What the model holds was read, or is no longer the connected
    // instrument's: the panels show it again.
    void InstrumentChanged();
    // An operation takes the commands; its end gives them back as they were,
    // or all of them (released).
    void OperationStarted();
    void OperationEnded(bool released);
    // The instrument on the wire is not the one read: the clear waits for a
    // new read.
    void ReadRefused();
    // The power-off runs (no exit meanwhile) / has ended.
    void PowerOffStarted();
    void PowerOffEnded();
    // The automatic mode runs / has ended.
    void AutomaticModeStarted();
    void AutomaticModeEnded();
    // The fresh start after a power-off: nothing read any more.
    void Reinitialised();
    // Logs were stored (or a download ended): the Data panel's tree is old.
    void LogsStored();

private:
    // The serial-port lamp and the information box after an open: green only
    // while the port is open; otherwise red, the reason told once, and the
    // scan started (lookAgain false: stopped, for what is no serial port).
    void ShowPortState(const QString& problem, bool lookAgain = true);
    void OnPortHangUp();
    // Every connect may bring another instrument: counted, and the panels
    // stop showing the model as the connected one's until it is read.
    void CountConnection();
    void PortScanTick();
    void SetLamp(int index, Lamp state) { emit LampChanged(index, state); }
    void OpenUpload();
    void UnloadUpload();
    // What the running command is busy with: engaged by the command, changed
    // by its steps, released when it ends.
    std::optional<BusyStateScope> m_busy;
    void SetBusy(int state);
    void ClockCheck();
    // Locks the buttons and asks text (title: the next text); on No restores them.
    // After Yes, a link that went down while the question was open is
    // waited for (ReconnectWaitMs) while the port stays open.
    bool LockAndConfirm(int text);
    static constexpr int ReconnectWaitMs = 5000;
    // The data clear with its running time shown once it lasts ClearShowMs.
    // Its end told: done, refused (nothing erased) or sent and not confirmed;
    // what is known of the memory of serial follows.
    enum class ClearEnd { Done, Refused, Unconfirmed };
    ClearEnd RunDataClear(const QString& serial);
    // The power-off sent and its answer told; true when it was accepted.
    // doneText: the line of an accepted one, lineInView as for the fresh start.
    bool SendPowerOff(int doneText, bool lineInView);
    static constexpr int ClearShowMs = 3000;
    void Log(const QString& text);
    // The stored logs reach the disk before the instrument is cleared; when
    // they cannot, says so in red and the clear is not sent.
    bool StoredLogsOnDisk();
    // One store step of a kind with its texts (null texts: the history step);
    // kind: the text naming the kind in the line of a record left unread.
    template <class Collection, class Store>
    bool RunStoreStep(const DumpImage& image, const StoreStepTexts* texts, int kind, Store store);
    // Records the store steps of this run could not read (the instrument keeps them).
    int m_unreadRecords = 0;
    // The same by what they are: records that could not be read, and pages
    // and bytes that hold data no log read (each stretch named once).
    struct UnreadWhat {
        int records = 0;
        qint64 pages = 0;
        qint64 bytes = 0;
    };
    UnreadWhat m_unreadWhat;
    // The logs of the instrument read stored only up to their first page
    // whose rest is kept on it (this download's and earlier ones'): while
    // there is one, no download of it is complete and no clear goes unasked.
    struct KeptRests {
        int logs = 0;
        qint64 bytes = 0;
    };
    KeptRests m_keptRests;
    // Reads them after the store steps (stored: from the rows of the
    // instrument read too, else only as fullRing names them); false (told)
    // when the rows cannot be read.
    bool ReadKeptRests(const QList<UnreadRecord>& fullRing, bool stored);
    // After a confirmed clear of serial: its rows no longer keep it (told
    // when they cannot be changed).
    void ForgetKeptRests(const QString& serial);
    // A clear the instrument confirmed: noted for the instrument in the
    // database, so no row stored before it stands for a record read after.
    void NoteMemoryCleared(const QString& serial);
    // Before the steps: where image shows the memory cleared since the last
    // download that stored it (the places of what it stored, MemoryUnits.h),
    // the clear is noted as the program's own would be. After them, when
    // everything was stored: the places of what image holds, kept for the next.
    void NoteClearMadeElsewhere(const DumpImage& image);
    void KeepStoredPlaces(const DumpImage& image);
    // Something of the instrument read was not stored: named records, a full
    // ring's notes, or kept rests.
    bool SomethingKept() const
    {
        return m_unreadRecords > 0 || !m_fullRingNotes.isEmpty() || m_keptRests.logs > 0;
    }
    // What they left of an area full with no erased page (no damage: kept
    // until the instrument erases ahead of its newest log), as named.
    QList<UnreadRecord> m_fullRingNotes;
    // The download the store steps run for (names the copies they keep).
    QDateTime m_storeStamp;
    // What the store steps read and did not store as a log is copied into
    // the library (KeptBytes.h): the copy of one named record, its file in
    // path; false (told) when it cannot be made.
    // logName: the log whose rest it is ("": none).
    bool KeepCopy(const DumpImage& image, const UnreadRecord& r, const QString& logName, QString& path);
    // The folder of the copies of what the steps named and keeps the
    // instrument ("": none kept).
    QString m_copiesFolder;
    // The interval step of the last store: the stored logs its memory's logs
    // were found to be or stored as, and whether the memory shows every log
    // it holds (the area read whole, decoded, no record left unread but a
    // full ring's notes): then a kept rest whose log is none of them is gone.
    QList<int32_t> m_intervalLogs;
    bool m_intervalShown = false;
    // Ends the marks of the kept rests of serial whose logs the memory no
    // longer holds, and tells what of each was never stored and where its
    // copy is; false (told) when the rows cannot be read or changed.
    bool EndGoneKeptRests(QSqlDatabase& db, const QString& serial);
    // What the store steps did not store, in their words: the records they
    // could not read and what each full ring keeps (for the clear's
    // question and the automatic mode's last line).
    static QString NotStoredText(
        const UnreadWhat& unread, const QList<UnreadRecord>& fullRing, const KeptRests& kept);
    // The records and data named as unread, by what they are, grouped.
    static QString UnreadWhatText(const UnreadWhat& unread);
    // The line after them saying what a full ring keeps and why it is no
    // damage, with the way to clear anyway (text: its manual or automatic form).
    static QString FullRingKeptLine(int text, const QList<UnreadRecord>& fullRing, const KeptRests& kept);
    // Their lines, shown again when the box was cleared before the run ended.
    QStringList m_unreadLines;
    // The kinds (their naming texts) whose step stored nothing of what it
    // decoded, and how many steps stored records: a run's last line says
    // which kinds are missing, not that nothing was stored.
    QList<int> m_unstoredKinds;
    int m_storedSteps = 0;
    // The kinds not stored, named; restStored: every other kind was.
    QString UnstoredKindsText(bool restStored) const;
    // The last store stored everything, and only these set-aside lists that
    // could not be used (they name, or may name, the instrument's stored
    // logs) keep the instrument from being cleared.
    QStringList m_listsKeeping;
    // Why each cannot be used and what to do about it (its own line).
    QStringList m_listsKeepingWhy;
    // The last store stored every log, and only such lists keep the
    // instrument: a download that did is no failure.
    bool StoredButListed() const { return !SomethingKept() && !m_listsKeeping.isEmpty(); }

    PanelContext& Context;
    QString m_dumpPath;
    // The store steps decode the image through it.
    ImageDecoder m_decoder;
    ModuleFinder m_finder;
    QString m_portName;
    QString m_lookupProblem; // why the last lookup chose no port ("": one was chosen)
    QString m_portProblem;   // the last port problem told ("": none since the port opened)
    QTimer m_portScan;
    bool m_scanning = false;
    bool m_lost = false; // the port hung up and has not opened since
    QPointer<frmUpload> m_upload;
    // The transfer's progress text, shown at most every DumpShowMs: painted
    // on a timer, not per block.
    static constexpr int DumpShowMs = 100;
    QString m_dumpText;
    QTimer m_dumpShow;
    QElapsedTimer m_dumpShown;
    void ShowDumpMessage();
    bool m_lastCanceled = false;
    // A download command or the automatic mode (they give the buttons back
    // at their end), and an operation of another panel.
    bool m_running = false;
    bool m_otherRunning = false;
    bool m_autoRunning = false;
    bool m_keepInfoBox = false;
    // Connections counted at every connect; the one the model was read in
    // (0: none) and the serial number that read gave.
    quint64 m_connection = 1;
    quint64 m_readConnection = 0;
    QString m_readSerial;
    QString m_wireRefusal;
    // What is known of an instrument's memory (by the serial number read on
    // the wire with it) in this connection; forgotten at every connect,
    // since an instrument away from the cable may log more.
    struct MemoryNote {
        enum class State { Stored, StoredButUnread, StoredButListed, Cleared, ClearUnconfirmed };
        State state = State::Stored;
        int unread = 0;
        UnreadWhat unreadWhat;
        QList<UnreadRecord> fullRing; // notes of an area full with no erased page
        KeptRests kept;
        QStringList lists; // StoredButListed: the lists that keep it
        // A few blocks of the memory image as it was transferred (block,
        // bytes): the memory on the cable must still hold them; the places
        // where the instrument may write next come last.
        QList<QPair<int, QByteArray>> proof;
        int places = 0; // the proof's last blocks that are the writer's places
        // The image as transferred and its fetch map (empty: every block):
        // the check before a clear reads what the transfer skipped.
        QByteArray image;
        QBitArray fetched;
    };
    QHash<QString, MemoryNote> m_memory;
    // The last lines of the automatic runs that failed, by serial number, in
    // their order (each run's closing line, the records it names and the way
    // to clear anyway): the fresh start after the next instrument's
    // power-off shows them again, so a batch still tells which detector was
    // kept and what to do about it.
    QList<QPair<QString, QStringList>> m_keptLines;
    void ForgetKeptLine(const QString& serial);
    // The blocks of the image at path that tell one memory from another:
    // in each area, its first block, the ends of what is written there and
    // the blocks where the instrument writes next.
    // places: how many of the blocks, at its end, are the writer's places.
    static QList<QPair<int, QByteArray>> MemoryProof(const DumpImage& image, int* places = nullptr);
    // The memory as the transfer left it in image, to be found on the cable
    // before a clear (an empty note when the image could not be read).
    static MemoryNote NoteOfImage(const DumpImage& image);
    // What the store steps just run leave known of the memory they stored:
    // stored whole, stored with records unread, or nothing (not stored).
    std::optional<MemoryNote::State> StoredState(bool stored) const;
    // The check before a clear: first the serial number on the wire, then
    // every block of the areas the download did not fetch is read, once, as
    // the complete read reads it (one that holds data has its logs stored
    // first, once the places where the instrument may have written since and
    // the fetched blocks around that data were found as downloaded and the
    // serial number on the wire is the one read; or the clear is refused),
    // then the proof, the places where the instrument may write next last,
    // then the serial number once more. Shows its progress (its window from
    // the first read on) and can be cancelled. False: told, nothing sent.
    bool MemoryReadyForClear(const QString& serial, quint64 connection);
    // The blocks read by the check that hold data: into the image, the image
    // into the download's file, its logs stored. False: told, nothing sent
    // (records that cannot be read leave the note stored with them unread).
    bool StoreSkippedBlocks(const QString& serial, MemoryNote& note, int grown);
    // The check's progress and whether the user cancelled it.
    void ShowCheckProgress(int done, int total);
    bool CheckCanceled();
    // Tells a refusal of the check (in red, in the serial log).
    void TellClearRefusal(const QString& line);
    QElapsedTimer m_checkShown;
    // Reads the proof's blocks on the wire and compares them: false (told in
    // red, naming the instrument that answers, nothing sent after it) when
    // one differs or cannot be read. powerOff: what would not be sent is the
    // power-off, not the clear. step (inside the check before a clear): told
    // of each block i read, false ends the reads.
    bool MemoryOnWireIs(const QString& serial, quint64 connection, const MemoryNote& note, bool powerOff,
        const std::function<bool(int)>& step = {});
    // One block of the proof on the wire: the same as downloaded; grown by
    // what the instrument recorded since; another memory's; or not read (a
    // failed read and a difference are each read once more), and why: no
    // answer, refused, cut or garbled, or each read brought other bytes.
    // Unstored: the check before a clear read data the download had skipped
    // and could not store it.
    enum class MemoryCheck { Same, RecordedMore, Other, NoAnswer, Refused, Cut, Unsteady, Unstored };
    MemoryCheck CheckMemoryBlock(int block, const QByteArray& downloaded);
    // One block read for the check, once more when the read fails; what
    // happened on each failed read is in m_blockFailure.
    bool ReadCheckBlock(int block, QByteArray& bytes, MemoryCheck& failed);
    // The blocks the download fetched next to the skipped blocks in data
    // (found holding data by the check): a record there may have begun or
    // gone on in one of them since the download.
    static QList<int> BlocksAroundSkippedData(const MemoryNote& downloaded, const QList<int>& data);
    // What happened on the failed reads of the last check of a block.
    QString m_blockFailure;
    // What the last refusal of MemoryOnWireIs found.
    MemoryCheck m_memoryCheck = MemoryCheck::Same;
    // The clear's question once more when the memory of the instrument read
    // is not known stored whole in this connection (0: none to ask).
    QString SecondClearQuestion() const;
    // The logs of serial stored in part whose rests stay on it, each with
    // where a copy of its rest is kept ("": none, or not read).
    static QString PartStoredLogsText(const QString& serial);
    // How the last check on the wire went: the one expected answered, another
    // one did, none did, the one on the wire refused the read, or nothing was
    // read in that connection.
    enum class WireCheck { Same, Other, NoAnswer, Refused, NotRead };
    WireCheck m_wireCheck = WireCheck::Same;
    WireCheck m_transferCheck = WireCheck::Same;
    // The program switched the instrument off: until it connects again, the
    // link's running out of connect polls is no news.
    bool m_switchedOff = false;
};
