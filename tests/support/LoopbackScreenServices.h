#pragma once

#include "ConsoleLaboratoryScreens.h"
#include "support/LoopbackWorkspaceServices.h"

// The loopback services of a console root whose laboratories bring their screens, as the
// application registers them: for tests that drive the console's window.
inline ConsoleWorkspace::Services loopbackScreenServices(const FakeResearchService& service,
                                                         HttpTransport& transport,
                                                         const QString& libraryFolder)
{
    ConsoleWorkspace::Services services =
        loopbackWorkspaceServices(service, transport, libraryFolder);
    services.laboratories = ConsoleLaboratoryScreens::registrations();
    return services;
}
