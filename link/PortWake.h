#pragma once
// How many bytes a terminal port must hold before a poll reports it readable
// (VMIN with VTIME 0). Set with one system call each (the kernel's own
// settings call, not the library's read-modify-write).
class PortWake {
public:
    // Reads the port's settings; false when fd is no terminal.
    bool Capture(int fd);
    bool Captured() const { return m_captured; }
    // Wakes at bytes (1 to 255); 0 puts back the port's own values. The
    // driver hands out at most 64 bytes a read while VMIN is above that, so
    // a read wants the port's own values back first.
    bool Set(int fd, int bytes);
    void Forget() { m_captured = false; }

private:
    alignas(8) unsigned char m_tio[64] {};
    unsigned char m_min = 0;
    unsigned char m_time = 0;
    bool m_captured = false;
};
