#pragma once
// What a long operation is busy with: 0 idle, 1 log download, 3 zero cal,
// 4 span cal, 5 complete download, 6 automatic mode, 8 saving a file, 9 the
// check before a data clear, 10 a printout. The
// progress window chooses its texts from it when it is made, and the Set
// panel's commands are refused while it is not 0. It changes only through a
// BusyStateScope, so every operation puts back what it found.
int BusyState();

// Sets the busy state for as long as it lives, then puts back the one it
// found.
class BusyStateScope {
public:
    explicit BusyStateScope(int state);
    ~BusyStateScope();
    BusyStateScope(const BusyStateScope&) = delete;
    BusyStateScope& operator=(const BusyStateScope&) = delete;

    // The operation moves on to another step (0: the rest of it shows no
    // progress window of its own).
    void Set(int state);

private:
    int m_outer;
};
