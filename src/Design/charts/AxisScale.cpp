/*
 * Lets charts treat numeric and categorical axes alike by passing each question to whichever scale
 * the variant holds. A value of the wrong kind comes back as absent, and so does a pixel lookup
 * meant for the other scale. continuous() and categorical() are the type test the rest builds on,
 * because each returns null unless its own scale is held.
 */
#include "Design/charts/AxisScale.h"

AxisScale::AxisScale(const ContinuousScale& scale) : m_scale(scale) {}

AxisScale::AxisScale(const CategoricalScale& scale) : m_scale(scale) {}

bool AxisScale::isCategorical() const
{
    return std::holds_alternative<CategoricalScale>(m_scale);
}

const ContinuousScale* AxisScale::continuous() const
{
    return std::get_if<ContinuousScale>(&m_scale);
}

const CategoricalScale* AxisScale::categorical() const
{
    return std::get_if<CategoricalScale>(&m_scale);
}

std::optional<double> AxisScale::map(const ChartValue& value) const
{
    if (const auto* scale = continuous())
        return value.isCategory() ? std::nullopt : scale->map(value.number());
    // continuous() was null, so the variant holds the categorical scale and categorical() can be
    // dereferenced unchecked.
    return value.isCategory() ? categorical()->centre(value.category()) : std::nullopt;
}

std::optional<double> AxisScale::spanStart(const ChartValue& value) const
{
    if (const auto* scale = categorical())
        return value.isCategory() ? scale->bandStart(value.category()) : std::nullopt;
    // On a continuous axis spanStart() and spanEnd() return the same pixel, so the span has no
    // width.
    return map(value);
}

std::optional<double> AxisScale::spanEnd(const ChartValue& value) const
{
    if (const auto* scale = categorical())
        return value.isCategory() ? scale->bandEnd(value.category()) : std::nullopt;
    return map(value);
}

double AxisScale::bandWidth() const
{
    const auto* scale = categorical();
    return scale ? scale->bandWidth() : 0.0;
}

double AxisScale::rangeStart() const
{
    // The generic lambda compiles for both alternatives only while each scale has a rangeStart().
    return std::visit([](const auto& scale) { return scale.rangeStart(); }, m_scale);
}

double AxisScale::rangeEnd() const
{
    return std::visit([](const auto& scale) { return scale.rangeEnd(); }, m_scale);
}

std::optional<double> AxisScale::numberAt(double pixel) const
{
    const auto* scale = continuous();
    return scale ? scale->invert(pixel) : std::nullopt;
}

std::optional<QString> AxisScale::categoryAt(double pixel) const
{
    const auto* scale = categorical();
    return scale ? scale->categoryAt(pixel) : std::nullopt;
}
