#pragma once

#include "Design/charts/AdaptiveChartView.h"

// A chart of the comparative laboratory: an adaptive chart view (its marks follow a switch
// between light and dark) in the laboratory's chart font, taking the room it is given.
class ComparativeChartCanvas : public AdaptiveChartView
{
    Q_OBJECT

public:
    explicit ComparativeChartCanvas(QWidget* parent = nullptr);
};
