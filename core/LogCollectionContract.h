#pragma once
// What the link's ReadBinDump needs of a log collection: decode every log of
// its kind from the memory image file at path. True on success.
//
// A False result means one of two things, and the store steps must tell them
// apart: the kind's area is erased (AreaEmpty(): nothing there, nothing lost),
// or something there was not decoded (any other False: a fault of the image
// or of a record, a trend data file that could not be written, a read the
// image could not serve). Only a decoder that saw the whole image and found
// the area erased says AreaEmpty; every other False is a failure, with the
// reason in DecodeError() when the decoder knows it.
#include <QString>

class ILogCollection {
public:
    virtual ~ILogCollection() = default;
    virtual bool ReadBinaryLog(const QString& path) = 0;

    bool AreaEmpty() const { return m_areaEmpty; }
    QString DecodeError() const { return m_decodeError; }

protected:
    void setAreaEmpty(bool empty) { m_areaEmpty = empty; }
    // Keeps the first reason: later faults are often its consequences.
    void setDecodeError(const QString& text)
    {
        if (m_decodeError.isEmpty())
            m_decodeError = text;
    }

private:
    bool m_areaEmpty = false;
    QString m_decodeError;
};
