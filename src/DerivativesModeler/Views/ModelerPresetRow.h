#pragma once

#include "Design/ConsolePlainButton.h"

class ConsoleTextLabel;
struct ModelerPreset;

// One row of the preset list: the preset's title with its perspective's short label, and its
// blurb in at most two lines, on a recessed plate that turns elevated while it is the loaded
// preset. Clicking it is the user's choice of the preset. Identified by the preset's title.
class ModelerPresetRow : public ConsolePlainButton
{
    Q_OBJECT

public:
    explicit ModelerPresetRow(const ModelerPreset& preset, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The perspective label's text, e.g. "3D Structure".
    QString perspectiveLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    ConsoleTextLabel* m_perspective;
};
