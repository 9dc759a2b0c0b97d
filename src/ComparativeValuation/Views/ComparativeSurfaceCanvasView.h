#pragma once

#include "ComparativeValuation/ComparativeChartTabs.h"
#include "ComparativeValuation/ComparativeStudyModels.h"

#include <QWidget>

class ComparativeSurfaceHeatMap;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;

// The value surface tab: a strip of the three layers and the engines behind the surface, the
// heat map, and a readout of all three values at the cell under the pointer (or a hint). The
// layer and the hovered cell are its own view state.
class ComparativeSurfaceCanvasView : public QWidget
{
    Q_OBJECT

public:
    explicit ComparativeSurfaceCanvasView(const ComparativeSurfaceDTO& surface,
                                          QWidget* parent = nullptr);

    ComparativeSurfaceHeatMap* heatMap() const { return m_heatMap; }

private:
    void onLayerActivated(const QString& id);
    void showReadout();

    ComparativeSurfaceDTO m_surface;
    ConsoleSegmentedTabStrip* m_layers;
    ComparativeSurfaceHeatMap* m_heatMap;
    ConsoleTextLabel* m_readout;
};
