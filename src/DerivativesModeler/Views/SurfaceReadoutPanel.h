#pragma once

#include "Design/ConsoleBorderedPlate.h"

class ConsoleTextLabel;
class QSlider;
struct NativeSurface3DReadout;

// The read-out beneath the surface: the inspected spot and second-axis value, each with a
// slider over its axis, and the modeled P&L. It shows a read-out; the sliders report the
// user's moves only, never an update made through setReadout().
class SurfaceReadoutPanel : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit SurfaceReadoutPanel(QWidget* parent = nullptr);

    void setReadout(const NativeSurface3DReadout& readout);

signals:
    void spotSliderEdited(int column);
    void secondAxisSliderEdited(int row);

private:
    QWidget* makeSliceColumn(ConsoleTextLabel* title, ConsoleTextLabel* value, QSlider* slider);
    QWidget* makePnlColumn();

    ConsoleTextLabel* m_spotTitle;
    ConsoleTextLabel* m_spotValue;
    QSlider* m_spotSlider;
    ConsoleTextLabel* m_secondTitle;
    ConsoleTextLabel* m_secondValue;
    QSlider* m_secondSlider;
    ConsoleTextLabel* m_pnlTitle;
    ConsoleTextLabel* m_pnlValue;
};
