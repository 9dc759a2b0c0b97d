#pragma once

#include "Intelligence/IntelligenceScreenActions.h"
#include "Intelligence/IntelligenceWorkspaceTab.h"

#include <QWidget>

class ConsoleBannerArea;
class ConsoleBannerBar;
class ConsoleSegmentedTabStrip;
class ConsoleTextLabel;
class IntelligenceTranscriptStage;
class NativeIntelligenceViewModel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The assistant's screen: the control bar with the three sub-tabs, the turn count and New
// Session, the stage of the selected tab, and at most one banner (an error before a notice)
// floating over the stage's bottom edge, above the composer.
// It owns no conversation state: everything comes from the view model, and opening the modeler
// goes through the closure the window gives it. Arriving at it, choosing it again (Ctrl+1 from
// another of its tabs) and every fresh conversation put the keyboard in the composer.
class IntelligenceWorkspaceView : public QWidget
{
    Q_OBJECT

public:
    IntelligenceWorkspaceView(NativeIntelligenceViewModel& viewModel,
                              IntelligenceOpenModeler onOpenModeler, QWidget* parent = nullptr);

    IntelligenceTranscriptStage* transcript() const { return m_transcript; }
    // The stage of the selected tab.
    QWidget* currentStage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The keyboard goes to the composer when the conversation tab is shown.
    void focusComposer();
    QWidget* buildToolbar();
    // The stage of a tab, built on its first showing.
    QWidget* stage(IntelligenceWorkspaceTab tab);
    // Puts a stage in a scroll area on the stack.
    QWidget* addStage(QWidget* stage, const QString& objectName);
    void onTabActivated(const QString& id);
    void showSelectedTab();
    void showBanner();
    void showTurnsAndBusy();

    NativeIntelligenceViewModel& m_viewModel;
    ConsoleSegmentedTabStrip* m_tabs = nullptr;
    QProgressBar* m_busy = nullptr;
    ConsoleTextLabel* m_turnCount = nullptr;
    QPushButton* m_newSession = nullptr;
    ConsoleBannerBar* m_banner = nullptr;
    ConsoleBannerArea* m_bannerArea = nullptr;
    QStackedWidget* m_stages;
    IntelligenceTranscriptStage* m_transcript = nullptr;
    bool m_arrived = false;
    QWidget* m_evidence = nullptr;
    QWidget* m_starters = nullptr;
};
