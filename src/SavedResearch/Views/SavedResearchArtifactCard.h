#pragma once

#include "Design/ConsoleBorderedPlate.h"

struct ResearchArtifactEnvelope;

// One saved snapshot in the drawer: its laboratory and creation time, title and subtitle, its
// summary metrics, the start of its digest, and the restore, export and delete actions.
class SavedResearchArtifactCard : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit SavedResearchArtifactCard(const ResearchArtifactEnvelope& envelope,
                                       QWidget* parent = nullptr);

signals:
    void restoreRequested();
    void exportRequested();
    void deleteRequested();

private:
    QLayout* buildHeadingRow(const ResearchArtifactEnvelope& envelope);
    QLayout* buildTitleBlock(const ResearchArtifactEnvelope& envelope);
    QWidget* buildMetricsRow(const ResearchArtifactEnvelope& envelope);
    QLayout* buildActionRow(const ResearchArtifactEnvelope& envelope);
};
