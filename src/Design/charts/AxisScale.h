#pragma once

#include "Design/charts/CategoricalScale.h"
#include "Design/charts/ChartValue.h"
#include "Design/charts/ContinuousScale.h"

#include <optional>
#include <variant>

// The scale of one chart axis, numeric or categorical, behind one interface: marks ask for the
// pixel of a value whatever the axis is, hover asks for the value or category at a pixel.
class AxisScale
{
public:
    AxisScale() = default;
    AxisScale(const ContinuousScale& scale);
    AxisScale(const CategoricalScale& scale);

    bool isCategorical() const;
    const ContinuousScale* continuous() const;
    const CategoricalScale* categorical() const;

    // A number on a continuous axis, a category's centre on a categorical one; absent when the
    // value does not belong to this axis (a category on a numeric axis, an unknown category).
    std::optional<double> map(const ChartValue& value) const;
    // Edges of the space a value takes: its band on a categorical axis, the point itself on a
    // continuous one.
    std::optional<double> spanStart(const ChartValue& value) const;
    std::optional<double> spanEnd(const ChartValue& value) const;
    // 0 on a continuous axis.
    double bandWidth() const;
    double rangeStart() const;
    double rangeEnd() const;

    std::optional<double> numberAt(double pixel) const;
    std::optional<QString> categoryAt(double pixel) const;

private:
    std::variant<ContinuousScale, CategoricalScale> m_scale;
};
