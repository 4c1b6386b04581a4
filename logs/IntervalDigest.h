#pragma once
// What the views of an interval trend need of all its samples, found in one
// pass over them (a reloaded log's are read from its trend data file in
// pieces) and kept in a size set by how often the readings change, not by
// how many samples there are: where each event falls among the samples, the
// latest second of each stretch of samples between two events, the samples
// of gas 0 a graph can show, and the runs of equal readings.
#include <QtGlobal>

#include <cstdint>
#include <vector>

class clsInterval;

struct IntervalDigest {
    int32_t Samples = 0; // as the time-ordered merge gives them
    // Per event: the samples before it in the merge (getOrder).
    std::vector<int32_t> EventPlaces;
    // Events of gas 0 that change the unit range (which the table and the
    // export leave out unless DebugMode).
    int32_t RangeEvents = 0;
    // Per stretch of samples, the one before event m (the last: after the
    // last event): the latest of their whole seconds; the lowest value
    // when the stretch is empty.
    std::vector<qint64> StretchLatest;
    // Samples of gas 0 that a graph can show: a reading, or over range.
    int32_t Gas0Shown = 0;
    // Runs of samples that read alike: a run begins where a reading of any
    // gas changes (Changed; every sample with a value that equals nothing
    // begins one), or where gas 0 or 4 is written otherwise or the range in
    // force changes (range events read as the graph reads them). Gas 0 and
    // gas 4 of its samples and that range.
    struct Run {
        int32_t Start = 0;
        float Gas0 = 0;
        float Gas4 = 0;
        int16_t Range = 0;
        bool Changed = false;
    };
    std::vector<Run> Runs;
    // The dates of the samples a graph plots (ChangePoints, thinned or not),
    // kept while the runs are few enough: two a run (the sample before its
    // start, its start) and the last sample's. Empty when there were too many
    // runs: the dates are then read from the file.
    std::vector<double> RunDates;
    double LastDate = 0;

    // Sample n's date where the digest keeps it.
    bool DateOf(int32_t n, double& date) const;

    // The run that holds sample n (n within the samples).
    const Run& RunOf(int32_t n) const;
    // The samples a graph plots where it is not thinned: the first and the
    // last of every stretch of equal readings (and their count).
    int32_t ChangePoints(std::vector<int32_t>* points = nullptr) const;
};

// Works out the digest of log's samples and events (its Progress told).
void DigestInterval(const clsInterval& log, IntervalDigest& digest);
// A log of more than above samples is read in parts at once, up to parts
// of them (0: as many as the machine runs at once); tests and benchmarks set it.
void SetIntervalDigestSharing(int32_t above, int parts);
// The parts a pass over that many samples of a log's file is read in.
int IntervalPassParts(int64_t samples);
