#pragma once

#include "support/ProcessMemory.h"

#include <sys/resource.h>

// Lowers this process's address-space limit to what it has mapped now and `headroom` more, for
// as long as it lives, as a small machine or a limit set by an administrator would (`ulimit -v`).
// Under AddressSanitizer, which maps terabytes of shadow memory, no such limit can be set.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 headroom)
    {
        ::getrlimit(RLIMIT_AS, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(ProcessMemory::statusBytes("VmSize") + headroom);
        m_lowered = ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool applied() const { return m_lowered; }

private:
    rlimit m_saved{};
    bool m_lowered = false;
};
