#pragma once

#include <QString>

struct ModelerSurfaceGrid;

// What the surface view shows beneath its canvas for one inspected cell: the clamped indices
// the canvas and the sliders use, the two sliders' ranges and the three read-out columns.
// The caller's inspected column and row may lie outside the grid; they are clamped here and
// never written back.
struct NativeSurface3DReadout
{
    // The colour of the P&L figure: gains (and zero) in emerald, losses in crimson; a value
    // that cannot be shown (not finite) in the secondary ink.
    enum class Tone
    {
        gain,
        loss,
        undefined
    };

    int clampedCol = 0;
    int clampedRow = 0;
    int spotSliderMaximum = 1;
    int secondSliderMaximum = 1;

    QString spotTitle;
    QString spotText;
    QString secondAxisTitle;
    QString secondAxisText;
    QString pnlTitle;
    QString pnlText; // P&L per share times the unit multiplier, signed, two decimals
    Tone pnlTone = Tone::gain;

    static NativeSurface3DReadout of(const ModelerSurfaceGrid& grid, int inspectCol, int inspectRow,
                                     double unitMultiplier);

    friend bool operator==(const NativeSurface3DReadout&, const NativeSurface3DReadout&) = default;
};
