#pragma once

#include "Design/ConsoleAppearance.h"
#include "Design/charts/ChartView.h"

#include <functional>

// A chart view whose marks carry theme colours, resolved for one appearance when the chart is
// made. It makes its chart with a function: at once when the function is set, again when the
// owner says that what the function reads has changed (rebuild()), and again whenever it is
// about to paint in another appearance than the one its chart was made for, so a switch between
// light and dark takes the new palette's colours. Every chart of the console whose marks take
// theme colours stands on it; layout and hover questions read the chart in use, which is always
// the one painted.
class AdaptiveChartView : public ChartView
{
    Q_OBJECT

public:
    using Builder = std::function<Chart()>;

    explicit AdaptiveChartView(QWidget* parent = nullptr);

    // Makes the chart now and keeps the function for later appearances.
    void setChartBuilder(Builder builder);
    // Makes the chart again: what the function reads has changed.
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Builder m_builder;
    ConsoleAppearance m_builtFor = ConsoleAppearance::light;
};
