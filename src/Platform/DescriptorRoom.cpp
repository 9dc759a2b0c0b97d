#include "Platform/DescriptorRoom.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/resource.h>

namespace DescriptorRoom {

void raiseSoftLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit); // the soft limit stands where the system refuses
}

std::optional<long> freeCount()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    DIR* open = ::opendir("/proc/self/fd");
    if (!open) {
        // Reading the list takes a descriptor itself: none was left.
        if (errno == EMFILE || errno == ENFILE)
            return 0;
        return std::nullopt;
    }
    long count = 0;
    while (const dirent* entry = ::readdir(open))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(open);
    // The list counted its own descriptor, closed again now.
    return std::max(0L, long(limit.rlim_cur) - (count - 1));
}

bool scarce()
{
    const std::optional<long> free = freeCount();
    return free && *free < reserve;
}

} // namespace DescriptorRoom
