#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Gives each category an equal band of a pixel range, in list order from the range's start.
// Equal names share one band.
class CategoricalScale
{
public:
    CategoricalScale() = default;
    CategoricalScale(const QStringList& categories, double rangeStart, double rangeEnd);

    const QStringList& categories() const { return m_categories; }
    double rangeStart() const { return m_rangeStart; }
    double rangeEnd() const { return m_rangeEnd; }
    // Width of one band in pixels (never negative).
    double bandWidth() const;

    std::optional<int> indexOf(const QString& category) const;
    // The band's edge nearer the range's start, its far edge and its centre.
    std::optional<double> bandStart(const QString& category) const;
    std::optional<double> bandEnd(const QString& category) const;
    std::optional<double> centre(const QString& category) const;
    // The category whose band holds the pixel; absent outside the range. A pixel on the far
    // end of the range belongs to the last band.
    std::optional<QString> categoryAt(double pixel) const;

private:
    double step() const; // signed band width along the range

    QStringList m_categories;
    double m_rangeStart = 0;
    double m_rangeEnd = 0;
};
