#pragma once

#include <QString>
#include <optional>

// Room in the process's table of open descriptors, which files, connections, pipes and Qt's own
// event machinery share. A request that takes the last of them leaves nothing for the library's
// write or the event loop, and fails in Qt's bare words ("Out of resources"); so requests stop
// short of the end, with a reserve kept for the rest.
namespace DescriptorRoom {

// The descriptors held back from new connections.
inline constexpr long reserve = 32;

// Raises the soft limit of open descriptors to the hard one: a desktop session often starts
// programs at 1024, far below what the system allows this process. Called once at launch.
void raiseSoftLimit();

// How many descriptors this process may hold at once (the soft limit); none when unlimited.
std::optional<long> limit();

// How many more descriptors this process may open now (the soft limit less those open); none
// when that cannot be known (no limit, no /proc).
std::optional<long> freeCount();

// Whether fewer than `reserve` descriptors are free.
bool scarce();

// Why the console does not start something that needs descriptors of its own (a connection, a
// file panel), when fewer than `reserve` are free: the refusal is the console's, for the sake of
// saving and painting, and the user's remedy is the limit, not closing anything. `what` is the
// thing not started ("the request", "the save panel"). None while there is room.
std::optional<QString> reserveRefusal(const QString& what);

} // namespace DescriptorRoom
