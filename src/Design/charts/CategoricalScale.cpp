/*
 * Splits a pixel range into equal bands and converts between category names and positions in it.
 * Band edges and centres, and the lookup by pixel, derive from the signed step(), so a range that
 * runs downwards, as from 300 to 0, needs no special case.
 */
#include "Design/charts/CategoricalScale.h"

#include <algorithm>
#include <cmath>

CategoricalScale::CategoricalScale(const QStringList& categories, double rangeStart,
                                   double rangeEnd)
    : m_rangeStart(rangeStart), m_rangeEnd(rangeEnd)
{
    // Dropping repeats keeps indexOf() unambiguous and stops a repeated name from narrowing the
    // bands.
    for (const QString& category : categories)
        if (!m_categories.contains(category))
            m_categories.append(category);
}

double CategoricalScale::step() const
{
    if (m_categories.isEmpty())
        return 0;
    // Three categories from 300 to 0 give a step of -100, so the second band starts at 200, ends
    // at 100 and is centred on 150.
    return (m_rangeEnd - m_rangeStart) / m_categories.size();
}

double CategoricalScale::bandWidth() const
{
    return std::fabs(step());
}

std::optional<int> CategoricalScale::indexOf(const QString& category) const
{
    const qsizetype index = m_categories.indexOf(category);
    if (index < 0)
        return std::nullopt;
    return int(index);
}

std::optional<double> CategoricalScale::bandStart(const QString& category) const
{
    const auto index = indexOf(category);
    if (!index)
        return std::nullopt;
    return m_rangeStart + *index * step();
}

std::optional<double> CategoricalScale::bandEnd(const QString& category) const
{
    const auto start = bandStart(category);
    if (!start)
        return std::nullopt;
    return *start + step();
}

std::optional<double> CategoricalScale::centre(const QString& category) const
{
    const auto start = bandStart(category);
    if (!start)
        return std::nullopt;
    return *start + 0.5 * step();
}

std::optional<QString> CategoricalScale::categoryAt(double pixel) const
{
    const double signedStep = step();
    if (!std::isfinite(pixel) || signedStep == 0)
        return std::nullopt;
    const double position = (pixel - m_rangeStart) / signedStep;
    if (position < 0 || position > m_categories.size())
        return std::nullopt;
    // A pixel on the far end gives a position equal to the count, one past the last index.
    const int index = std::min(int(position), int(m_categories.size()) - 1);
    return m_categories[index];
}
