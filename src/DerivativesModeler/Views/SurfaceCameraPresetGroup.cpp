/*
 * Builds one button per preset and turns its click into presetClicked() with that preset. A click
 * alone changes no highlight; that waits for setActivePreset(). Buttons and presets are paired by
 * index, so m_buttons has to keep the order of ModelerCameraPresets::allCases.
 */
#include "DerivativesModeler/Views/SurfaceCameraPresetGroup.h"

#include "DerivativesModeler/Views/SurfaceCameraPresetButton.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>

namespace {

constexpr int inset = 3;
constexpr int spacing = 4;
constexpr qreal cornerRadius = 7.0;

} // namespace

SurfaceCameraPresetGroup::SurfaceCameraPresetGroup(QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), cornerRadius, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    for (ModelerCameraPreset preset : ModelerCameraPresets::allCases) {
        auto* button = new SurfaceCameraPresetButton(ModelerCameraPresets::rawValue(preset), this);
        button->setObjectName(buttonObjectName(preset));
        // The preset is captured by value, because the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this,
                [this, preset] { emit presetClicked(preset); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
}

QString SurfaceCameraPresetGroup::buttonObjectName(ModelerCameraPreset preset)
{
    switch (preset) {
    case ModelerCameraPreset::isometric:
        return QStringLiteral("surfaceCameraPresetIsometric");
    case ModelerCameraPreset::expiration:
        return QStringLiteral("surfaceCameraPresetExpiration");
    case ModelerCameraPreset::horizon:
        return QStringLiteral("surfaceCameraPresetHorizon");
    case ModelerCameraPreset::topDown:
        return QStringLiteral("surfaceCameraPresetTopDown");
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return {};
}

void SurfaceCameraPresetGroup::setActivePreset(std::optional<ModelerCameraPreset> preset)
{
    m_active = preset;
    // An empty optional equals no preset, so every button is switched off; otherwise the one whose
    // case matches is on.
    for (qsizetype index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->setActive(preset == ModelerCameraPresets::allCases[size_t(index)]);
}

SurfaceCameraPresetButton* SurfaceCameraPresetGroup::buttonFor(ModelerCameraPreset preset) const
{
    for (qsizetype index = 0; index < m_buttons.size(); ++index)
        if (ModelerCameraPresets::allCases[size_t(index)] == preset)
            return m_buttons[index];
    // A preset that is not in allCases has no button, so callers need to allow for null.
    return nullptr;
}
