#pragma once

#include "Design/ConsolePresetRow.h"

class ConsoleTextLabel;
struct ModelerPreset;

// One row of the preset list: the preset's title with its perspective's short label, and its
// blurb in at most two lines; it turns elevated while it is the loaded preset. Clicking it is the
// user's choice of the preset. Identified by the preset's title.
class ModelerPresetRow : public ConsolePresetRow
{
    Q_OBJECT

public:
    explicit ModelerPresetRow(const ModelerPreset& preset, QWidget* parent = nullptr);

    // The perspective label's text, e.g. "3D Structure".
    QString perspectiveLabel() const;

protected:
    void selectionChanged() override;

private:
    ConsoleTextLabel* m_perspective;
};
