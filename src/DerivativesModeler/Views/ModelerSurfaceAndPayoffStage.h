#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class ConsoleAdaptiveGridLayout;
class ConsolePanelCard;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
class ModelerLegTile;
class NativeModelerViewModel;
class NativePayoffChartView;
class NativeSurface3DView;
class QVBoxLayout;

// The modeler's second stage: scenario A as a rotatable 3D profit-and-loss surface (or as payoff
// curves) under a strip of perspectives, the multi-horizon payoff curves, and one tile per option
// leg. The surface card says whether what is shown came from the modeler service or from the
// local mathematics. The 3D view keeps its camera while it stays on screen; leaving for the
// payoff perspective and coming back starts it afresh.
class ModelerSurfaceAndPayoffStage : public QWidget
{
    Q_OBJECT

public:
    explicit ModelerSurfaceAndPayoffStage(NativeModelerViewModel& viewModel,
                                          QWidget* parent = nullptr);

private:
    QWidget* buildSurfaceCard();
    QWidget* buildPayoffCurvesCard();
    QWidget* buildLegCard();

    void onPerspectiveActivated(const QString& id);
    // The parts of the stage that follow the view model. One server render changes the output,
    // the inputs and the perspective in a row; the parts they touch are rebuilt once, when
    // control is back in the event loop.
    enum Part
    {
        header = 0x1,
        charts = 0x2,
        legs = 0x4
    };
    void scheduleRefresh(int parts);
    void refresh();
    void showHeader();
    void showCharts();
    void showInspection();
    void showLegs();
    // The 3D view, or in the payoff perspective the payoff chart, in the surface card.
    void placeSurfaceChart(bool payoff);

    NativeModelerViewModel& m_viewModel;
    int m_pendingParts = 0;
    ConsolePanelCard* m_surfaceCard = nullptr;
    ConsoleSegmentedTabStrip* m_perspectiveStrip = nullptr;
    QVBoxLayout* m_chartSlot = nullptr;
    QPointer<NativeSurface3DView> m_surfaceView;
    QPointer<NativePayoffChartView> m_surfacePayoffChart;
    ConsoleTextLabel* m_explanation = nullptr;
    ConsolePanelCard* m_payoffCard = nullptr;
    NativePayoffChartView* m_payoffChart = nullptr;
    ConsolePanelCard* m_legCard = nullptr;
    QWidget* m_legArea = nullptr;
    ConsoleAdaptiveGridLayout* m_legGrid = nullptr;
    QList<ModelerLegTile*> m_legTiles;
};
