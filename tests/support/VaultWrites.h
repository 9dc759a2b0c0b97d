#pragma once

#include "SavedResearch/SavedResearchStore.h"

#include <QCoreApplication>
#include <QTest>

// The research library is written on a worker thread; a laboratory's save tells its notice or
// its error once the file holds the snapshot. A test that saves waits here until the vault has
// written everything asked of it and those who asked were told.
namespace VaultWrites {

inline bool settle(const SavedResearchStore& vault)
{
    if (!QTest::qWaitFor([&vault] { return !vault.isWriting(); }, 60000))
        return false;
    // The savers hear of the write on the event loop's next turn.
    QCoreApplication::processEvents();
    return true;
}

} // namespace VaultWrites
