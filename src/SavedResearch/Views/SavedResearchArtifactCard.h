#pragma once

#include "Design/ConsoleBorderedPlate.h"

struct ResearchArtifactEnvelope;

// One saved snapshot in the drawer: its laboratory and creation time, title and subtitle, its
// summary metrics, the start of its digest, and the restore, export and delete actions.
class SavedResearchArtifactCard : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    // `destinationTitle`: its laboratory's title, as the console shows it; `metricOrder`: the
    // order of its laboratory's summary metrics (empty: ascending).
    SavedResearchArtifactCard(const ResearchArtifactEnvelope& envelope,
                              const QString& destinationTitle, const QStringList& metricOrder,
                              QWidget* parent = nullptr);

signals:
    void restoreRequested();
    void exportRequested();
    void deleteRequested();

private:
    QLayout* buildHeadingRow(const ResearchArtifactEnvelope& envelope,
                             const QString& destinationTitle);
    QLayout* buildTitleBlock(const ResearchArtifactEnvelope& envelope);
    QWidget* buildMetricsRow(const ResearchArtifactEnvelope& envelope,
                             const QStringList& metricOrder);
    QLayout* buildActionRow(const ResearchArtifactEnvelope& envelope);
};
