// The research library file as the store loads it at start-up: any contents load or leave an
// empty library with the load error, and a library that loaded writes out unchanged in meaning.
#include "../support/TestCoroutines.h"
#include "FuzzSupport.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::ensureApplication();
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("library.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(FuzzSupport::bytes(data, size));
    }
    SavedResearchStore store(folder.path());
    if (store.lastError()) {
        FuzzSupport::require(store.artifacts().isEmpty());
        return 0;
    }
    const QList<ResearchArtifactEnvelope> loaded = store.artifacts();
    if (loaded.isEmpty())
        return 0;
    // Writing the library again (with one more snapshot) keeps every loaded one as it was.
    ResearchArtifactEnvelope another = loaded.first();
    another.id = QUuid::createUuid();
    if (!await(store.saveNewArtifact(another)))
        return 0;
    SavedResearchStore reread(folder.path());
    FuzzSupport::require(!reread.lastError());
    FuzzSupport::require(reread.artifacts() == QList<ResearchArtifactEnvelope>{another} + loaded);
    return 0;
}
