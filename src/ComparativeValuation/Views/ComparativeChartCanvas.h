#pragma once

#include "Design/ConsoleAppearance.h"
#include "Design/charts/ChartView.h"

#include <functional>

// A chart of the comparative laboratory whose marks carry theme colours: it builds its chart
// from a function, and builds it again when it is about to paint in another appearance than
// the one it was built for, so the colours follow a switch between light and dark.
class ComparativeChartCanvas : public ChartView
{
    Q_OBJECT

public:
    using Builder = std::function<Chart()>;

    explicit ComparativeChartCanvas(QWidget* parent = nullptr);

    // Builds the chart now and keeps the function for later appearances.
    void setBuilder(Builder builder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    Builder m_builder;
    ConsoleAppearance m_builtFor = ConsoleAppearance::light;
};
