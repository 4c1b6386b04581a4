// The session's commands: complete download, information, log data, data
// clear and power-off, the progress dialog around them and the clock check
// that closes each.
#include "InstrumentSession.h"
#include "SessionTime.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "Globals.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "ResText.h"
#include "Settings.h"
#include "clsInstrument.h"
#include "frmUpload.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include "EventPump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The hourglass for the life of the object.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Marks the session as running a command for the life of the object.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag)
        : m_flag(flag)
        , m_was(flag)
    {
        m_flag = true;
    }
    ~RunningFlag() { m_flag = m_was; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

// ---- progress dialog ----

void InstrumentSession::OpenUpload()
{
    if (!m_upload) {
        m_upload = AppDialogs().NewProgressWindow(&Context.Link(), &Context.Window());
        m_lastCanceled = false;
    }
    m_upload->setWindowTitle(LoadResText(6056));
    m_upload->show();
}

void InstrumentSession::SetBusy(int state)
{
    if (m_busy)
        m_busy->Set(state);
    else
        m_busy.emplace(state);
}

void InstrumentSession::UnloadUpload()
{
    if (!m_upload)
        return;
    m_lastCanceled = m_upload->Canceled();
    // Its Cancel ended the operation it stood for, not the connection: the
    // link takes the next command as before.
    Context.Link().setCancel(false);
    m_dumpText.clear();
    m_dumpShow.stop();
    delete m_upload;
}

frmUpload* InstrumentSession::Upload() const
{
    return m_upload;
}

bool InstrumentSession::UploadCanceled() const
{
    return m_upload ? m_upload->Canceled() : m_lastCanceled;
}

// ---- buttons ----

void InstrumentSession::LockDownloadButtons() { emit OperationStarted(); }

void InstrumentSession::RestoreDownloadButtons() { emit OperationEnded(false); }

void InstrumentSession::ReleaseAfterSuccess() { emit OperationEnded(true); }

void InstrumentSession::EndCanceledDownload()
{
    Log(LoadResText(5555, SessionNowText()));
    emit LogsStored();
    UnloadUpload();
    SetBusy(0);
    RestoreDownloadButtons();
}

void InstrumentSession::ClockCheck()
{
    if (std::abs(Context.Instrument().SysDateOffset()) > 1)
        AppendInfoText(LoadResText(5591), Failure);
}

// ---- one link operation at a time ----

bool InstrumentSession::BeginLinkOperation()
{
    if (Running()) {
        QApplication::beep();
        return false;
    }
    m_otherRunning = true;
    return true;
}

void InstrumentSession::EndLinkOperation()
{
    m_otherRunning = false;
}

void InstrumentSession::CancelForExit()
{
    if (m_upload)
        m_upload->cmdUpload_Click();
}

// ---- whose settings the model holds ----

void InstrumentSession::NoteInstrumentRead()
{
    m_readConnection = m_connection;
    m_readSerial = Context.Instrument().SerialNo();
}

bool InstrumentSession::SettingsFromConnectedInstrument() const
{
    const clsInstrument& inst = Context.Instrument();
    if (m_readConnection == 0 || m_readConnection != m_connection || !Context.Link().Connected()
        || !inst.CommFlags())
        return false;
    // The serial number the read gave, unless the user typed a new one to write.
    return inst.SerialNo() == m_readSerial || inst.Change_SerialNo();
}

bool InstrumentSession::ReadInThisConnection() const
{
    return m_readConnection != 0 && m_readConnection == m_connection;
}

void InstrumentSession::NoteSerialWritten()
{
    if (ReadInThisConnection())
        m_readSerial = Context.Instrument().SerialNo();
}

QString InstrumentSession::SerialShown(const QString& serial)
{
    // An empty serial number is shown as the library shows it.
    return serial.trimmed().isEmpty() ? QString(20, QLatin1Char('-')) : serial.trimmed();
}

namespace {
// The serial-number read refused (NAK) at the Instrument Information: the
// read failed, and why.
constexpr int InfoSerialRefusedText = 23110;
constexpr int SerialRefusedWhyText = 23105;
constexpr int ClearRunningText = 9469;
// The Power Off button's lines (the automatic mode's speak of an automatic power-off).
constexpr int PowerOffText = 22561;
constexpr int PowerOffDoneText = 22562;
constexpr int ClearUnconfirmedText = 22684;
constexpr int ReadMixedText = 22690;
constexpr int PowerOffRefusedText = 22691;
constexpr int PowerOffUnconfirmedText = 22692;
} // namespace

int InstrumentSession::AskDuringOperation(QWidget* parent, const QString& text, int style, const QString& title)
{
    uclZdif* link = &Context.Link();
    const bool held = link->ConnectPollHeld();
    link->setConnectPollHeld(true);
    const int answer = AppDialogs().MsgBox(parent, text, style, title);
    link->setConnectPollHeld(held);
    return answer;
}

// ---- commands ----

bool InstrumentSession::LockAndConfirm(int text)
{
    LockDownloadButtons();
    // The question's title is the next text of the table.
    if (AskDuringOperation(
            &Context.Window(), LoadResText(text), int(vbYesNo) | vbQuestion, LoadResText(text + 1))
        != vbYes) {
        RestoreDownloadButtons();
        return false;
    }
    // The connect poll was held while the question was open: an instrument
    // whose lines dropped and rose meanwhile connects now, not never.
    uclZdif* link = &Context.Link();
    if (!link->Connected() && link->PortOpen()) {
        BusyPointer busy;
        QElapsedTimer waited;
        waited.start();
        PumpWhile(
            [&] { return !link->Connected() && link->PortOpen() && waited.elapsed() < ReconnectWaitMs; });
    }
    return true;
}

InstrumentSession::ClearEnd InstrumentSession::RunDataClear(const QString& serial)
{
    // The instrument takes its time to erase a full memory: past a few
    // seconds the box (and the progress window, when open) shows the clear
    // running and for how long.
    QElapsedTimer started;
    started.start();
    bool shown = false;
    QTimer tick;
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (started.elapsed() < ClearShowMs)
            return;
        const QString text = LoadResText(ClearRunningText, SessionElapsedText(started));
        emit ClearRunning(text, !std::exchange(shown, true));
        if (m_upload) {
            m_dumpText.clear();
            m_upload->lblUpload->setText(text);
        }
    });
    tick.start();
    // From the moment it is sent, the memory no longer counts as stored.
    const QString key = serial.trimmed();
    const std::optional<MemoryNote> before
        = m_memory.contains(key) ? std::optional(m_memory.take(key)) : std::nullopt;
    uclZdif* link = &Context.Link();
    if (link->BodyDataClear()) {
        m_memory.insert(key, MemoryNote { MemoryNote::State::Cleared, 0, {} });
        ForgetKeptLine(key);
        ForgetKeptRests(key);
        NoteMemoryCleared(key);
        AppendInfoText(LoadResText(5434), Progress);
        return ClearEnd::Done;
    }
    if (link->LastWriteRefused("XC,W")) {
        // Refused: the memory is as it was.
        if (before)
            m_memory.insert(key, *before);
        AppendInfoText(LoadResText(5435), Failure);
        return ClearEnd::Refused;
    }
    // Sent, and its acknowledgement or its end never came: the instrument
    // may have erased all, part or nothing.
    m_memory.insert(key, MemoryNote { MemoryNote::State::ClearUnconfirmed, 0, {} });
    AppendInfoText(LoadResText(ClearUnconfirmedText), Failure);
    Log(LoadResText(ClearUnconfirmedText));
    return ClearEnd::Unconfirmed;
}

bool InstrumentSession::SendPowerOff(int doneText, bool lineInView)
{
    uclZdif* link = &Context.Link();
    // The power-off waits on the link's tick: it must be running.
    link->setTimerEnabled(true);
    // Once it is sent the link takes the port down and waits a few seconds:
    // the lamps show that at once (the port closed, no instrument), not the
    // connection that was.
    QTimer lamps;
    lamps.setInterval(100);
    connect(&lamps, &QTimer::timeout, this, [&] {
        if (link->PortOpen())
            return;
        SetLamp(0, Lamp::Red);
        SetLamp(1, Lamp::Grey);
        lamps.stop();
    });
    lamps.start();
    const bool accepted = link->BodyPowerOff();
    lamps.stop();
    if (accepted) {
        m_switchedOff = true;
        ReinitAfterPowerOff(doneText, lineInView);
    } else if (link->LastWriteRefused("RO,W")) {
        // Still on: the re-opened port connects it again.
        AppendInfoText(LoadResText(PowerOffRefusedText), Failure);
        Log(LoadResText(PowerOffRefusedText));
    } else {
        // It may be off: the link's unanswered connect polls add nothing.
        m_switchedOff = true;
        AppendInfoText(LoadResText(PowerOffUnconfirmedText), Failure);
        Log(LoadResText(PowerOffUnconfirmedText));
    }
    return accepted;
}

void InstrumentSession::RunCommand(int index)
{
    if (index < 0 || index > 4)
        return;
    if (Running()) {
        QApplication::beep();
        return;
    }
    RunningFlag running(m_running);
    uclZdif* link = &Context.Link();
    switch (index) {
    case 0: {
        LockDownloadButtons();
        m_busy.emplace(5);
        OpenUpload();
        Log(LoadResText(5554, SessionNowText()));
        bool ok = DownloadInstrument();
        if (UploadCanceled()) {
            EndCanceledDownload();
        } else {
            // (a download stored every log though a set-aside list keeps the instrument)
            bool listed = false;
            if (ok) {
                ok = DownloadLogData();
                listed = !ok && StoredButListed();
            }
            if (UploadCanceled()) {
                EndCanceledDownload();
            } else if (ok || listed) {
                ReleaseAfterSuccess();
                Log(LoadResText(5555, SessionNowText()));
                emit LogsStored();
            } else {
                RestoreDownloadButtons();
            }
        }
        UnloadUpload();
        m_busy.reset();
        ClockCheck();
        break;
    }
    case 1:
        LockDownloadButtons();
        OpenUpload();
        if (DownloadInstrument())
            ReleaseAfterSuccess();
        else
            RestoreDownloadButtons();
        UnloadUpload();
        ClockCheck();
        break;
    case 2:
        LockDownloadButtons();
        m_busy.emplace(1);
        OpenUpload();
        DownloadLogData();
        RestoreDownloadButtons();
        UnloadUpload();
        m_busy.reset();
        ClockCheck();
        break;
    case 3: {
        if (!LockAndConfirm(5343))
            return;
        if (!link->Connected()) {
            if (m_lost) {
                // The port hung up while the question was open: its loss was
                // told then; the instrument is not to blame.
                AppendInfoText(LoadResText(5435), Failure);
                Log(LoadResText(5558));
            } else {
                AppendInfoText(LoadResText(5436), Failure);
                Log(LoadResText(5559));
            }
            RestoreDownloadButtons();
            ClockCheck();
            return;
        }
        // The connection changed while the question was open: the instrument
        // read is not known to be on the cable; the check below refuses.
        const QString again = ReadInThisConnection() ? SecondClearQuestion() : QString();
        if (!again.isEmpty()) {
            // The memory of the instrument read is not known stored whole in
            // this connection: once more, saying what is known, No by
            // default. The check below sends nothing when another one
            // answers by then.
            if (AskDuringOperation(&Context.Window(), again, int(vbYesNo) | vbExclamation | vbDefaultButton2,
                    LoadResText(5344))
                != vbYes) {
                RestoreDownloadButtons();
                return;
            }
        }
        {
            BusyPointer busy;
            if (!StoredLogsOnDisk()) {
                Log(LoadResText(5558));
            } else if (!MemoryReadyForClear(m_readSerial, m_readConnection)) {
                // Another instrument or memory, or none, answers since the
                // read or the download, or the check was cancelled: its data
                // stays.
                if (!UploadCanceled())
                    AppendInfoText(LoadResText(5435), Failure);
                Log(LoadResText(5558));
            } else {
                // Told only as it is sent. A clear is never shown as done
                // unless confirmed; the link writes its own line in the
                // serial log.
                AppendInfoText(LoadResText(5433), Progress);
                RunDataClear(m_readSerial);
            }
        }
        RestoreDownloadButtons();
        ClockCheck();
        break;
    }
    case 4: {
        if (!LockAndConfirm(5347))
            return;
        if (!link->Connected()) {
            AppendInfoText(LoadResText(5409), Failure);
            RestoreDownloadButtons();
            ClockCheck();
            return;
        }
        emit PowerOffStarted();
        AppendInfoText(LoadResText(PowerOffText), Progress);
        SendPowerOff(PowerOffDoneText, true);
        emit PowerOffEnded();
        ClockCheck();
        break;
    }
    default:
        break;
    }
}

void InstrumentSession::ImportLocalImage()
{
    if (Running()) {
        QApplication::beep();
        return;
    }
    if (Context.Unloaded())
        return;
    // An image not known to be whole (its fetch map cannot be used) would
    // store the logs around a gap as if they were all: refused, with the reason.
    if (const QString refusal = DumpImageRefusal(m_dumpPath); !refusal.isEmpty()) {
        AppendInfoText(refusal, Failure);
        Log(refusal);
        return;
    }
    RunningFlag running(m_running);
    BusyPointer busy;
    StoreAllLogs();
}

bool InstrumentSession::DownloadInstrument()
{
    BusyPointer busy;
    uclZdif* link = &Context.Link();
    clsInstrument& inst = Context.Instrument();
    if (!link->Connected()) {
        AppendInfoText(LoadResText(5417), Failure);
        Log(LoadResText(5522, SessionNowText()));
        return false;
    }
    AppendInfoText(LoadResText(5414), Progress);
    Log(LoadResText(5517, SessionNowText()));
    QElapsedTimer start;
    start.start();
    // The read replaces the model: until it succeeds, it holds nobody's settings.
    m_readConnection = 0;
    // One instrument's answers: the same serial number before the first
    // request and after the last one.
    QString before;
    link->setCancel(false);
    bool refused = false;
    const bool opened = link->ReadSerialOnWire(before, &refused);
    QString after;
    bool latest = false;
    if (opened && link->GetInstrument(&inst)) {
        latest = link->GetLatestHistory(&inst);
        if (latest)
            link->GetLatestBumpHistory(&inst);
    } else {
        after = QStringLiteral("-"); // the read failed: no end to check
    }
    if (after.isNull() && link->ReadSerialOnWire(after, &refused)) {
        const QString read = inst.SerialNo().trimmed();
        if (before.trimmed() != read || after.trimmed() != read) {
            const QString line = LoadResText(ReadMixedText, SerialShown(before),
                SerialShown(before.trimmed() != inst.SerialNo().trimmed() ? inst.SerialNo() : after),
                AdviceText(Advice::ReadAgain));
            inst.setCommFlags(0);
            emit InstrumentChanged();
            AppendInfoText(line, Failure);
            Log(line);
            Log(LoadResText(5521, SessionNowText(), SessionElapsedText(start)));
            return false;
        }
        inst.setCommFlags(-1);
        NoteInstrumentRead();
        RefreshInstrumentPanels();
        if (latest)
            inst.HistoryUpdate();
        AppendInfoText(LoadResText(5415), Progress);
        Log(LoadResText(5519, SessionNowText(), SessionElapsedText(start)));
        return true;
    }
    if (link->Cancel()) {
        AppendInfoText(LoadResText(5462), Failure);
        Log(LoadResText(5589, SessionNowText()));
        return false;
    }
    // A read that failed is never shown as complete, whoever answered last;
    // a refused serial-number read is told as such, as the check tells it.
    const QString failed = refused
        ? LoadResText(InfoSerialRefusedText, LoadResText(SerialRefusedWhyText), AdviceText(Advice::ReadAgain))
        : LoadResText(5416);
    AppendInfoText(failed, Failure);
    if (refused)
        Log(failed);
    Log(LoadResText(5520));
    if (inst.FailLine() == QLatin1String("HC,R"))
        AppendInfoText(LoadResText(5590), Failure);
    Log(LoadResText(5521, SessionNowText(), SessionElapsedText(start)));
    return false;
}

void InstrumentSession::RefreshInstrumentPanels()
{
    // the panel in front (none: the Download panel)
    const int shown = std::max(0, Context.VisiblePanel());
    clsInstrument& inst = Context.Instrument();
    if (!inst.GasEnabled(0) && GasLocked[0])
        inst.setGasEnabled(0, -1);
    emit InstrumentChanged();
    Context.RepaintPanel(shown);
}

bool InstrumentSession::DownloadLogData()
{
    BusyPointer busy;
    // what kept the last store from counting as done is not this download's
    m_listsKeeping.clear();
    m_listsKeepingWhy.clear();
    uclZdif* link = &Context.Link();
    if (!link->Connected()) {
        AppendInfoText(LoadResText(5422), Failure);
        Log(LoadResText(5528, SessionNowText()));
        return false;
    }
    AppendInfoText(LoadResText(5465), Progress);
    Log(LoadResText(5523, SessionNowText()));
    SetBusy(1);
    OpenUpload();
    bool transferred = false;
    // The automatic mode reads every block, whatever the setting: with
    // removal the check before the clear then reads only the blocks that
    // prove the memory, and without it the run's "Complete" speaks of all
    // of it.
    const bool whole = CompletelyRead || m_autoRunning;
    for (int pass = 1; pass <= 2; ++pass) {
        transferred = whole ? link->GetBinDump(m_dumpPath, 0, DumpBlockCount - 1)
                            : link->GetFastBinDump(m_dumpPath);
        if (transferred)
            break;
        if (!link->BinaryRetry() && link->Cancel())
            break; // the user's cancel: no line
        if (!link->BinaryRetry() || pass == 2) {
            AppendInfoText(LoadResText(5466), Failure);
            break;
        }
        // A block timed out on the first transfer: once more.
        if (m_upload) {
            // Not to be covered by a progress text still to be shown.
            m_dumpText.clear();
            m_upload->lblUpload->setText(LoadResText(22939));
            m_upload->repaint();
        }
    }
    UnloadUpload();
    SetBusy(0);
    // Without the database lock (the window was unloaded) nothing is stored.
    if (!transferred || Context.Unloaded())
        return false;
    // The memory just read is the instrument's that answers now: one
    // exchange, before anything is filed under the identity read.
    const bool ofTheOneRead = InstrumentStillTheOneRead();
    m_transferCheck = m_wireCheck;
    const QString serial = m_readSerial.trimmed();
    const quint64 connection = m_connection;
    // The memory as transferred, to be found again on the cable before a
    // clear; the store steps walk the same image, read once.
    DumpImage image;
    image.Open(m_dumpPath);
    MemoryNote note = NoteOfImage(image);
    m_memory.remove(serial);
    const bool stored = StoreAllLogs(&image, StoreRun::Transfer);
    const std::optional<MemoryNote::State> state = StoredState(stored);
    if (ofTheOneRead && connection == m_connection && !note.proof.isEmpty() && state) {
        note.state = *state;
        note.unread = m_unreadRecords;
        note.unreadWhat = m_unreadWhat;
        note.fullRing = m_fullRingNotes;
        note.kept = m_keptRests;
        note.lists = m_listsKeeping;
        m_memory.insert(serial, note);
    }
    return stored;
}
