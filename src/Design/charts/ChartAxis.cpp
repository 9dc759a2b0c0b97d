#include "Design/charts/ChartAxis.h"

#include "Platform/NumberFormat.h"

QString ChartAxis::labelFor(double value, const QString& automaticFormat) const
{
    if (labelFormatter)
        return labelFormatter(value);
    // A tick at -0.0 (a step that lands on zero from below) reads "0", never "-0".
    const double shown = value == 0 ? 0.0 : value;
    return NumberFormat::printfFormat(labelFormat.isEmpty() ? automaticFormat : labelFormat, shown);
}
