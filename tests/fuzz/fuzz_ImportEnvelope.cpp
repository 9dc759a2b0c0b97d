// The import of one exported snapshot: any bytes import or are refused without a change, and an
// imported envelope's digest matches its texts.
#include "../support/TestCoroutines.h"
#include "FuzzSupport.h"
#include "Platform/ConsoleError.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ensureApplication();
    static QTemporaryDir folder;
    static SavedResearchStore store(folder.path());
    try {
        const ResearchArtifactEnvelope imported =
            await(store.importJSONData(FuzzSupport::bytes(data, size)));
        FuzzSupport::require(imported.digestMatches());
        FuzzSupport::require(store.artifacts().value(0) == imported);
        await(store.remove(imported));
    } catch (const ConsoleError&) {
    }
    FuzzSupport::require(store.artifacts().isEmpty());
    return 0;
}
