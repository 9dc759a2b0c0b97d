#pragma once

#include "Design/ConsoleBorderedPlate.h"

#include "DerivativesModeler/NativeSurface3DGeometry.h"

#include <QList>
#include <optional>

class SurfaceCameraPresetButton;

// The four camera presets of the surface view as a row of buttons on a recessed plate. It only
// shows which preset is highlighted; a click is reported and the view decides.
class SurfaceCameraPresetGroup : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit SurfaceCameraPresetGroup(QWidget* parent = nullptr);

    // "surfaceCameraPresetIsometric", "surfaceCameraPresetExpiration", ...
    static QString buttonObjectName(ModelerCameraPreset preset);

    std::optional<ModelerCameraPreset> activePreset() const { return m_active; }
    // Highlights exactly the button of `preset`; none when absent.
    void setActivePreset(std::optional<ModelerCameraPreset> preset);

    SurfaceCameraPresetButton* buttonFor(ModelerCameraPreset preset) const;

signals:
    void presetClicked(ModelerCameraPreset preset);

private:
    QList<SurfaceCameraPresetButton*> m_buttons; // in case order
    std::optional<ModelerCameraPreset> m_active;
};
