// The check before a data clear: nothing is erased that was not read in this
// connection. What the download skipped is read (and stored first when it
// holds data), the blocks that prove the memory is the one downloaded are
// read again with the places where the instrument may write next last, and
// the serial number once more, right before the clear.
#include "InstrumentSession.h"

#include "BusyState.h"
#include "Dialogs.h"
#include "PanelContext.h"
#include "ResText.h"
#include "SafeSave.h"
#include "SerialLog.h"
#include "frmUpload.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QDir>
#include <QLabel>

namespace {

constexpr int CheckingText = 22941;
constexpr int CheckStartText = 22942;
constexpr int CheckCanceledText = 22943;
constexpr int SkippedDataText = 22949;
constexpr int SkippedNotStoredText = 22950;
constexpr int NotEveryRecordText = 22951;
constexpr int ListsKeepText = 23255;
constexpr int SkippedStoredListedText = 23258;
constexpr int MemoryUnansweredClearText = 22682;
// The progress text is painted at most this often: a block takes a few ms.
constexpr int CheckShowMs = 100;

} // namespace

void InstrumentSession::ShowCheckProgress(int done, int total)
{
    if (!m_upload || (m_checkShown.isValid() && m_checkShown.elapsed() < CheckShowMs && done < total))
        return;
    m_checkShown.start();
    m_dumpText.clear();
    m_upload->lblUpload->setText(LoadResText(CheckingText, QString::number(done), QString::number(total)));
}

bool InstrumentSession::CheckCanceled()
{
    return UploadCanceled();
}

void InstrumentSession::TellClearRefusal(const QString& line)
{
    m_wireRefusal = line;
    AppendInfoText(line, Failure);
    Log(line);
}

bool InstrumentSession::StoreSkippedBlocks(const QString& serial, MemoryNote& note, int grown)
{
    AppendInfoText(LoadResText(SkippedDataText, QString::number(grown)), Progress);
    // The download's image, now with what the check read, into its file:
    // the store steps decode it from there, as after a download.
    QString error;
    QStringList listed; // set-aside lists that alone keep the instrument
    bool stored = ReplaceFileAside(m_dumpPath, note.image, &error);
    if (stored && !SetDumpFetchMap(m_dumpPath, note.fetched, &error))
        stored = false;
    if (!stored)
        error = QDir::toNativeSeparators(m_dumpPath) + QStringLiteral(": ") + error;
    if (stored) {
        m_transferCheck = WireCheck::Same;
        m_storingTransfer = true;
        stored = StoreAllLogs();
        m_storingTransfer = false;
        // (every record stored, and a set-aside list keeps the instrument: said so)
        listed = StoredButListed() ? m_listsKeeping : QStringList();
        stored = stored && StoredLogsOnDisk();
        if (!stored)
            error = LoadResText(NotEveryRecordText);
    }
    if (!stored) {
        // The memory is as downloaded: what is known of it stays.
        m_memoryCheck = MemoryCheck::Unstored;
        TellClearRefusal(listed.isEmpty()
                ? LoadResText(SkippedNotStoredText, SerialShown(serial), error, AdviceText(Advice::DownloadThenClear))
                : LoadResText(SkippedStoredListedText, SerialShown(serial),
                    LoadResText(ListsKeepText, listed.join(QStringLiteral(", ")))));
        return false;
    }
    DumpImage image(note.image);
    image.SetFetchMap(note.fetched);
    note.proof = MemoryProof(image, &note.places);
    note.state = MemoryNote::State::Stored;
    note.unread = 0;
    m_memory.insert(serial.trimmed(), note);
    emit LogsStored();
    return true;
}

bool InstrumentSession::MemoryReadyForClear(const QString& serial, quint64 connection)
{
    MemoryNote note = m_memory.value(serial.trimmed());
    AppendInfoText(LoadResText(CheckStartText), Progress);
    // Every block read on one open serial log, as the download reads them.
    SerialLogHold logOpen;
    // The progress window of the automatic mode, or one of the check's own.
    const bool ownWindow = !m_upload;
    std::optional<BusyStateScope> busy;
    if (ownWindow) {
        busy.emplace(9);
        m_upload = AppDialogs().NewProgressWindow(&Context.Link(), &Context.Window());
        m_lastCanceled = false;
        m_upload->setWindowTitle(LoadResText(6056));
        m_upload->show();
    }
    m_checkShown.invalidate();
    QList<int> unread;
    if (!note.image.isEmpty() && !note.fetched.isEmpty())
        for (const MemoryArea& area : MemoryAreas())
            for (int b = area.FirstBlock(); b <= area.LastBlock(); ++b)
                if (b < note.fetched.size() && !note.fetched.testBit(b))
                    unread << b;
    const int total = int(unread.size() + note.proof.size());
    ShowCheckProgress(0, total);
    const auto canceled = [&] {
        if (!CheckCanceled())
            return false;
        AppendInfoText(LoadResText(CheckCanceledText), Failure);
        Log(LoadResText(CheckCanceledText));
        return true;
    };
    const auto end = [&](bool ready) {
        m_proofStep = nullptr;
        if (ownWindow)
            UnloadUpload();
        return ready;
    };
    // The blocks that tell this memory from another first (another memory
    // is found in a few reads), then what the download skipped, then the
    // writer's places.
    const auto part = [](const MemoryNote& of, bool places) {
        MemoryNote out = of;
        const qsizetype split = of.proof.size() - of.places;
        out.proof = places ? of.proof.mid(split) : of.proof.mid(0, split);
        return out;
    };
    m_proofStep = [&](int i) {
        if (canceled())
            return false;
        ShowCheckProgress(i, total);
        return true;
    };
    if (!MemoryOnWireIs(serial, connection, part(note, false), false) || canceled())
        return end(false);
    int done = int(note.proof.size() - note.places);
    m_proofStep = nullptr;
    // What the download skipped.
    int grown = 0;
    for (const int b : std::as_const(unread)) {
        if (canceled())
            return end(false);
        QByteArray bytes;
        MemoryCheck failed = MemoryCheck::NoAnswer;
        bool read = ReadCheckBlock(b, bytes, failed);
        // Data is taken only as two reads in a row bring it alike: a byte
        // garbled on the way is not the memory.
        if (read && !DumpBytesErased(bytes, 0, bytes.size())) {
            for (int again = 0; again < 2; ++again) {
                QByteArray next;
                read = ReadCheckBlock(b, next, failed);
                if (!read) {
                    m_blockFailure = LoadResText(22953, m_blockFailure);
                    break;
                }
                const bool steady = next == bytes;
                bytes = next;
                if (steady)
                    break;
                if (again == 1) {
                    read = false;
                    failed = MemoryCheck::Unsteady;
                    m_blockFailure = LoadResText(22803);
                }
            }
        }
        const bool data = read && !DumpBytesErased(bytes, 0, bytes.size());
        if (!read) {
            if (canceled() || !ConfirmInstrumentOnWire(serial, connection))
                return end(false);
            m_memoryCheck = failed;
            TellClearRefusal(LoadResText(MemoryUnansweredClearText, SerialShown(serial),
                QStringLiteral("%1").arg(b, 4, 16, QLatin1Char('0')).toUpper(), m_blockFailure,
                AdviceText(Advice::CheckCable)));
            return end(false);
        }
        ShowCheckProgress(++done, total);
        if (data)
            ++grown;
        note.image.replace(qsizetype(b) * DumpBlockSize, DumpBlockSize, bytes);
        note.fetched.setBit(b);
    }
    // Data where the download fetched nothing: first whether the instrument
    // recorded since the download (told as such, download again); if not,
    // the fast read skipped it, and it is stored before the clear.
    if (grown > 0) {
        const MemoryNote downloaded = m_memory.value(serial.trimmed());
        if (!MemoryOnWireIs(serial, connection, downloaded, false) || canceled())
            return end(false);
        if (!StoreSkippedBlocks(serial, note, grown))
            return end(false);
    }
    // The proof, the writer's places last; then the serial number.
    const int before = done;
    m_proofStep = [&](int i) {
        if (canceled())
            return false;
        ShowCheckProgress(before + i, total);
        return true;
    };
    const bool same = MemoryOnWireIs(serial, connection, part(note, true), false);
    m_proofStep = nullptr;
    if (!same || canceled())
        return end(false);
    return end(ConfirmInstrumentOnWire(serial, connection));
}
