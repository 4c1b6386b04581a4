/*
 * Both entry points wrap their read call in a lambda and pass it to one routine, which logs a
 * timed line before and after and keeps the collection alive.
 */
#include "ImageDecoder.h"

#include "LogCollection.h"
#include "ResText.h"
#include "SerialLog.h"

#include <QDateTime>

#include <typeinfo>

bool ImageDecoder::ReadBinDump(const QString& path, const std::shared_ptr<ILogCollection>& collection)
{
    return decode(collection, [&] { return collection->ReadBinaryLog(path); });
}

bool ImageDecoder::ReadBinDump(const DumpImage& image, const std::shared_ptr<LogCollectionBase>& collection)
{
    return decode(collection, [&] { return collection->ReadImage(image); });
}

bool ImageDecoder::decode(const std::shared_ptr<ILogCollection>& collection, const std::function<bool()>& read)
{
    WriteTimedLogLine(LoadResText(5569, QDateTime::currentDateTime()));
    bool result = false;
    // A null collection yields false without running read, whose lambda would dereference it; both
    // log lines are still written.
    if (collection) {
        // Kept until the next collection of the same kind replaces it.
        ILogCollection& c = *collection;
        // Compares dynamic types, so this must precede the append or the new entry would go too.
        m_lastCollections.removeIf([&c](const auto& kept) { return typeid(*kept) == typeid(c); });
        m_lastCollections.append(collection);
        // The collection stays kept even when read fails.
        result = read();
    }
    WriteTimedLogLine(LoadResText(5570, QDateTime::currentDateTime()));
    return result;
}
