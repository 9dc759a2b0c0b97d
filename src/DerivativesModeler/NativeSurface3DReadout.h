#pragma once

#include <QString>
#include <QStringView>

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

// The pieces of the read-out, one function per rule.
namespace NativeSurface3DGeometry {

// The inspected column or row as drawn and read out: 0 … max(count - 1, 0).
int clampedIndex(int index, qsizetype count);
// The slider of an axis runs from 0 to max(count - 1, 1) in steps of 1.
int sliderMaximum(qsizetype count);

// Read-out panel texts.
QString spotTitle();
QString spotText(double x);
QString secondAxisTitle(QStringView yTitle);
QString secondAxisText(QStringView yTitle, double y);
QString pnlTitle(double unitMultiplier);
QString pnlText(double z, double unitMultiplier);
// Gains (and zero) show in emerald, losses in crimson.
bool pnlIsGain(double z, double unitMultiplier);

} // namespace NativeSurface3DGeometry
