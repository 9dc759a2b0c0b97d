#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class ConsoleBadge;
class ConsoleBannerBar;
class ConsoleSegmentedTabStrip;
class FilePanelPresenter;
class PositionEndpointButton;
class PositionWorkspaceViewModel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The position attribution laboratory's screen: the header bar (tab strip, Mendro badge,
// the figures' source with the endpoint sheet, busy indicator, export menu) and the scrolling
// stage of the selected tab, with at most one banner (the error before the status) and a notice
// while the figures belong to another request floating over the stage's bottom edge. It loads the
// presets when it comes into view with nothing to show, presents the three editor sheets and
// writes exported records where the user places them. Everything else lives in the view model.
class PositionAttributionWorkspaceView : public QWidget
{
    Q_OBJECT

public:
    enum class LabTab
    {
        attribution,
        scenarios,
        controls,
        records,
        diagnostics
    };
    static QList<LabTab> allTabs();
    static QString tabTitle(LabTab tab);
    static std::optional<LabTab> tabFromTitle(const QString& title);

    // The file panels are the console's own, shared by every laboratory (they remember the
    // folder last used); without them the screen neither imports nor exports.
    explicit PositionAttributionWorkspaceView(PositionWorkspaceViewModel& viewModel,
                                              std::shared_ptr<FilePanelPresenter> filePanels = {},
                                              QWidget* parent = nullptr);

    LabTab selectedTab() const { return m_selectedTab; }
    QWidget* stage() const { return m_stage; }

    // Starts the export of the current record in one format and lets the user place the file.
    // The save panel opens when the bytes come only while this screen is in front; otherwise the
    // laboratory keeps them and the header offers to save them (saveReadyExport).
    void exportWithSavePanel(const QString& format, const QString& extension);
    // Opens the save panel for the export file that has waited longest.
    void saveReadyExport();
    void openAddLegSheet();
    void openAddCheckpointSheet();
    void openEndpointSheet();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeaderBar();
    QToolButton* buildExportMenu(QWidget* parent);
    void selectTab(LabTab tab);
    void showStage();
    void showBanner();
    void showStaleReport();
    void showConnection();
    void showLoading();
    void showBadge();
    void showReadyExport();

    PositionWorkspaceViewModel& m_viewModel;
    std::shared_ptr<FilePanelPresenter> m_filePanels;
    LabTab m_selectedTab = LabTab::attribution;
    ConsoleSegmentedTabStrip* m_tabs = nullptr;
    ConsoleBadge* m_badge = nullptr;
    PositionEndpointButton* m_endpoint = nullptr;
    QProgressBar* m_busy = nullptr;
    QToolButton* m_saveReadyExport = nullptr;
    ConsoleBannerBar* m_banner = nullptr;
    ConsoleBannerBar* m_staleReport = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_stageColumn = nullptr;
    QWidget* m_stage = nullptr;
};
