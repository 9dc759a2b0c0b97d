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
        saveAndTell(vault,
                    ResearchArtifactEnvelope::make(
                        laboratoryId, m_destination, QStringLiteral("Recorded %1").arg(saves),
                        QString(), QStringLiteral("{}"), QStringLiteral("{}"), {}),
                    notice);
    }

    // Records the envelope when it is shown; it reads back only its own.
    SnapshotReader snapshotReader() const override
    {
        auto* self = const_cast<RecordingLaboratory*>(this);
        return [self](const ResearchArtifactEnvelope& envelope) -> SnapshotShowing {
            return {[self, envelope] {
                        self->restored.append(envelope);
                        return envelope.laboratoryId == laboratoryId;
                    },
                    std::nullopt};
        };
    }

    void refresh() override { ++refreshes; }

    int saves = 0;
    int refreshes = 0;
    QList<ResearchArtifactEnvelope> restored;

private:
    static QCoro::Task<> saveAndTell(SavedResearchStore& vault, ResearchArtifactEnvelope envelope,
                                     NoticeCallback notice)
    {
        QCoro::Task<SavedResearchStore::Written> writing =
            vault.saveNewArtifact(std::move(envelope));
        const SavedResearchStore::Written written = co_await std::move(writing);
        if (written && notice)
            notice(QStringLiteral("Saved recording snapshot."));
    }

    ConsoleDestination m_destination;
};
