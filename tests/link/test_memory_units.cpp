// Whether the memory on the instrument is still the one its last download
// stored: the records that download stored are still at their places, or the
// writer went on from where it stood over them; a clear made elsewhere leaves
// them nowhere, whatever the instrument wrote since.
#include "ImageBuilder.h"
#include "MemoryUnits.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using AreaKind = MemoryAreaKind;

// The record k of a day of a reset-clock instrument in area at unit.
void Put(ImageBuilder& img, AreaKind area, int unit, int k)
{
    const MemoryArea& a = MemoryAreaOf(area);
    // The unit is erased first, so nothing of an earlier, longer record stays behind the new one.
    // The same k at the same unit gives the same bytes, which lets a case rebuild a record that is
    // still in place.
    img.Fill(a.UnitAt(unit), a.unit, 0xFF);
    if (area == AreaKind::PowerEvents) {
        img.PutBytes(a.UnitAt(unit), ImageBuilder::PowerBlock(k, ImageDate { 0, 1, 1, 0, 0, k }, k % 2));
        return;
    }
    ImageHeader h;
    h.logNo = k;
    h.date = ImageDate { 0, 1, 1, 0, 0, k };
    img.PutBytes(a.UnitAt(unit), ImageBuilder::EventBlock(h, { { 0x70, 1 } }, false));
}

struct Case {
    const char* what;
    // Both functions start from a fresh image. What survives between the download and now has to
    // be written again by after; an after that writes nothing is a cleared memory.
    std::function<void(ImageBuilder&, AreaKind)> before, after;
    bool cleared;
};

// records k at units first..first+count-1 (round the area)
void PutRun(ImageBuilder& img, AreaKind area, int first, int count, int k0 = 1)
{
    // Units wrap at the area's end while k goes on. In an area of 256 units, first 200, count 70
    // and k0 201 put records 201 to 256 at units 200 to 255 and records 257 to 270 at units 0 to
    // 13.
    const int n = MemoryAreaOf(area).Units();
    for (int i = 0; i < count; ++i)
        Put(img, area, (first + i) % n, k0 + i);
}

} // namespace

TEST(MemoryUnits, TheRecordsLastStoredShowAClearMadeElsewhere)
{
    const Case cases[] = {
        { "the same memory", [](auto& img, auto a) { PutRun(img, a, 0, 4); }, [](auto& img, auto a) { PutRun(img, a, 0, 4); },
            false },
        { "records written since", [](auto& img, auto a) { PutRun(img, a, 0, 4); },
            [](auto& img, auto a) { PutRun(img, a, 0, 9); }, false },
        { "the unit being written grew",
            [](ImageBuilder& img, AreaKind a) {
                PutRun(img, a, 0, 3);
                ImageHeader h;
                h.logNo = 4;
                img.PutBytes(MemoryAreaOf(a).UnitAt(3), ImageBuilder::EventBlock(h, { { 0x70, 1 } }, false));
            },
            [](ImageBuilder& img, AreaKind a) {
                // Units 0 to 2 are unchanged. Unit 3 keeps its log number and first entry and
                // gains a second, so its bytes differ from the stored ones although nothing was
                // cleared.
                PutRun(img, a, 0, 3);
                ImageHeader h;
                h.logNo = 4;
                img.PutBytes(
                    MemoryAreaOf(a).UnitAt(3), ImageBuilder::EventBlock(h, { { 0x70, 1 }, { 0x70, 2 } }, false));
            },
            false },
        { "gone round: its first half erased and written again",
            [](auto& img, auto a) { PutRun(img, a, 0, 200); },
            [](auto& img, auto a) { PutRun(img, a, 0, 200), img.Fill(MemoryAreaOf(a).UnitAt(0), 128 * 0x100, 0xFF),
                                        PutRun(img, a, 200, 70, 201); },
            false },
        { "full then (no erased unit): anything proves nothing", [](auto& img, auto a) { PutRun(img, a, 0, 256); },
            [](auto& img, auto a) { PutRun(img, a, 0, 3, 50); }, false },
        { "cleared: nothing written since", [](auto& img, auto a) { PutRun(img, a, 0, 4); }, [](auto&, auto) {},
            true },
        { "cleared: the same first records, fewer", [](auto& img, auto a) { PutRun(img, a, 0, 4); },
            [](auto& img, auto a) { PutRun(img, a, 0, 2); }, true },
        { "cleared: the same records with one between",
            [](auto& img, auto a) { PutRun(img, a, 0, 4); },
            [](ImageBuilder& img, AreaKind a) {
                // Record 1 is back at unit 0, but 40 takes unit 1 and records 2 to 4 stand at
                // units 2 to 4, one further than before. Finding the old records somewhere is not
                // enough; they must be at their places.
                PutRun(img, a, 0, 1);
                Put(img, a, 1, 40);
                PutRun(img, a, 2, 3, 2);
            },
            true },
        { "cleared: other records at the places", [](auto& img, auto a) { PutRun(img, a, 0, 4); },
            [](auto& img, auto a) { PutRun(img, a, 0, 6, 20); }, true },
    };
    // The two areas cover both record forms that Put writes.
    for (const AreaKind area : { AreaKind::PowerEvents, AreaKind::AlarmEvents }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(MemoryAreaOf(area).name) + ": " + c.what);
            ImageBuilder before, after;
            c.before(before, area);
            c.after(after, area);
            const std::vector<MemoryUnitMark> marks = MemoryUnitMarks(DumpImage(before.Bytes()));
            ASSERT_FALSE(marks.empty());
            EXPECT_EQ(MemoryClearedSince(DumpImage(after.Bytes()), marks), c.cleared);
            // Checked in each case, also where after is a cleared memory: the marks must hold for
            // the image they were taken from.
            EXPECT_FALSE(MemoryClearedSince(DumpImage(before.Bytes()), marks)) << "the memory itself";
        }
    }
}

// A unit not fetched by the fast read proves nothing.
TEST(MemoryUnits, AUnitNotFetchedProvesNothing)
{
    ImageBuilder before, after;
    PutRun(before, AreaKind::PowerEvents, 0, 4);
    PutRun(after, AreaKind::PowerEvents, 0, 1);
    // Record 40 at unit 1 is the one difference from before; records 1, 3 and 4 are at their old
    // places.
    Put(after, AreaKind::PowerEvents, 1, 40);
    PutRun(after, AreaKind::PowerEvents, 2, 2, 3);
    DumpImage image(after.Bytes());
    QBitArray fetched(int(image.Size() / DumpBlockSize), true);
    fetched.clearBit(0); // units 0 and 1
    image.SetFetchMap(fetched);
    const auto marks = MemoryUnitMarks(DumpImage(before.Bytes()));
    // The same bytes give both answers: fully fetched, unit 1 shows the clear; with block 0 marked
    // as not fetched, the units left to compare still match.
    EXPECT_TRUE(MemoryClearedSince(DumpImage(after.Bytes()), marks));
    EXPECT_FALSE(MemoryClearedSince(image, marks));
}
