/*
 * Captures a terminal's settings and writes them back with only VMIN and VTIME changed, so Set
 * needs a successful Capture before it.
 */
#include "PortWake.h"

// The kernel's own settings structure: no C library termios in this file.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstring>

// The header keeps the structure as raw bytes, so it must fit m_tio's 64.
static_assert(sizeof(struct termios) <= 64);

bool PortWake::Capture(int fd)
{
    struct termios tio {};
    m_captured = ::ioctl(fd, TCGETS, &tio) == 0;
    if (m_captured) {
        std::memcpy(m_tio, &tio, sizeof tio);
        m_min = tio.c_cc[VMIN];
        m_time = tio.c_cc[VTIME];
    }
    return m_captured;
}

bool PortWake::Set(int fd, int bytes)
{
    if (!m_captured)
        return false;
    struct termios tio;
    std::memcpy(&tio, m_tio, sizeof tio);
    tio.c_cc[VMIN] = bytes > 0 ? static_cast<cc_t>(bytes) : m_min;
    tio.c_cc[VTIME] = bytes > 0 ? 0 : m_time;
    return ::ioctl(fd, TCSETS, &tio) == 0;
}
