#pragma once

#include "ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"

#include <memory>

// The services of a console root for tests: the account on the loopback research service with
// secrets kept in memory, a saved-research library in `libraryFolder` (a temporary one), and the
// laboratories pointed at the same service through YARVO_CONSOLE_API_BASE_URL, as a developer
// points the console at a local research server. The variable stays set for the test process.
inline ConsoleWorkspace::Services loopbackWorkspaceServices(const FakeResearchService& service,
                                                            HttpTransport& transport,
                                                            const QString& libraryFolder)
{
    qputenv("YARVO_CONSOLE_API_BASE_URL", service.baseUrl().toUtf8());
    ConsoleWorkspace::Services services;
    services.transport = &transport;
    services.identityStore = std::make_unique<ConsoleIdentityStore>(
        service.baseUrl(), std::make_shared<InMemorySecretStorage>(), transport);
    services.savedResearchStore = std::make_unique<SavedResearchStore>(libraryFolder);
    return services;
}
