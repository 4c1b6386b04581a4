#pragma once
// The keyed, ordered list of log records that each log kind's collection is:
// items by key text or 1-based position, in the order of adding. A kind's
// collection derives from LogCollection<itsRecord> and implements
// WalkImage, its walk over the memory image (and may adjust Add through
// OnAdd and Clear through KeepsUnkeyedOnClear).
#include "LogCollectionContract.h"
#include "LogRecord.h"
#include "modBinaryDump.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class clsInstrument;

// What every collection holds besides its items.
class LogCollectionBase : public ILogCollection {
public:
    // Reads the image file at path whole, then walks it.
    bool ReadBinaryLog(const QString& path) override
    {
        DumpImage image;
        image.Open(path);
        return WalkImage(image);
    }
    // Decodes every log of the kind from an image already read: a download
    // reads its memory once, and each kind walks that image (what another
    // walk of it met does not carry over). An image that did not open fails
    // as a file that cannot be read.
    bool ReadImage(const DumpImage& image) { return WalkImage(image.ForWalk()); }

    clsInstrument* Instruments() const { return m_instruments; }
    void setInstruments(clsInstrument* instrument) { m_instruments = instrument; }
    QString MessageString() const { return m_messageString; }
    void setMessageString(const QString& text) { m_messageString = text; }
    QString FailLine() const { return m_failLine; }
    void setFailLine(const QString& text) { m_failLine = text; }

    // The key of the decoded log that begins at a page or block of the image.
    static QString LogKey(qint64 address) { return QString::number(address) + QStringLiteral(" L"); }

protected:
    // The kind's walk over the image (its own: a read outside it marks it
    // Failed), as ReadBinaryLog's contract tells.
    virtual bool WalkImage(const DumpImage& image) = 0;

    // A block the walk passes over because no record begins in it: erased,
    // or named (as damage where it begins erased, else as a record whose
    // header cannot be read). Every byte of an area is read or named.
    void noteUnusedBlock(qint64 address, const QByteArray& block)
    {
        if (DumpBytesErased(block, 0, block.size()))
            return;
        noteUnread(address, DumpUnitDamaged(block) ? UnreadReason::ErasedStart : UnreadReason::Header);
    }

    clsInstrument* m_instruments = nullptr;
    QString m_messageString;
    QString m_failLine;
    QString m_selectedKey;
};

template <typename T>
class LogCollection : public LogCollectionBase {
public:
    class iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit iterator(Inner it) : m_it(it) {}
        T* operator*() const { return m_it->get(); }
        iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const iterator& o) const { return m_it == o.m_it; }
        bool operator!=(const iterator& o) const { return m_it != o.m_it; }

    private:
        Inner m_it;
    };

    // A new record (its ClearDatas has run) under key with seqNo, given
    // Instruments when that is set. Nullptr when the key is in use: the record
    // made for it is dropped and the list stays as it was.
    T* Add(const QString& key, int32_t seqNo)
    {
        if (Find(key) >= 0)
            return nullptr;
        auto record = std::make_unique<T>();
        record->setKey(key);
        record->setSeqNo(seqNo);
        OnAdd(*record);
        if (m_instruments)
            record->setInstrument(m_instruments);
        m_where.insert(key, static_cast<int>(m_keys.size()));
        m_keys.push_back(key);
        m_items.push_back(std::move(record));
        return m_items.back().get();
    }

    // 1-based position; nullptr outside 1 to Count.
    T* Item(int index) const
    {
        if (index < 1 || index > Count())
            return nullptr;
        return m_items[static_cast<size_t>(index - 1)].get();
    }
    T* Item(const QString& key) const
    {
        const int i = Find(key);
        return i < 0 ? nullptr : m_items[static_cast<size_t>(i)].get();
    }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

    // False when there is no such item.
    bool Remove(int index)
    {
        if (index < 1 || index > Count())
            return false;
        m_items.erase(m_items.begin() + (index - 1));
        m_where.remove(m_keys[static_cast<size_t>(index - 1)]);
        m_keys.erase(m_keys.begin() + (index - 1));
        // the items after it moved up one place (none when it was the last,
        // as Clear removes them)
        for (size_t i = static_cast<size_t>(index - 1); i < m_keys.size(); ++i)
            m_where[m_keys[i]] = static_cast<int>(i);
        return true;
    }
    bool Remove(const QString& key)
    {
        const int i = Find(key);
        return i < 0 ? false : Remove(i + 1);
    }

    iterator begin() const { return iterator(m_items.cbegin()); }
    iterator end() const { return iterator(m_items.cend()); }
    // The records in list order.
    std::vector<T*> NewEnum() const
    {
        std::vector<T*> out;
        for (T* r : *this)
            out.push_back(r);
        return out;
    }

    // Removes the records from the last to the first, each by its current Key
    // (which the decoders may have changed). False when a Key names no item;
    // the records not yet reached stay.
    bool Clear()
    {
        int i = Count();
        while (i >= 1) {
            if (i > Count())
                i = Count();
            if (i < 1)
                break;
            const QString key = m_items[static_cast<size_t>(i - 1)]->Key();
            if (key.isEmpty() && KeepsUnkeyedOnClear()) {
                --i;
                continue;
            }
            if (!Remove(key))
                return false;
            --i;
        }
        return true;
    }

    // Nullptr when no key is selected or no item bears it.
    T* SelectedItem() const { return m_selectedKey.isEmpty() ? nullptr : Item(m_selectedKey); }
    void setSelectedItem(const T* record) { m_selectedKey = record ? record->Key() : QString(); }

protected:
    // The record of key, made by Add (SeqNo 0) when missing.
    T* RecordOf(const QString& key)
    {
        T* record = Item(key);
        return record ? record : Add(key, 0);
    }

    // What a kind adds to Add (the interval trends clear Error).
    virtual void OnAdd(T&) {}
    // The interval trends leave a record whose Key is empty in place on Clear.
    virtual bool KeepsUnkeyedOnClear() const { return false; }

    // Position of the item added under key (keys are unique); -1 when none.
    int Find(const QString& key) const { return m_where.value(key, -1); }

private:
    std::vector<std::unique_ptr<T>> m_items;
    std::vector<QString> m_keys;  // the key each item was added under
    QHash<QString, int> m_where;  // m_keys by key: a decode looks each block's record up
};
