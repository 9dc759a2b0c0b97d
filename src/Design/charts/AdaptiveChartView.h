#pragma once

#include "Design/charts/ChartView.h"

#include <functional>

// A chart view whose marks take theme colours: the builder makes the chart again at every paint,
// so colours resolved from the theme follow the appearance in use without the owner watching
// for palette changes. Layout and hover questions use the chart made when the builder was set
// (colours do not move anything), so call setChartBuilder again when the data changes.
class AdaptiveChartView : public ChartView
{
    Q_OBJECT

public:
    using Builder = std::function<Chart()>;

    explicit AdaptiveChartView(QWidget* parent = nullptr);

    void setChartBuilder(Builder builder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Builder m_builder;
};
