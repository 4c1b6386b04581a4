// The instrument on the cable before a write: its serial number read on
// the wire and compared with the one read, and the blocks that prove its
// memory is the one downloaded read again and compared.
#include "InstrumentSession.h"

#include "PanelContext.h"
#include "ResText.h"
#include "frmUpload.h"
#include "modBinaryDump.h"
#include "uclZdif.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace {
constexpr int NotTheOneReadText = 9212;
constexpr int NoSerialAnswerText = 9213;
constexpr int NotConnectedText = 9214;
constexpr int NotReadText = 9215;
constexpr int ConnectionChangedText = 9216;
// No instrument on the wire: no other one is suggested.
constexpr int NoInstrumentText = 9465;
// The same refusals right before the power-off of a run that sent a clear.
constexpr int NotTheOneReadAfterClearText = 9466;
constexpr int ConnectionChangedAfterClearText = 9467;
// The instrument refused the serial-number read (NAK): it answers, but is not known.
constexpr int SerialRefusedText = 23103;
constexpr int SerialRefusedAfterClearText = 23104;
// The progress window while the serial number is read on the wire.
constexpr int ReadingSerialText = 23344;
constexpr int MemoryDiffersClearText = 22680;
constexpr int MemoryDiffersPowerOffText = 22681;
constexpr int MemoryUnansweredClearText = 22682;
constexpr int MemoryUnansweredPowerOffText = 22683;
// Why a block could not be read (the last parameter of the two above).
constexpr int BlockUnsteadyText = 22803;
constexpr int RecordedMoreClearText = 22710;
constexpr int RecordedMorePowerOffText = 22711;
} // namespace

bool InstrumentSession::ConfirmInstrumentOnWire(const QString& expected, quint64 connection, bool clearSent)
{
    uclZdif* link = &Context.Link();
    QString onWire;
    QString wireShown = LoadResText(NotConnectedText);
    bool answered = false;
    bool refused = false;
    if (link->Connected()) {
        // The progress window says what it waits for meanwhile, and then
        // what it said of the step that goes on.
        const QPointer<frmUpload> window = m_upload;
        const QString before = window ? window->lblUpload->text() : QString();
        if (window) {
            m_dumpText.clear();
            window->lblUpload->setText(LoadResText(ReadingSerialText));
        }
        answered = link->ReadSerialOnWire(onWire, &refused);
        if (window && window->lblUpload->text() == LoadResText(ReadingSerialText))
            window->lblUpload->setText(before);
        wireShown = answered ? SerialShown(onWire) : LoadResText(NoSerialAnswerText);
        // A hang-up or reconnect during the exchange counts as another connection.
        answered = answered && link->Connected();
    }
    // The user's cancel dropped the answer: nothing is known against the
    // instrument, and the caller tells the cancel.
    if (!answered && !refused && m_upload && m_upload->Canceled()) {
        m_wireCheck = WireCheck::NoAnswer;
        return false;
    }
    const bool sameConnection = connection != 0 && connection == m_connection;
    if (answered && sameConnection && onWire.trimmed() == expected.trimmed()) {
        m_wireCheck = WireCheck::Same;
        return true;
    }
    // "Another instrument" only when another serial number answered.
    m_wireCheck = refused              ? WireCheck::Refused
        : !answered                    ? WireCheck::NoAnswer
        : connection == 0 || onWire.trimmed() == expected.trimmed() ? WireCheck::NotRead
                                       : WireCheck::Other;
    const QString readShown = connection == 0 ? LoadResText(NotReadText) : SerialShown(expected);
    const bool changed = answered && connection != 0 && !sameConnection;
    const int text = refused ? (clearSent ? SerialRefusedAfterClearText : SerialRefusedText)
        : !answered            ? NoInstrumentText
        : changed              ? (clearSent ? ConnectionChangedAfterClearText : ConnectionChangedText)
                               : (clearSent ? NotTheOneReadAfterClearText : NotTheOneReadText);
    const QString line = LoadResText(text, wireShown, readShown, AdviceText(Advice::ReadAgain));
    m_wireRefusal = line;
    // A lost port was told at once by its own line: nothing is added to it.
    if (answered || refused || !m_lost) {
        AppendInfoText(line, Failure);
        Log(line);
    }
    // What the model holds is not the connected instrument's: the panels
    // stop showing it as such, and a new read is needed before any write.
    // The clear waits for a new read as well.
    emit ReadRefused();
    if (m_readConnection != 0) {
        m_readConnection = 0;
        emit InstrumentChanged();
    }
    return false;
}

bool InstrumentSession::InstrumentStillTheOneRead()
{
    return ConfirmInstrumentOnWire(m_readSerial, m_readConnection);
}

QList<QPair<int, QByteArray>> InstrumentSession::MemoryProof(const DumpImage& image, int* places)
{
    QList<QPair<int, QByteArray>> proof;
    if (!image.IsOpen())
        return proof;
    // A block the transfer did not fetch says nothing of the memory: it is
    // never compared as erased (the fast read fetches every block the check
    // needs).
    const auto add = [&](int b) {
        if (image.BlockFetched(qint64(b) * DumpBlockSize))
            proof.append({ b, image.Bytes().mid(qsizetype(b) * DumpBlockSize, DumpBlockSize) });
    };
    // The places where the instrument may write next come last, so that a
    // record written during the check is missed only in the time of the
    // last few reads: first every candidate the memory does not single out
    // (a full ring's units), then the places it shows, and at the very end
    // each area's likeliest place (where the next record goes), so that
    // the true next place of every area is read within a few reads of the
    // clear wherever the memory names it. Within each part the areas with
    // the most places shown first, the interval trends (written as long as
    // the instrument runs) at the end.
    QList<MemoryWriteBlockParts> writes;
    for (const MemoryArea& area : MemoryAreas()) {
        const MemoryWriteBlockParts write = MemoryWriteBlocksByPart(image, area);
        for (const int b : MemoryCheckBlocks(image, area))
            if (!write.candidates.contains(b) && !write.shown.contains(b) && !write.likeliest.contains(b))
                add(b);
        writes.append(write);
    }
    QList<int> order;
    for (int i = 0; i < writes.size(); ++i)
        order << i;
    const auto interval = [&](int i) { return MemoryAreas()[size_t(i)].kind == MemoryAreaKind::IntervalTrends; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (interval(a) != interval(b))
            return interval(b);
        return writes[a].shown.size() > writes[b].shown.size();
    });
    const qsizetype before = proof.size();
    for (const auto part : { &MemoryWriteBlockParts::candidates, &MemoryWriteBlockParts::shown,
             &MemoryWriteBlockParts::likeliest })
        for (const int i : std::as_const(order))
            for (const int b : std::as_const(writes[i].*part))
                add(b);
    if (places)
        *places = int(proof.size() - before);
    return proof;
}

InstrumentSession::MemoryNote InstrumentSession::NoteOfImage(const DumpImage& image)
{
    MemoryNote note;
    if (!image.IsOpen())
        return note;
    note.proof = MemoryProof(image, &note.places);
    note.image = image.Bytes();
    note.fetched = image.FetchMap();
    return note;
}

bool InstrumentSession::ReadCheckBlock(int block, QByteArray& bytes, MemoryCheck& failed)
{
    uclZdif* link = &Context.Link();
    QList<MemoryCheck> failures;
    // A read that fails or is rejected by the link is read once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        using Read = uclZdif::BlockRead;
        const Read end = link->Connected() ? link->ReadMemoryBlock(block, bytes) : Read::NoAnswer;
        if (end == Read::Whole)
            return true;
        failures << (end == Read::Refused ? MemoryCheck::Refused
                : end == Read::Cut        ? MemoryCheck::Cut
                                          : MemoryCheck::NoAnswer);
        // The user's cancel ends the check, not the block.
        if (m_upload && m_upload->Canceled())
            break;
    }
    failed = failures.last();
    const auto once = [](MemoryCheck c) {
        return LoadResText(c == MemoryCheck::Refused ? 22945 : c == MemoryCheck::Cut ? 22946 : 22944);
    };
    const auto twice = [](MemoryCheck c) {
        return LoadResText(c == MemoryCheck::Refused ? 22801 : c == MemoryCheck::Cut ? 22802 : 22800);
    };
    // Each read told as what happened on it.
    m_blockFailure = failures.size() < 2 ? once(failures[0])
        : failures[0] == failures[1]     ? twice(failures[0])
                                         : LoadResText(22947, once(failures[0]), once(failures[1]));
    return false;
}

InstrumentSession::MemoryCheck InstrumentSession::CheckMemoryBlock(int block, const QByteArray& downloaded)
{
    MemoryCheck failed = MemoryCheck::NoAnswer;
    QByteArray onWire;
    if (!ReadCheckBlock(block, onWire, failed))
        return failed;
    if (onWire == downloaded)
        return MemoryCheck::Same;
    // A byte garbled on the way is not the memory: a difference counts once
    // a second read brings the same bytes.
    QByteArray again;
    if (!ReadCheckBlock(block, again, failed)) {
        // The first read came whole and other than downloaded.
        m_blockFailure = LoadResText(22948, m_blockFailure);
        return failed;
    }
    if (again == downloaded)
        return MemoryCheck::Same;
    if (again != onWire) {
        m_blockFailure = LoadResText(BlockUnsteadyText);
        return MemoryCheck::Unsteady;
    }
    // Writing only clears bits of erased memory: bits cleared and none set is
    // what the instrument recorded since.
    for (qsizetype i = 0; i < onWire.size() && i < downloaded.size(); ++i)
        if (quint8(onWire[i]) & ~quint8(downloaded[i]))
            return MemoryCheck::Other;
    return onWire.size() == downloaded.size() ? MemoryCheck::RecordedMore : MemoryCheck::Other;
}

bool InstrumentSession::MemoryOnWireIs(const QString& serial, quint64 connection, const MemoryNote& note,
    bool powerOff, const std::function<bool(int)>& step)
{
    for (int i = 0; i < note.proof.size(); ++i) {
        const auto& [block, bytes] = note.proof[i];
        // Inside the check before a clear: its progress, and the user's cancel.
        if (step && !step(i))
            return false;
        const MemoryCheck check = CheckMemoryBlock(block, bytes);
        if (check == MemoryCheck::Same)
            continue;
        if (step && !step(i + 1))
            return false;
        // The refusal names the instrument that answers now: another one
        // (or none) is told as such.
        if (!ConfirmInstrumentOnWire(serial, connection))
            return false;
        const bool unread = check != MemoryCheck::RecordedMore && check != MemoryCheck::Other;
        const int text = check == MemoryCheck::RecordedMore
            ? (powerOff ? RecordedMorePowerOffText : RecordedMoreClearText)
            : check == MemoryCheck::Other ? (powerOff ? MemoryDiffersPowerOffText : MemoryDiffersClearText)
                                          : (powerOff ? MemoryUnansweredPowerOffText : MemoryUnansweredClearText);
        const QString shownBlock = QStringLiteral("%1").arg(block, 4, 16, QLatin1Char('0')).toUpper();
        const QString advice = AdviceText(unread ? Advice::CheckCable
                : powerOff                       ? Advice::DownloadAgain
                                                 : Advice::DownloadThenClear);
        const QString line = unread ? LoadResText(text, SerialShown(serial), shownBlock, m_blockFailure, advice)
                                    : LoadResText(text, SerialShown(serial), shownBlock, advice);
        m_wireRefusal = line;
        m_memoryCheck = check;
        AppendInfoText(line, Failure);
        Log(line);
        // A block that could not be read tells nothing: what is known of the
        // memory stays. One that differs waits for a new download; another
        // memory is not the one stored at all.
        if (check == MemoryCheck::Other)
            m_memory.remove(serial.trimmed());
        if (!unread)
            emit ReadRefused();
        return false;
    }
    return true;
}
