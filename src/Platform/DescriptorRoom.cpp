/*
 * Measures descriptor room by setting the soft RLIMIT_NOFILE limit against the entries of
 * /proc/self/fd. scarce() and reserveRefusal() both rest on freeCount(), and both take an unknown
 * count as room enough. Nothing is cached, so an answer holds only for the moment of the call.
 */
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
    // A process may raise its soft limit up to the hard one without privileges, but not past it.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit); // the soft limit stands where the system refuses
}

std::optional<long> limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return long(limit.rlim_cur);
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
    // Skips "." and "..". With a limit of 1024 and 994 names counted, 993 are in use and 31 free,
    // one short of the reserve. The clamp at 0 covers descriptors opened before the limit was
    // lowered.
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

std::optional<QString> reserveRefusal(const QString& what)
{
    const std::optional<long> free = freeCount();
    const std::optional<long> most = limit();
    if (!free || !most || *free >= reserve)
        return std::nullopt;
    // The number in use is derived from the other two: 1024 less 31 free gives 993.
    return QStringLiteral("The console did not start %1: this system lets it have %2 files and "
                          "connections open, %3 of them are in use, and it keeps the last %4 for "
                          "saving your work and drawing the window. Raise the open-files limit "
                          "(ulimit -n) and start the console again.")
        .arg(what)
        .arg(*most)
        .arg(*most - *free)
        .arg(reserve);
}

} // namespace DescriptorRoom
