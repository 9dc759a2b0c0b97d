#pragma once

#include <QWidget>

class AttributionWaterfallChartView;
class PositionWorkspaceViewModel;
class QComboBox;
class QVBoxLayout;
class ValuationHistoryChartView;

// The "Evolution & Waterfall" stage: the missing-history card when the service withheld the
// attribution, the waterfall with its scope and leg pickers, the valuation history, the
// approximation comparison and the path-dependence table. It keeps no state: it shows the view
// model and writes only the two picker selections when the user picks.
class PositionAttributionStage : public QWidget
{
    Q_OBJECT

public:
    explicit PositionAttributionStage(PositionWorkspaceViewModel& viewModel,
                                      QWidget* parent = nullptr);

private:
    void scheduleRefresh();
    void refresh();
    QWidget* missingHistoryCard();
    QWidget* waterfallHeader();
    QWidget* pathDependenceCard();

    PositionWorkspaceViewModel& m_viewModel;
    QVBoxLayout* m_column;
    // Kept across refreshes: the waterfall's selection and the history's mode are theirs.
    AttributionWaterfallChartView* m_waterfall = nullptr;
    QWidget* m_waterfallCard = nullptr;
    ValuationHistoryChartView* m_history = nullptr;
    QWidget* m_historyCard = nullptr;
    bool m_refreshPending = false;
};
