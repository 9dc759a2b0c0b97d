#pragma once

#include "Design/SurfaceFill.h"

class ConsoleTextLabel;
class QAction;
class QPushButton;

// The header row of the stage: the active destination's title and subtitle, and the Save
// Snapshot (laboratories only) and Refresh buttons, which trigger the console's actions.
class StageHeader : public SurfaceFill
{
    Q_OBJECT

public:
    StageHeader(QAction& saveSnapshot, QAction& refresh, QWidget* parent = nullptr);

    // The save button only where a laboratory takes snapshots.
    void showDestination(const QString& title, const QString& subtitle, bool savesSnapshots);

private:
    ConsoleTextLabel* m_title;
    ConsoleTextLabel* m_subtitle;
    QPushButton* m_saveButton;
    QPushButton* m_refreshButton;
};
