#pragma once
// What the decode's entry (ImageDecoder::ReadBinDump) needs of a log
// collection: decode every log of its kind from the memory image file at
// path. True on success.
//
// A False result means one of two things, and the store steps must tell them
// apart: the kind's area is erased (AreaEmpty(): nothing there, nothing lost),
// or something there was not decoded (any other False: a fault of the image
// or of a record, a trend data file that could not be written, a read the
// image could not serve). Only a decoder that saw the whole image and found
// the area erased says AreaEmpty; every other False is a failure, with the
// reason in DecodeError() when the decoder knows it.
//
// A single record that does not decode whole is no failure of the walk: the
// walker notes it (UnreadRecords) and goes on, so its neighbours are stored;
// the store step names each one and keeps the instrument from being cleared.
#include <QString>

#include <vector>

// Why a record could not be read (string-table ids; Detail is parameter 1).
namespace UnreadReason {
enum : int {
    Header = 22120,     // its header could not be read
    PastPage = 22121,   // it runs past the end of its page
    LogNumber = 22122,  // its log number (detail) points outside the memory
    CutAtEnd = 22123,   // it is cut at the end of its block
    Samples = 22124,    // its readings could not be read
    Trailer = 22125,    // its closing summary could not be read
    EventList = 22126,  // its event finds no room in its log's list (detail: the entries)
    LogRest = 22127,    // the rest of a log after a record that could not be placed
    UnkeptGas = 22128,  // an event of gas channel (detail) that no column keeps
    UnknownGas = 22441, // it names a gas channel (detail) the log does not have
    Offset = 22442,     // its time offset (detail) cannot be placed
    ErasedStart = 22600, // it (a page, a slot) begins with erased bytes but holds data further on
    ErasedPage = 22601, // its page is erased where its log's records went on
    UnreadPages = 22602, // pages (detail) from here hold data that no log read
    UnreadBytes = 22603, // bytes (detail) from here hold data that no log read
    ErasedRecord = 22604, // erased bytes where a record begins, with data after them in its page
    SampleMode = 22830, // its mode byte (detail) names neither a snapshot nor a leak check
    UnkeptHistoryGas = 22831, // a history record of gas channel (detail) that no column keeps
    FullRingBehindRecording = 22980, // bytes (detail) behind a log still being recorded in a full ring with no erased page
    FullRingRest = 23300, // bytes (detail) after the first page of a log of a full ring with no erased page that may have run on into older data
    FullRingBehindSummary = 23400, // the same, beginning with the summary of the log written over
};
}

// The notes of a full ring with no erased page: no damage, what the
// instrument keeps until it erases ahead of its newest log.
inline bool FullRingReason(int reason)
{
    return reason == UnreadReason::FullRingRest || reason == UnreadReason::FullRingBehindRecording
        || reason == UnreadReason::FullRingBehindSummary;
}

// What lies behind a full ring's newest log still being recorded.
inline bool FullRingBehindReason(int reason)
{
    return reason == UnreadReason::FullRingBehindRecording || reason == UnreadReason::FullRingBehindSummary;
}

// A record a walk could not read: where it begins in the memory and why (a
// string-table text and its parameter).
struct UnreadRecord {
    qint64 address = 0;
    int reason = 0;
    QString detail;
};

class ILogCollection {
public:
    virtual ~ILogCollection() = default;
    virtual bool ReadBinaryLog(const QString& path) = 0;

    bool AreaEmpty() const { return m_areaEmpty; }
    QString DecodeError() const { return m_decodeError; }
    const std::vector<UnreadRecord>& UnreadRecords() const { return m_unread; }

protected:
    void setAreaEmpty(bool empty) { m_areaEmpty = empty; }
    // Keeps the first reason: later faults are often its consequences.
    void setDecodeError(const QString& text)
    {
        if (m_decodeError.isEmpty())
            m_decodeError = text;
    }

    void noteUnread(qint64 address, int reason, const QString& detail = QString())
    {
        m_unread.push_back(UnreadRecord { address, reason, detail });
    }
    // The walk goes back over what it named from the count'th record on.
    void forgetUnreadFrom(size_t count)
    {
        if (count < m_unread.size())
            m_unread.resize(count);
    }

private:
    std::vector<UnreadRecord> m_unread;
    bool m_areaEmpty = false;
    QString m_decodeError;
};
