#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class ConsoleBannerBar;
class ConsoleRule;
class ConsoleSegmentedTabStrip;
class HttpTransport;
class NimboLabServicing;
class NimboLabViewModel;
class QCheckBox;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

// The volatility forecast laboratory's screen: a toolbar (sections, horizon, calibrated fan,
// busy indicator, export menu), a hairline, at most one banner (an error before a status), and
// the chosen section: the analysis stage, the estimator rail or the diagnostic inspector. The
// section is the screen's own state; everything else lives in the view model.
class NimboForecastLaboratoryView : public QWidget
{
    Q_OBJECT

public:
    enum class Section
    {
        analysis,
        estimators,
        diagnostics
    };

    // `showsInspector` is accepted for the hosts' sake; the inspector is one of the sections.
    explicit NimboForecastLaboratoryView(NimboLabViewModel& viewModel, bool showsInspector = true,
                                         QWidget* parent = nullptr);

    // The main window's stage: the screen inside the container "nimboForecastWorkspace".
    static QWidget* makeWorkspace(NimboLabViewModel& viewModel);

    static QString sectionTitle(Section section);
    static std::optional<Section> sectionFromTitle(const QString& title);

    Section activeSection() const { return m_activeSection; }
    QWidget* sectionContent() const { return m_section; }

private:
    void buildToolbar(QVBoxLayout* column);
    void onSectionActivated(const QString& id);
    void showSection();
    void showBanner();
    void showControls();

    NimboLabViewModel& m_viewModel;
    Section m_activeSection = Section::analysis;
    ConsoleSegmentedTabStrip* m_sections = nullptr;
    ConsoleSegmentedTabStrip* m_horizon = nullptr;
    QCheckBox* m_calibration = nullptr;
    QProgressBar* m_busy = nullptr;
    QToolButton* m_export = nullptr;
    ConsoleBannerBar* m_banner;
    ConsoleRule* m_bannerRule;
    QVBoxLayout* m_column;
    QWidget* m_section = nullptr;
};

// A screen with a view model of its own, made the first time it is shown.
class NimboForecastLaboratoryHostView : public QWidget
{
    Q_OBJECT

public:
    explicit NimboForecastLaboratoryHostView(std::shared_ptr<NimboLabServicing> client,
                                             std::shared_ptr<HttpTransport> transport = {},
                                             QWidget* parent = nullptr);
    ~NimboForecastLaboratoryHostView() override;

    NimboLabViewModel* viewModel() const { return m_viewModel.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<HttpTransport> m_transport; // kept for the client's lifetime
    std::shared_ptr<NimboLabServicing> m_client;
    std::unique_ptr<NimboLabViewModel> m_viewModel;
};

// Embeds the laboratory without the console's composition root.
namespace NimboConsoleIntegration {

inline const QString workspaceID = QStringLiteral("nimbo_forecast_laboratory");
inline const QString title = QStringLiteral("Nimbo Forecast Lab");
inline const QString systemImage = QStringLiteral("waveform.path.ecg.rectangle");

// A host over the live client with fixture fallback, the given base URL (none: the client
// resolves one) and token provider, and no identity headers.
QWidget* makeWorkspaceView(const std::optional<QString>& apiBaseURL,
                           std::function<std::optional<QString>()> authTokenProvider);

} // namespace NimboConsoleIntegration
