#pragma once

#include <QString>

// A position on one axis of a chart: a number on a continuous axis or a category name on a
// categorical one.
class ChartValue
{
public:
    ChartValue(double number) : m_number(number) {}
    ChartValue(const QString& category) : m_category(category), m_isCategory(true) {}

    bool isCategory() const { return m_isCategory; }
    double number() const { return m_number; }
    const QString& category() const { return m_category; }

    bool operator==(const ChartValue&) const = default;

private:
    double m_number = 0;
    QString m_category;
    bool m_isCategory = false;
};

// One place in the plot.
struct ChartPoint
{
    ChartValue x;
    ChartValue y;
};
