#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class ConsoleBannerBar;
class ConsoleRule;
class ConsoleSegmentedTabStrip;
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

    static QString sectionTitle(Section section);
    static std::optional<Section> sectionFromTitle(const QString& title);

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

// Embeds the laboratory without the console's composition root: the screen in a host that owns
// a view model of its own, made the first time the host is shown.
namespace NimboConsoleIntegration {

inline const QString workspaceID = QStringLiteral("nimbo_forecast_laboratory");
inline const QString title = QStringLiteral("Nimbo Forecast Lab");
inline const QString systemImage = QStringLiteral("waveform.path.ecg.rectangle");

// A host over the live client with fixture fallback, the given base URL (none: the client
// resolves one) and token provider, and no identity headers.
QWidget* makeWorkspaceView(const std::optional<QString>& apiBaseURL,
                           std::function<std::optional<QString>()> authTokenProvider);

} // namespace NimboConsoleIntegration
