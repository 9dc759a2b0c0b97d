#pragma once

#include "ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"

#include <memory>

// The services of a console root for tests: accounts on the loopback research service with
// secrets kept in memory, and a saved-research library in `libraryFolder` (a temporary one).
inline ConsoleWorkspace::Services loopbackWorkspaceServices(const FakeResearchService& service,
                                                            HttpTransport& transport,
                                                            const QString& libraryFolder)
{
    ConsoleWorkspace::Services services;
    services.transport = &transport;
    services.identityStore = std::make_unique<ConsoleIdentityStore>(
        service.baseUrl(), std::make_shared<InMemorySecretStorage>(), transport);
    services.savedResearchStore = std::make_unique<SavedResearchStore>(libraryFolder);
    return services;
}
