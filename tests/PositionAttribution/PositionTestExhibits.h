#pragma once

#include "PositionAttribution/BundledPresetAttributionClient.h"

#include <QList>
#include <QString>

// What the position laboratory's tests share: where its endpoints hang below the base URL, and
// the exhibits of its bundled preset resource, read once.
namespace PositionTestExhibits {

inline const QString root = QStringLiteral("/api/v1/research/positions/");

inline const QList<PresetExhibit>& exhibits()
{
    static const QList<PresetExhibit> presets = BundledPresetAttributionClient().loadPresets();
    return presets;
}

} // namespace PositionTestExhibits
