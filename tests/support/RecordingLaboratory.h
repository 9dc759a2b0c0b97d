#pragma once

#include "Architecture/Laboratory.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "SavedResearch/SavedResearchStore.h"

#include <QList>
#include <memory>

// A laboratory that records what the console asks of it. Its snapshots carry its own
// laboratory id, and it reads back exactly those.
class RecordingLaboratory : public Laboratory
{
public:
    static inline const QString laboratoryId = QStringLiteral("recording_laboratory");

    explicit RecordingLaboratory(ConsoleDestination destination) : m_destination(destination) {}

    // Shown as "Recording Laboratory" in a rail group of its own.
    static constexpr DestinationPresentation presentationAt(ConsoleDestination destination)
    {
        return {destination, u"Recording Laboratory", u"record.circle",
                u"Records what the console asks", u"Recordings"};
    }

    // The registration of `presentation` (its destination and how it is shown); `created` learns
    // the laboratory the root builds.
    static LaboratoryRegistration registration(const DestinationPresentation& presentation,
                                               RecordingLaboratory** created,
                                               LaboratoryScreenFactory makeScreen = {})
    {
        const ConsoleDestination destination = presentation.destination;
        return {presentation, ServiceEndpoints::standardRule,
                [destination, created](const LaboratoryContext&) -> std::unique_ptr<Laboratory> {
                    auto laboratory = std::make_unique<RecordingLaboratory>(destination);
                    *created = laboratory.get();
                    return laboratory;
                },
                std::move(makeScreen)};
    }
    static LaboratoryRegistration registration(ConsoleDestination destination,
                                               RecordingLaboratory** created,
                                               LaboratoryScreenFactory makeScreen = {})
    {
        return registration(presentationAt(destination), created, std::move(makeScreen));
    }

    void saveSnapshot(SavedResearchStore& vault, const NoticeCallback& notice) override
    {
        ++saves;
        const auto envelope = ResearchArtifactEnvelope::make(
            laboratoryId, m_destination, QStringLiteral("Recorded %1").arg(saves), QString(),
            QStringLiteral("{}"), QStringLiteral("{}"), {});
        if (vault.saveNewArtifact(envelope))
            notice(QStringLiteral("Saved recording snapshot."));
    }

    bool restoreSnapshot(const ResearchArtifactEnvelope& envelope) override
    {
        restored.append(envelope);
        return envelope.laboratoryId == laboratoryId;
    }

    void refresh() override { ++refreshes; }

    int saves = 0;
    int refreshes = 0;
    QList<ResearchArtifactEnvelope> restored;

private:
    ConsoleDestination m_destination;
};
