#pragma once

#include "ComparativeValuation/ComparativeArtifactExportDocument.h"
#include "ComparativeValuation/ComparativeChartTabs.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class ComparativeValuationViewModel;
class ConsoleBannerBar;
class ConsoleProminentButton;
class ConsoleSegmentedTabStrip;
class FilePanelPresenter;
class QAction;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

// The screen of the comparative valuation laboratory: a control bar (the three module tabs, a
// busy indicator and "Run Valuation"), one scrolling column (the valuation canvas, the controls
// or the inspector), and the laboratory's error and status banners floating over the column's
// bottom edge on every tab. Each time it comes on screen it asks for the capabilities catalogue
// when there is none, then shows the offline exhibit when nothing is on display. It owns only
// view state: the tabs and the last export document.
//
// Ctrl+Return (and Ctrl+Enter) is the run of the column in front of the user: on "Parameters &
// Presets" the form's own run, which keeps the user on the form to read the outcome and correct
// what it asks for; on the other tabs the toolbar's "Run Valuation", which turns to "Valuation &
// Charts" when it ends, as a click on that button does from every tab. A run the form refuses
// (from any of these, or the window's Ctrl+R) sends nothing and turns to the form instead, the
// keyboard in the entry beside the reason.
class ComparativeValuationWorkspaceView : public QWidget
{
    Q_OBJECT

public:
    ComparativeValuationWorkspaceView(ComparativeValuationViewModel& viewModel,
                                      std::shared_ptr<FilePanelPresenter> filePanels,
                                      QWidget* parent = nullptr);
    ~ComparativeValuationWorkspaceView() override;

    ComparativeModuleTab activeModuleTab() const { return m_activeModuleTab; }
    void setActiveModuleTab(ComparativeModuleTab tab);
    ComparativeChartTab activeChartTab() const { return m_activeChartTab; }
    // The last document handed to an exporter.
    const std::optional<ComparativeArtifactExportDocument>& exportDocument() const
    {
        return m_exportDocument;
    }

    QAction* runAction() const { return m_runAction; }
    // The column of the active tab.
    QWidget* activeColumn() const { return m_column; }

    // The inspector's export actions: the artifact's JSON, the service's Markdown report.
    void exportArtifactJSON();
    void exportMarkdownReport();

signals:
    void activeModuleTabChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> runStartUpTask();
    QCoro::Task<> runValuation();
    // Whether a number field of the form shows a figure typed and not yet entered.
    bool formHoldsTypedChange() const;
    void onRunShortcut();
    // The form refused a run: the form comes on screen with the refused entry in view and the
    // keyboard in it, beside the reason.
    void revealFormRefusal();
    void onModuleTabActivated(const QString& id);
    void showColumn();
    void showBanners();
    void showLoading();
    QWidget* createColumn();
    void present(const ComparativeArtifactExportDocument& document);

    ComparativeValuationViewModel& m_viewModel;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
    ComparativeModuleTab m_activeModuleTab = ComparativeModuleTab::valuation;
    ComparativeChartTab m_activeChartTab = ComparativeChartTab::sensitivity;
    std::optional<ComparativeArtifactExportDocument> m_exportDocument;
    bool m_startedUp = false;

    ConsoleSegmentedTabStrip* m_moduleTabs;
    QProgressBar* m_busyIndicator;
    ConsoleProminentButton* m_runButton;
    QAction* m_runAction;
    ConsoleBannerBar* m_errorBanner;
    ConsoleBannerBar* m_statusBanner;
    QScrollArea* m_scrollArea;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_column = nullptr;
};
