#pragma once

#include <QList>
#include <QString>

// A research template offered before the first question and on the starters tab: choosing one
// puts its prompt into the composer without sending it. `symbol` names a console symbol.
struct IntelligenceStarterPreset
{
    QString id;
    QString category;
    QString title;
    QString symbol;
    QString prompt;

    friend bool operator==(const IntelligenceStarterPreset&,
                           const IntelligenceStarterPreset&) = default;
};

namespace IntelligenceStarterPresets {

// The six templates, in the order both grids show them.
const QList<IntelligenceStarterPreset>& all();

} // namespace IntelligenceStarterPresets
