#pragma once

#include "Design/ConsoleBorderedPlate.h"

// One summary metric of a saved snapshot: its key over its value on a recessed plate.
class SummaryMetricChip : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    SummaryMetricChip(const QString& key, const QString& value, QWidget* parent = nullptr);
};
