#pragma once

#include "ConsoleWorkspace.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"

#include <memory>

// The services of a console root for tests: accounts and every laboratory client on the loopback
// research service with secrets kept in memory, and a saved-research library in `libraryFolder`
// (a temporary one).
inline ConsoleWorkspace::Services loopbackWorkspaceServices(const FakeResearchService& service,
                                                            HttpTransport& transport,
                                                            const QString& libraryFolder)
{
    ConsoleWorkspace::Services services;
    services.transport = &transport;
    services.identityStore = std::make_unique<ConsoleIdentityStore>(
        service.baseUrl(), std::make_shared<InMemorySecretStorage>(), transport);
    services.savedResearchStore = std::make_unique<SavedResearchStore>(libraryFolder);
    services.intelligenceClient =
        std::make_shared<LiveNativeIntelligenceClient>(transport, service.baseUrl());
    services.nimboLabClient =
        std::make_shared<NimboLabHTTPClient>(transport, service.baseUrl(), true);
    return services;
}
