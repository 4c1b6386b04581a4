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

#include <algorithm>
#include <utility>

namespace {

constexpr int CheckingText = 22941;
constexpr int CheckStartText = 22942;
constexpr int CheckCanceledText = 22943;
constexpr int SkippedDataText = 22949;
constexpr int SkippedNotStoredText = 22950;
constexpr int NotEveryRecordText = 22951;
constexpr int ListsKeepText = 23255;
constexpr int SkippedStoredListedText = 23258;
constexpr int CheckMemoryUnansweredText = 22682;
constexpr int CheckTitleText = 23101;
// The clear's second question: nothing downloaded in this connection, what
// the download could not store, a set-aside list, a clear done or unconfirmed.
constexpr int NotStoredClearText = 22443;
constexpr int NotStoredPartClearText = 23517;
constexpr int NotStoredAskText = 23306;
constexpr int ListedClearText = 23257;
constexpr int ClearedClearText = 22686;
constexpr int UnknownClearText = 22687;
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
    // The download's image, now with what the check read: into its file,
    // and the store steps decode it, as after a download.
    DumpImage image(note.image);
    image.SetFetchMap(note.fetched);
    QString error;
    QStringList listed; // set-aside lists that alone keep the instrument
    bool stored = ReplaceFileAside(m_dumpPath, note.image, &error);
    if (stored && !SetDumpFetchMap(m_dumpPath, note.fetched, &error))
        stored = false;
    if (!stored)
        error = QDir::toNativeSeparators(m_dumpPath) + QStringLiteral(": ") + error;
    std::optional<MemoryNote::State> state;
    if (stored) {
        // The caller read the serial number on the wire right before.
        m_transferCheck = WireCheck::Same;
        stored = StoreAllLogs(&image, StoreRun::Check);
        // (every record stored, and a set-aside list keeps the instrument: said so)
        listed = StoredButListed() ? m_listsKeeping : QStringList();
        stored = stored && StoredLogsOnDisk();
        state = StoredState(stored);
        if (!stored)
            error = LoadResText(NotEveryRecordText);
    }
    if (state) {
        // Every block is read now: what is known of the memory is what a
        // complete read would have left.
        note.proof = MemoryProof(image, &note.places);
        note.state = *state;
        note.unread = stored ? 0 : m_unreadRecords;
        note.unreadWhat = stored ? UnreadWhat() : m_unreadWhat;
        note.fullRing = stored ? QList<UnreadRecord>() : m_fullRingNotes;
        note.kept = stored ? KeptRests() : m_keptRests;
        note.lists = stored ? QStringList() : m_listsKeeping;
        m_memory.insert(serial.trimmed(), note);
        emit LogsStored();
    }
    if (!stored) {
        // Records that cannot be read stay unread however often the memory
        // is downloaded: the way on is the question whether to clear
        // anyway, which the next clear asks. Otherwise what is known of the
        // memory stays as downloaded.
        m_memoryCheck = MemoryCheck::Unstored;
        TellClearRefusal(listed.isEmpty()
                ? LoadResText(SkippedNotStoredText, SerialShown(serial), error,
                    AdviceText(state ? Advice::ClearAgain : Advice::DownloadThenClear))
                : LoadResText(SkippedStoredListedText, SerialShown(serial),
                    LoadResText(ListsKeepText, listed.join(QStringLiteral(", ")))));
        return false;
    }
    return true;
}

QList<int> InstrumentSession::BlocksAroundSkippedData(const MemoryNote& downloaded, const QList<int>& data)
{
    // A record runs on from block to block: one found where the fast read
    // skipped may have begun in the block before it, or go on into the one
    // after it. Where the download fetched those, they are read again (a
    // ring's ends as neighbours, and the halves' too: a place more to read
    // is never a record missed).
    QList<int> around;
    for (const int b : data) {
        for (const MemoryArea& area : MemoryAreas()) {
            if (b < area.FirstBlock() || b > area.LastBlock())
                continue;
            const int count = area.LastBlock() - area.FirstBlock() + 1;
            for (const int step : { -1, 1 }) {
                const int n = area.FirstBlock() + (b - area.FirstBlock() + step + count) % count;
                if (n != b && n < downloaded.fetched.size() && downloaded.fetched.testBit(n) && !around.contains(n))
                    around << n;
            }
        }
    }
    return around;
}

QString InstrumentSession::SecondClearQuestion() const
{
    const QString serial = m_readSerial.trimmed();
    const auto it = m_memory.constFind(serial);
    if (it == m_memory.constEnd()) {
        // with the logs stored from it in part, and where their rests are
        const QString part = PartStoredLogsText(serial);
        return part.isEmpty() ? LoadResText(NotStoredClearText, SerialShown(serial))
                              : LoadResText(NotStoredPartClearText, SerialShown(serial), part);
    }
    switch (it->state) {
    case MemoryNote::State::Stored: return QString();
    case MemoryNote::State::StoredButUnread:
        // everything not stored, as the download named it
        return LoadResText(
            NotStoredAskText, SerialShown(serial), NotStoredText(it->unreadWhat, it->fullRing, it->kept));
    case MemoryNote::State::StoredButListed:
        return LoadResText(ListedClearText, SerialShown(serial), it->lists.join(QStringLiteral(", ")));
    case MemoryNote::State::Cleared: return LoadResText(ClearedClearText, SerialShown(serial));
    case MemoryNote::State::ClearUnconfirmed: return LoadResText(UnknownClearText, SerialShown(serial));
    }
    return LoadResText(NotStoredClearText, SerialShown(serial));
}

bool InstrumentSession::MemoryReadyForClear(const QString& serial, quint64 connection)
{
    const MemoryNote downloaded = m_memory.value(serial.trimmed());
    MemoryNote note = downloaded;
    // Every block read on one open serial log, as the download reads them.
    SerialLogHold logOpen;
    // The progress window of the automatic mode, or one of the check's own;
    // titled for the check while it runs.
    const bool ownWindow = !m_upload;
    std::optional<BusyStateScope> busy;
    QString title;
    if (ownWindow) {
        busy.emplace(9);
        m_upload = AppDialogs().NewProgressWindow(&Context.Link(), &Context.Window());
        m_lastCanceled = false;
    } else {
        title = m_upload->windowTitle();
    }
    m_upload->setWindowTitle(LoadResText(CheckTitleText));
    m_upload->show();
    m_checkShown.invalidate();
    QList<int> unread;
    if (!note.image.isEmpty() && !note.fetched.isEmpty())
        for (const MemoryArea& area : MemoryAreas())
            for (int b = area.FirstBlock(); b <= area.LastBlock(); ++b)
                if (b < note.fetched.size() && !note.fetched.testBit(b))
                    unread << b;
    // The blocks to read, as far as they are known: what the check finds
    // may add some (and the count of the last part is known only then).
    int total = int(unread.size() + note.proof.size());
    int done = 0;
    ShowCheckProgress(0, total);
    bool canceledTold = false;
    const auto canceled = [&] {
        if (!CheckCanceled())
            return false;
        if (!std::exchange(canceledTold, true)) {
            AppendInfoText(LoadResText(CheckCanceledText), Failure);
            Log(LoadResText(CheckCanceledText));
        }
        return true;
    };
    const auto end = [&](bool ready) {
        if (ownWindow)
            UnloadUpload();
        else if (m_upload)
            m_upload->setWindowTitle(title);
        return ready;
    };
    // A part of the proof on the wire, its blocks counted from done.
    const auto onWire = [&](const MemoryNote& of) {
        const int from = done;
        const bool same = MemoryOnWireIs(serial, connection, of, false, [&, from](int i) {
            if (canceled())
                return false;
            ShowCheckProgress(from + i, total);
            return true;
        });
        done = from + int(of.proof.size());
        // (a cancel during the serial-number read of a refusal is told here)
        const bool stopped = canceled();
        return same && !stopped;
    };
    // The serial number on the wire; a cancel during its read is a cancel.
    const auto confirm = [&] {
        if (ConfirmInstrumentOnWire(serial, connection))
            return true;
        canceled();
        return false;
    };
    // The serial number first, under the check's window already: an
    // instrument may take seconds to answer.
    if (!confirm())
        return end(false);
    AppendInfoText(LoadResText(CheckStartText), Progress);
    // The blocks that tell this memory from another first (another memory
    // is found in a few reads), then what the download skipped, then the
    // writer's places.
    const auto part = [](const MemoryNote& of, bool places) {
        MemoryNote out = of;
        const qsizetype split = of.proof.size() - of.places;
        out.proof = places ? of.proof.mid(split) : of.proof.mid(0, split);
        return out;
    };
    if (!onWire(part(note, false)))
        return end(false);
    // What the download skipped.
    QList<int> withData;
    for (const int b : std::as_const(unread)) {
        if (canceled())
            return end(false);
        QByteArray bytes;
        MemoryCheck failed = MemoryCheck::NoAnswer;
        // One whole reply counts, as for a block of the complete read.
        if (!ReadCheckBlock(b, bytes, failed)) {
            if (canceled() || !confirm())
                return end(false);
            m_memoryCheck = failed;
            TellClearRefusal(LoadResText(CheckMemoryUnansweredText, SerialShown(serial),
                QStringLiteral("%1").arg(b, 4, 16, QLatin1Char('0')).toUpper(), m_blockFailure,
                AdviceText(Advice::CheckCable)));
            return end(false);
        }
        ShowCheckProgress(++done, total);
        if (!DumpBytesErased(bytes, 0, bytes.size()))
            withData << b;
        note.image.replace(qsizetype(b) * DumpBlockSize, DumpBlockSize, bytes);
        note.fetched.setBit(b);
    }
    // Data where the download fetched nothing: first whether the instrument
    // recorded since the download (told as such, download again). Where it
    // may have written shows in the download's blocks, and in the memory
    // with what the check read; and a block the download fetched erased that
    // holds data now was written since, wherever it lies: a record found in
    // a skipped block may have begun in the fetched block before it or gone
    // on into the one after it, so those are compared too. If none changed,
    // the fast read skipped the data, and it is stored before the clear,
    // once the instrument on the wire is the one read.
    if (!withData.isEmpty()) {
        MemoryNote since = downloaded;
        DumpImage read(note.image);
        read.SetFetchMap(note.fetched);
        const auto known = [&](int b) {
            return std::any_of(since.proof.cbegin(), since.proof.cend(),
                [&](const QPair<int, QByteArray>& block) { return block.first == b; });
        };
        for (const auto& block : MemoryProof(read))
            if (!known(block.first))
                since.proof.append(block);
        for (const int b : BlocksAroundSkippedData(downloaded, withData))
            if (!known(b))
                since.proof.append({ b, note.image.mid(qsizetype(b) * DumpBlockSize, DumpBlockSize) });
        total += int(since.proof.size());
        if (!onWire(since) || !confirm())
            return end(false);
        if (!StoreSkippedBlocks(serial, note, int(withData.size())))
            return end(false);
        // The places of the memory as stored now.
        total = done + note.places;
    }
    // The writer's places last; then the serial number.
    if (!onWire(part(note, true)))
        return end(false);
    // (a cancel that came as the serial number answered still counts)
    return end(confirm() && !canceled());
}
