#pragma once

#include "Architecture/ConsoleDestination.h"

#include <QWidget>

class ConsoleTextLabel;
class QPushButton;

// The header row of the stage: the active destination's title and subtitle, and the Save
// Snapshot (laboratories only) and Refresh buttons.
class StageHeader : public QWidget
{
    Q_OBJECT

public:
    explicit StageHeader(QWidget* parent = nullptr);

    void showDestination(ConsoleDestination destination);

    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }

    // The five destinations that can save a research snapshot.
    static bool canSaveSnapshot(ConsoleDestination destination);

signals:
    void saveRequested();
    void refreshRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleTextLabel* m_title;
    ConsoleTextLabel* m_subtitle;
    QPushButton* m_saveButton;
    QPushButton* m_refreshButton;
};
