#pragma once

#include <QProgressBar>

// The small indeterminate bar a control bar shows while a request runs. It keeps its room while
// it is hidden, so that the controls beside it hold still when a request starts or ends: a
// click aimed at the unit picker or the export menu lands where the user aimed. A bar adds it
// with addShrinkingTrailing(): in a bar too narrow for its room it gives the room up, down to
// nothing, rather than push the trailing controls onto a second row.
class ConsoleBusyIndicator : public QProgressBar
{
    Q_OBJECT

public:
    explicit ConsoleBusyIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
