#pragma once

#include "Architecture/DestinationPresentation.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"

#include "Design/SurfaceFill.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>

class ConsoleBannerBar;
class ConsoleTextLabel;
class QComboBox;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SavedResearchArtifactCard;
class SavedResearchStore;

// The screen of the saved-research destination: the vault's snapshots as cards, filtered by
// laboratory, each restorable into its laboratory, exportable as a JSON file and deletable,
// and the import of an exported file. It follows the store; it never edits the list itself.
class SavedResearchDrawerView : public SurfaceFill
{
    Q_OBJECT

public:
    // The order of a destination's snapshot metrics, as its laboratory gives it (empty:
    // ascending).
    using MetricOrder = std::function<QStringList(ConsoleDestination)>;

    // `places`: the console's places as the rail shows them (ConsoleWorkspace::places()); its
    // laboratories are the filter's entries and give the cards their titles.
    SavedResearchDrawerView(SavedResearchStore& store, QList<DestinationPresentation> places,
                            std::function<void(const ResearchArtifactEnvelope&)> onRestore,
                            MetricOrder metricOrder = {}, QWidget* parent = nullptr);

    // Absent: all modules. The view starts there.
    std::optional<ConsoleDestination> filterDestination() const { return m_filterDestination; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A card on show and the snapshot it shows.
    struct BuiltCard
    {
        ResearchArtifactEnvelope envelope;
        SavedResearchArtifactCard* card = nullptr;
    };

    QWidget* buildControlBar();
    QWidget* buildEmptyState();
    QWidget* buildReadingState();
    QWidget* buildCardList();

    void onFilterActivated(int index);
    QCoro::Task<> onImportClicked();
    void artifactsChanged();
    void lastErrorChanged();
    void showArtifacts();
    // The cards are built as they come near the visible part of the list, so a library of
    // thousands of snapshots opens as fast as one of ten. A change of the list keeps the cards
    // of the snapshots still shown and builds only the new ones.
    void rebuildCards(qsizetype count);
    void buildCardsToFillView();
    SavedResearchArtifactCard* makeCard(const ResearchArtifactEnvelope& envelope);

    SavedResearchStore& m_store;
    QList<DestinationPresentation> m_places;
    QList<DestinationPresentation> m_filterEntries;
    std::function<void(const ResearchArtifactEnvelope&)> m_onRestore;
    MetricOrder m_metricOrder;
    std::optional<ConsoleDestination> m_filterDestination;

    QComboBox* m_filterPicker = nullptr;
    ConsoleTextLabel* m_countLabel = nullptr;
    QWidget* m_busyIndicator = nullptr;
    ConsoleBannerBar* m_errorBanner = nullptr;
    QStackedLayout* m_content = nullptr;
    QWidget* m_emptyState = nullptr;
    ConsoleTextLabel* m_emptyMessage = nullptr;
    QWidget* m_readingState = nullptr;
    QScrollArea* m_cardScroller = nullptr;
    QVBoxLayout* m_cards = nullptr;
    // The snapshots that pass the filter, and the cards built for the first of them.
    QList<ResearchArtifactEnvelope> m_shown;
    QList<BuiltCard> m_builtCards;
};
