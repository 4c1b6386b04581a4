// The automatic mode (download, optional data clear and power-off without a
// click), and the window's return to a fresh state after the instrument has
// been switched off.
#include "InstrumentSession.h"
#include "SessionTime.h"

#include "DateFormat.h"
#include "Dialogs.h"
#include "EventPump.h"
#include "Globals.h"
#include "OleDate.h"
#include "PanelContext.h"
#include "ResText.h"
#include "Settings.h"
#include "clsInstrument.h"
#include "frmUpload.h"
#include "uclZdif.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <algorithm>
#include <QTimer>

namespace {

// A tick of the main timer is 100 ms; a wait that sees no tick (the timer
// stopped) still ends after twice its time.
constexpr int TickMs = 100;
constexpr int AutoNotReadText = 9215;
constexpr int AutoCompleteText = 22712;
constexpr int AutoFailedText = 22713;
constexpr int AutoFailedKeptText = 22714;
constexpr int AutoStoredKeptText = 23256;
constexpr int AutoStoredRestsKeptText = 23518;
// Every log stored (and cleared, with removal on): only the power-off failed.
constexpr int AutoPowerOffOnlyClearedText = 23501;
constexpr int AutoPowerOffOnlyText = 23502;

// Why a run failed, in a few words, for its last line (which a batch keeps).
enum Why : int {
    NotReadWhy = 22920,
    NotStoredWhy = 22921,
    PartlyStoredWhy = 23541, // said with the kinds not stored (UnstoredKindsText)
    UnreadRecordsWhy = 22922, // said with what a full ring keeps (NotStoredText)
    CanceledWhy = 22923,
    NotSafeOnDiskWhy = 22924,
    OtherInstrumentWhy = 22925,
    NoAnswerWhy = 22926,
    ConnectionChangedWhy = 22927,
    RecordedMoreWhy = 22928,
    OtherMemoryWhy = 22929,
    MemoryUnreadWhy = 22930,
    ClearRefusedWhy = 22931,
    ClearUnconfirmedWhy = 22932,
    PowerOffRefusedWhy = 22933,
    PowerOffUnconfirmedWhy = 22934,
    SkippedNotStoredWhy = 22952,
    SerialRefusedWhy = 23105,
};

} // namespace

QString InstrumentSession::AdviceText(Advice advice) const
{
    if (m_autoRunning)
        return LoadResText(advice == Advice::CheckCable ? 22917 : 22916);
    switch (advice) {
    case Advice::DownloadThenClear: return LoadResText(22911);
    case Advice::DownloadAgain: return LoadResText(22912);
    case Advice::CheckCable: return LoadResText(22913);
    case Advice::ReadAgain: return LoadResText(22914);
    case Advice::ReadThenDownload: return LoadResText(22915);
    case Advice::ClearAgain: return LoadResText(23102);
    }
    return QString();
}

void InstrumentSession::WaitInterTicks(int ticks)
{
    Context.InterTicks = 0;
    QElapsedTimer bound;
    bound.start();
    const qint64 limit = qint64(ticks) * TickMs * 2;
    // Wakes the pump when no other event would.
    QTimer wake;
    wake.start(TickMs);
    PumpWhile([&] { return Context.InterTicks < ticks && bound.elapsed() < limit; });
}

void InstrumentSession::RunAutomaticMode()
{
    if (Running())
        return;
    m_running = true;
    m_autoRunning = true;
    m_unreadRecords = 0;
    m_unreadWhat = {};
    m_keptRests = {};
    m_fullRingNotes.clear();
    m_copiesFolder.clear();
    m_unreadLines.clear();
    m_unstoredKinds.clear();
    m_storedSteps = 0;
    uclZdif* link = &Context.Link();

    emit AutomaticModeStarted();
    m_busy.emplace(6);
    if (!m_upload) {
        m_upload = AppDialogs().NewProgressWindow(link, &Context.Window());
        m_lastCanceled = false;
    }
    m_upload->show();

    AppendInfoText(LoadResText(5401), AutoStart);
    Log(LoadResText(5501, SessionNowText()));

    // The instrument of this run: the connection it came in and the serial
    // number its read gave (even when the read failed later on).
    const quint64 connection = m_connection;
    // The first cause of a failure is the one the run's last line names.
    int why = 0;
    const auto failed = [&](int cause) {
        if (why == 0)
            why = cause;
    };
    // A check on the wire refused: the instrument that answered, or the memory.
    const auto refusedOnWire = [&] {
        switch (m_wireCheck) {
        case WireCheck::Other: return failed(OtherInstrumentWhy);
        case WireCheck::NoAnswer: return failed(NoAnswerWhy);
        case WireCheck::Refused: return failed(SerialRefusedWhy);
        case WireCheck::NotRead: return failed(ConnectionChangedWhy);
        case WireCheck::Same: break;
        }
        failed(m_memoryCheck == MemoryCheck::RecordedMore ? RecordedMoreWhy
                : m_memoryCheck == MemoryCheck::Other     ? OtherMemoryWhy
                : m_memoryCheck == MemoryCheck::Unstored  ? SkippedNotStoredWhy
                                                          : MemoryUnreadWhy);
    };
    const auto canceled = [&] {
        if (!UploadCanceled())
            return false;
        failed(CanceledWhy);
        return true;
    };
    bool ok = DownloadInstrument();
    const QString serial = Context.Instrument().SerialNo();
    // The run's last line names the instrument it speaks of, or that none was read.
    const QString shown = ok && ReadInThisConnection() ? SerialShown(serial) : LoadResText(AutoNotReadText);
    const QString key = ok ? serial.trimmed() : QString();
    // Its line of an earlier run gives way to this run's.
    if (!key.isEmpty())
        ForgetKeptLine(key);
    if (canceled())
        ok = false;
    else if (!ok)
        failed(NotReadWhy);
    // The data leaves the instrument only when every log of it was stored,
    // and only the instrument downloaded: another one on the cable now ends
    // the run with nothing more sent to it.
    bool refused = false;
    // Every log stored, but a set-aside list that could not be used may name
    // the instrument's: the run goes on without the clear.
    bool keptByLists = false;
    if (ok) {
        ok = DownloadLogData();
        // The check after the transfer found another instrument, or none.
        refused = !ReadInThisConnection();
        if (canceled()) {
            ok = false;
        } else if (refused) {
            refusedOnWire();
        } else if (!ok && StoredButListed()) {
            ok = true;
            keptByLists = true;
        } else if (!ok) {
            // some kinds stored and others not is no download that stored nothing
            failed(SomethingKept()                                       ? UnreadRecordsWhy
                    : m_storedSteps > 0 && !m_unstoredKinds.isEmpty() ? PartlyStoredWhy
                                                                        : NotStoredWhy);
        }
    }
    bool clearSent = false;
    bool cleared = false;
    if (ok && AutoRemove && !keptByLists) {
        WaitInterTicks(Pauses().automaticStepTicks);
        if (!StoredLogsOnDisk()) {
            Log(LoadResText(5558));
            ok = false;
            failed(NotSafeOnDiskWhy);
        } else if (!MemoryReadyForClear(serial, connection)) {
            // Another instrument or memory, or none, or the check cancelled:
            // nothing more is sent.
            Log(LoadResText(5558));
            ok = false;
            refused = true;
            if (!canceled())
                refusedOnWire();
        } else {
            // The clear writes its own finished or failed line in the serial log.
            const ClearEnd end = RunDataClear(serial);
            clearSent = end != ClearEnd::Refused;
            ok = cleared = end == ClearEnd::Done;
            if (end != ClearEnd::Done)
                failed(end == ClearEnd::Refused ? ClearRefusedWhy : ClearUnconfirmedWhy);
        }
    }
    if (canceled())
        ok = false;
    // all done but the power-off
    const bool doneBeforePowerOff = ok && !keptByLists;

    bool boxCleared = false;
    if (!refused) {
        WaitInterTicks(Pauses().automaticStepTicks);
        // Before a clear, the memory downloaded is still the one on the cable.
        if (ConfirmInstrumentOnWire(serial, connection, clearSent)
            && (clearSent || MemoryOnWireIs(serial, connection, m_memory.value(serial.trimmed()), true))) {
            boxCleared = SendPowerOff(5407, false);
            if (!boxCleared) {
                ok = false;
                failed(link->LastWriteRefused("RO,W") ? PowerOffRefusedWhy : PowerOffUnconfirmedWhy);
            }
        } else {
            ok = false;
            refusedOnWire();
        }
    }

    if (ok && AutoRemove && keptByLists) {
        // not a failure of the download, nor complete: the instrument is
        // kept, as a failed run's is, and the line kept in view after the
        // power-off says why each list (named once, there) cannot be used
        // and what to do about it
        const QString line = LoadResText(AutoStoredKeptText, shown, m_listsKeepingWhy.join(QLatin1Char(' ')));
        AppendInfoText(line, Failure);
        m_keptLines.append({ key, { line } });
        Log(LoadResText(5510, SessionNowText()));
    } else if (ok) {
        AppendInfoText(LoadResText(AutoCompleteText, shown), AutoResult);
        Log(LoadResText(5510, SessionNowText()));
    } else if (doneBeforePowerOff && why != CanceledWhy) {
        // the data is safe (and cleared, as asked): not a failed download
        const QString line = LoadResText(cleared ? AutoPowerOffOnlyClearedText : AutoPowerOffOnlyText, shown,
            LoadResText(why != 0 ? why : PowerOffUnconfirmedWhy));
        AppendInfoText(line, Failure);
        m_keptLines.append({ key, { line } });
        Log(LoadResText(5511, SessionNowText()));
    } else {
        // With removal on, a run that did not clear says the data stays; what
        // was not stored is named whole, as the question before a clear names it.
        QString reason = why == UnreadRecordsWhy ? NotStoredText(m_unreadWhat, m_fullRingNotes, m_keptRests)
            : why == PartlyStoredWhy             ? UnstoredKindsText(true)
                                                 : LoadResText(why != 0 ? why : NotStoredWhy);
        // kinds a step could not store, besides what was not read
        if (why == UnreadRecordsWhy && !m_unstoredKinds.isEmpty())
            reason = LoadResText(23343, UnstoredKindsText(false), reason);
        // Every log stored, only the rests of logs still being recorded
        // kept (in the library and on the instrument): no failure.
        const bool onlyRests = why == UnreadRecordsWhy && m_unreadRecords == 0 && m_keptRests.logs > 0
            && m_unstoredKinds.isEmpty() && !m_copiesFolder.isEmpty()
            && std::all_of(m_fullRingNotes.cbegin(), m_fullRingNotes.cend(),
                [](const UnreadRecord& r) { return r.reason == UnreadReason::FullRingRest; });
        const QString line = onlyRests ? LoadResText(AutoStoredRestsKeptText, shown, reason)
            : LoadResText(AutoRemove && !cleared ? AutoFailedKeptText : AutoFailedText, shown, reason);
        AppendInfoText(line, Failure);
        QStringList kept { line };
        // Records that could not be read stay on the instrument: say which,
        // also when the power-off's fresh start cleared the box (by then the
        // instrument is off and the serial log is the only other place).
        if (SomethingKept()) {
            if (boxCleared) {
                for (const QString& named : std::as_const(m_unreadLines))
                    AppendInfoText(named, Failure);
            }
            // (shown again with the advice after the next power-off, which
            // speaks of them as named above)
            kept << m_unreadLines;
            // switched off by now, the advice begins with switching it on
            QStringList advice;
            // the full ring's line, when there is one, gives the advice once
            const bool ringLineAfter = !m_fullRingNotes.isEmpty() || m_keptRests.logs > 0;
            if (m_unreadRecords > 0)
                advice << LoadResText(ringLineAfter ? 23500 : boxCleared ? 23456 : 23455, UnreadWhatText(m_unreadWhat));
            if (ringLineAfter)
                advice << FullRingKeptLine(boxCleared ? 23304 : 23305, m_fullRingNotes, m_keptRests);
            for (const QString& a : std::as_const(advice))
                AppendInfoText(a, Failure);
            kept << advice;
        }
        m_keptLines.append({ key, kept });
        Log(LoadResText(5511, SessionNowText()));
    }

    emit LogsStored();
    emit AutomaticModeEnded();
    UnloadUpload();
    m_busy.reset();
    m_autoRunning = false;
    m_running = false;
}

void InstrumentSession::ReinitAfterPowerOff(int doneText, bool lineInView)
{
    if (!lineInView)
        AppendInfoText(LoadResText(doneText), Progress);
    Context.Instrument().setCommFlags(0);
    Context.SaveDisplaySettings();
    {
        // What the user switched off after stays in view: only the automatic
        // mode starts the box afresh for the next instrument.
        const QScopedValueRollback keep(m_keepInfoBox, !m_autoRunning);
        Context.InitDefaults();
    }
    ReadSettingsFile();
    Context.ApplyDisplaySettings();
    emit Reinitialised();
    Context.ActivateAfresh();
    // In a batch, the instruments the automatic mode could not finish stay in view.
    if (m_autoRunning) {
        // each detector's lines a paragraph of their own
        for (const auto& kept : std::as_const(m_keptLines)) {
            for (const QString& line : kept.second)
                AppendInfoText(line, Failure);
            if (!kept.second.isEmpty() && !kept.second.last().isEmpty())
                AppendInfoText(QString(), Failure);
        }
    }
    // After the fresh start, as the box's last line.
    if (lineInView)
        AppendInfoText(LoadResText(doneText), Progress);
    // A failed lookup leaves the port closed; the program goes on.
    OpenLinkPort();
}

void InstrumentSession::ForgetKeptLine(const QString& serial)
{
    m_keptLines.removeIf([&](const QPair<QString, QStringList>& kept) { return kept.first == serial; });
}
