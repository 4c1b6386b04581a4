#pragma once
// What the link's ReadBinDump needs of a log collection: decode every log of
// its kind from the memory image file at path. True on success.
#include <QString>

class ILogCollection {
public:
    virtual ~ILogCollection() = default;
    virtual bool ReadBinaryLog(const QString& path) = 0;
};
