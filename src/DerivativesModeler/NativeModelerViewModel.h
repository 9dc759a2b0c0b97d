#pragma once

#include "Architecture/AuthHeaderProvider.h"
#include "Architecture/ConsoleArtifactReading.h"
#include "DerivativesModeler/ModelerAuthoritativeOutput.h"
#include "DerivativesModeler/ModelerComparisonReport.h"
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerLegTileTexts.h"
#include "DerivativesModeler/ModelerMetrics.h"
#include "DerivativesModeler/ModelerPayoffCurveSet.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerRequestsInFlight.h"
#include "DerivativesModeler/ModelerSurfaceGrid.h"
#include "DerivativesModeler/ModelerWorkspaceTab.h"
#include "Platform/OperationFailure.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NativeModelerServicing;
class SavedResearchStore;
struct ModelerPreset;
struct ResearchArtifactEnvelope;

// The whole state of the derivatives modeler: scenario A (`inputs`) and scenario B
// (`comparisonInputs`) of one strategy, the perspective, the screen's tab and inspected surface
// cell, the last service surface, the attribution of B against A, a busy flag and two banners.
// Local results come from the modeler math; the three service actions leave a local result in
// place when the service fails. Every published property has a getter, a setter that emits its
// `<name>Changed` signal only on a change, and that signal. Main thread only.
class NativeModelerViewModel : public QObject
{
    Q_OBJECT

public:
    // Opens on the first preset with the time perspective and already holds the local
    // attribution of its scenario B. The header provider is called on the main thread just
    // before each request.
    NativeModelerViewModel(std::shared_ptr<NativeModelerServicing> client,
                           AuthHeaderProvider authHeaderProvider, QObject* parent = nullptr);
    ~NativeModelerViewModel() override;

    ModelerWorkspaceTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(ModelerWorkspaceTab tab);
    const QString& promptInput() const { return m_promptInput; }
    void setPromptInput(const QString& prompt);
    const ModelerInputs& inputs() const { return m_inputs; }
    void setInputs(const ModelerInputs& inputs);
    const ModelerInputs& comparisonInputs() const { return m_comparisonInputs; }
    void setComparisonInputs(const ModelerInputs& inputs);
    ModelerPerspective perspective() const { return m_perspective; }
    void setPerspective(ModelerPerspective perspective);
    // Display scaling only: values stay per share in the model.
    bool perContract() const { return m_perContract; }
    void setPerContract(bool perContract);
    // What the screen multiplies displayed money and sensitivities by: 100 per contract, else 1.
    double unitMultiplier() const { return m_perContract ? 100.0 : 1.0; }
    int inspectCol() const { return m_inspectCol; }
    void setInspectCol(int col);
    int inspectRow() const { return m_inspectRow; }
    void setInspectRow(int row);
    const std::optional<QString>& selectedPresetTitle() const { return m_selectedPresetTitle; }
    void setSelectedPresetTitle(const std::optional<QString>& title);
    const std::optional<ModelerAuthoritativeOutput>& authoritativeOutput() const
    {
        return m_authoritativeOutput;
    }
    void setAuthoritativeOutput(const std::optional<ModelerAuthoritativeOutput>& output);
    const std::optional<ModelerComparisonReport>& comparisonReport() const
    {
        return m_comparisonReport;
    }
    void setComparisonReport(const std::optional<ModelerComparisonReport>& report);
    // Set while a request whose reply would be applied is on its way (derived, so not settable).
    // A request overtaken by a newer one of its kind, or whose prompt or scenario was changed
    // or replaced since it was asked, holds nothing busy, even while the service still works on
    // it (ModelerRequestsInFlight).
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& statusBanner() const { return m_statusBanner; }
    void setStatusBanner(const std::optional<QString>& text);
    const std::optional<QString>& errorBanner() const { return m_errorBanner; }
    // What lies behind the error for "Show Details" (a failed reply's body that cannot stand in
    // the banner); empty without an error or without details. It goes with the error text.
    const QString& errorDetails() const { return m_errorDetails; }
    void setErrorBanner(const std::optional<QString>& text, const QString& details = QString());
    // What the console says while scenario A's underlying stands in for a spot nobody gave (the
    // assistant's hand-off of a structure without a price); none once a spot was given. It lives
    // here, not in a screen, so it is said again whenever the modeler is shown and a snapshot
    // marks the spot. While it is set the scenario stage asks for the spot by putting the
    // keyboard in the spot field. A typed spot (even the same price), any other underlying and a
    // new scenario end it.
    const std::optional<QString>& standInSpotNotice() const { return m_standInSpotNotice; }
    void setStandInSpotNotice(const std::optional<QString>& notice);
    bool spotAwaitsEntry() const { return m_standInSpotNotice.has_value(); }

    // Counts the scenarios the modeler was given whole (a preset, a restore, a hand-off, an
    // interpreted prompt), as the number fields tell a refusal typed against an earlier one.
    quint64 scenarioNumber() const { return m_scenarioNumber; }

    // The prompt scenario A was made from (a preset's question, the prompt the service read, a
    // hand-off's), while A is still the scenario it made; empty after a restore and once A was
    // changed by hand (a field, the strategy), as no prompt made that scenario. A prompt typed
    // since and not yet parsed made nothing of A either.
    QString promptOfScenarioA() const;

    // Which scenario a field of the screen edits.
    enum class Scenario
    {
        a,
        b
    };
    // Whether the field `field` of a scenario holds text the user typed and has not entered yet,
    // reading as another value than the field's own. While one does, the screen shows the user
    // another scenario than the one held: a reply asked about the scenario held is not applied
    // over it (nobody waits for it), as after an entered edit.
    void setTypedTextPending(Scenario scenario, const QString& field, bool pending);

    // What the screens show of scenario A, computed once for every change of what it depends on
    // (the views only read them): the metrics with the net Greeks, the payoff curves at three
    // horizons, and the surface. The surface is the service's while it still describes
    // scenario A and the perspective's axis, otherwise the local 28 x 20 grid.
    const ModelerMetrics& metrics() const { return m_metrics; }
    // One tile per priced leg of scenario A, in leg order, with the leg's identifier.
    struct LegTile
    {
        QString id;
        ModelerLegTileTexts texts;
        friend bool operator==(const LegTile&, const LegTile&) = default;
    };
    const QList<LegTile>& legTiles() const { return m_legTiles; }
    const ModelerPayoffCurveSet& payoffCurves() const { return m_payoffCurves; }
    const ModelerSurfaceGrid& activeSurfaceGrid() const { return m_surfaceGrid; }
    // Whether the screen draws the service's surface: its grid is the active one and the
    // perspective draws a surface (the payoff chart is always local figures). What is drawn
    // from local figures is labelled local, whatever the service rendered last.
    bool showsServerSurface() const
    {
        return m_surfaceGridIsServers && m_perspective != ModelerPerspective::payoff;
    }

    // Scenario B from A: spot up 4 % to the cent, a third of the days gone, 3 volatility points
    // less (at least 5); then the local attribution.
    void syncComparisonDefaultFromA();
    // The inspected cell goes to the column nearest A's spot, first row.
    void resetSliceToSpot();
    void recomputeLocalComparison();
    // The preset's scenario, as a new one (see scenarioNumber): service replies still on their
    // way, refusals and the error banner were about the scenario it replaced.
    void applyPreset(const ModelerPreset& preset);
    // A structure handed over by the assistant becomes scenario A, as a new scenario the way a
    // preset is: in the time view, with the prompt it came with (or none), nothing of the old
    // scenario left to be sent or saved with it. `standInSpotNotice` says that its underlying
    // stands in for a spot nobody gave.
    void adoptHandedStructure(const ModelerInputs& inputs,
                              const std::optional<QString>& standInSpotNotice = std::nullopt,
                              const QString& prompt = QString());
    // The user's choice of another strategy, with its default strikes at A's spot; the other
    // fields stay.
    void setStrategyKind(ModelerStrategy kind);

    // Typed entries of the scenario stage, clamped (spot and strikes at least 0.5, the rest to
    // ModelerValueRanges::typed), then the local attribution. A
    // strike beyond the end of the list first fills the list up with the spot; an index outside
    // the strategy's strike fields is ignored. A price beyond what the modeler can use (and a
    // snapshot could restore, ModelerValueRanges) is refused: nothing changes and the result
    // says why; an accepted entry gives no text.
    using Refusal = std::optional<QString>;
    Refusal editUnderlying(double entry);
    Refusal editStrike(int index, double entry);
    Refusal editDteDays(int entry);
    Refusal editIvPct(double entry);
    Refusal editRatePct(double entry);
    Refusal editDividendPct(double entry);
    // Typed entries of scenario B: spot at least 0.5 (refused beyond the price range), the rest
    // clamped to ModelerValueRanges::typed (days from 0); then the local attribution.
    Refusal editComparisonUnderlying(double entry);
    Refusal editComparisonDteDays(int entry);
    Refusal editComparisonIvPct(double entry);
    Refusal editComparisonRatePct(double entry);

    // The three service actions. A reply (or failure) is checked against what the console sent
    // for it, not against the service's echo, and dropped when it arrives after a newer request
    // of its kind was started, or after what it was asked about changed: a new scenario given
    // whole (a preset, a restore, a hand-off, a prompt read to other figures than A's), the
    // prompt (for a render or an interpretation), scenario A, or scenario B (for a comparison, and
    // an interpretation, which derives B anew), entered or typed into a field. What the user did
    // meanwhile stays on screen, and the status line says which reply was not applied and why (a
    // reply overtaken by a newer request goes unsaid: the newer one answers). A perspective
    // chosen while a render or an interpretation was on its way stays chosen, and the render's
    // surface is kept without switching the view.
    //
    // A render sends the prompt as typed with scenario A, except the words left in the field
    // from a scenario A the user has since changed by hand (none is sent then, and the client
    // names the strategy). Its surface stands for the scenario A that was sent when the
    // service's echo is that scenario in its own digits, which never replace what the user set;
    // a scenario of the service's own (read from the prompt) becomes scenario A, and the status
    // line names each figure it differs in. Given another structure, scenario B takes it at its
    // own market, so that A against B stays one position moved.
    QCoro::Task<> renderAuthoritativeSurface();
    QCoro::Task<> interpretPromptWithServer();
    QCoro::Task<> compareWithServer();

    // Saves scenario A, its metrics, the perspective and the prompt scenario A was made from
    // (promptOfScenarioA) as a vault snapshot.
    // The notice confirms only a snapshot whose library file was written; a failed write is told
    // in the error banner, a state that cannot be encoded through the notice.
    void saveToConsoleLibrary(SavedResearchStore& store, const NoticeCallback& notice);
    // Scenario A from a snapshot's parameters; false, with nothing changed, when they are not a
    // readable modeler scenario. Service replies still on their way are dropped.
    bool restoreFromConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    // The restore in two steps: the scenario read (touching nothing of the view model, so on a
    // worker thread: an imported snapshot's parameters may be large), then shown. Unreadable,
    // with the reason: they do not read as a modeler scenario.
    static ConsoleArtifactReading<ModelerInputs>
    readConsoleArtifact(const ResearchArtifactEnvelope& envelope);
    bool showConsoleArtifact(ConsoleArtifactReading<ModelerInputs> restored);

signals:
    void selectedTabChanged();
    void promptInputChanged();
    void inputsChanged();
    void comparisonInputsChanged();
    void perspectiveChanged();
    void perContractChanged();
    void inspectColChanged();
    void inspectRowChanged();
    void selectedPresetTitleChanged();
    void authoritativeOutputChanged();
    void comparisonReportChanged();
    void isLoadingChanged();
    void statusBannerChanged();
    void errorBannerChanged();
    // The stand-in spot notice changed (and with it, perhaps, whether a spot is awaited).
    void spotAwaitsEntryChanged();
    void scenarioNumberChanged();
    void metricsChanged();
    void legTilesChanged();
    void payoffCurvesChanged();
    void surfaceGridChanged();
    // What a restore brought is no longer what is shown: a service answer or a preset replaced
    // scenario A or its surface, or the user changed scenario A (a restore does not emit it).
    void displayReplaced();

private:
    // What one service request brought: its value, or why there is none.
    template <typename T> struct ServiceReply
    {
        std::optional<T> value;
        QString failure;
        QString failureDetails;
    };

    AuthHeaders currentAuthHeaders() const;
    // Scenario A's metrics and payoff curves again, then its surface.
    void computeScenarioFigures();
    void computeSurfaceGrid();
    void showRenderNotice(const QString& text);
    void endRenderNoticeOnceEdited();
    // A status line that says where the figures on screen came from goes with those figures.
    void endNotice(std::optional<QString>& notice);
    using Request = ModelerRequestsInFlight::Kind;
    // What a reply is measured against: what is on screen now.
    ModelerRequestsInFlight::Shown shown() const;
    // The busy flag follows whether a reply that would be applied is still on its way.
    void showWhetherAwaited();
    // Runs the request that `start` begins with the busy flag raised and the error banner
    // cleared. Absent when the view model is gone or the reply is not to be applied (a newer
    // request of its kind, or a change of what it was asked about, came since): then nobody
    // applies it, and the status line says why.
    template <typename T, typename Start>
    QCoro::Task<std::optional<ServiceReply<T>>> runRequest(Request kind, Start start);
    // How scenario A is given whole: by the user (a preset, a restore, a hand-off), or read
    // from a prompt by the service.
    enum class Given
    {
        byTheUser,
        readFromPrompt
    };
    // Scenario A is about to be replaced whole by `scenario`, made from `prompt` (empty: from
    // none): what was asked, said or refused about the old one ends with it (replies on their
    // way, the error banner, a stand-in spot), and the scenario number moves on, unless a prompt
    // was read to A's own figures.
    void beginNewScenario(const QString& prompt, const ModelerInputs& scenario,
                          Given given = Given::byTheUser);
    // After a new scenario A: the service's surface no longer applies, scenario B is derived
    // again and the inspected slice goes back to the spot.
    void adoptNewScenarioA();
    // The prompt a render sends with scenario A: the field's words, unless they are those of a
    // scenario A since changed by hand.
    QString promptToRender() const;
    // A render that lands after the user chose another perspective; `otherScenario` says how
    // what it rendered differs from what was sent.
    void keepSurfaceInTheUsersView(const ModelerAuthoritativeOutput& output, const QString& prompt,
                                   const std::optional<QString>& otherScenario);
    // A render's scenario A, when the service rendered another than the one sent, reading it
    // from `prompt`; scenario B takes a new structure (keeping its market), and the attribution
    // follows. Returns the sentence that says B followed, empty when it did not.
    QString adoptRenderedInputs(const ModelerInputs& rendered, const QString& prompt);
    // A typed edit: the one changed scenario, then the attribution of B against A. For scenario
    // A, `before` is A as the user found it (a strike field may have filled the list first).
    void editScenarioA(const std::function<void(ModelerInputs&)>& change);
    void editScenarioA(const ModelerInputs& before,
                       const std::function<void(ModelerInputs&)>& change);
    void editScenarioB(const std::function<void(ModelerInputs&)>& change);

    std::shared_ptr<NativeModelerServicing> m_client;
    AuthHeaderProvider m_authHeaderProvider;

    ModelerWorkspaceTab m_selectedTab = ModelerWorkspaceTab::scenario;
    QString m_promptInput;
    ModelerInputs m_inputs;
    ModelerInputs m_comparisonInputs;
    ModelerPerspective m_perspective = ModelerPerspective::time;
    bool m_perContract = false;
    int m_inspectCol = 14;
    int m_inspectRow = 0;
    std::optional<QString> m_selectedPresetTitle;
    std::optional<ModelerAuthoritativeOutput> m_authoritativeOutput;
    std::optional<ModelerComparisonReport> m_comparisonReport;
    std::optional<QString> m_statusBanner;
    // The status line that tells of the last server render, while it is on show: it ends when
    // the user edits scenario A away from the rendered inputs.
    std::optional<QString> m_renderNotice;
    // The status line that tells of the last server comparison: it ends when a local
    // attribution takes its place.
    std::optional<QString> m_compareNotice;
    std::optional<QString> m_errorBanner;
    QString m_errorDetails;
    // A snapshot save's failure in the error banner goes with its next success.
    OperationFailure m_saveFailure;
    std::optional<QString> m_standInSpotNotice;
    quint64 m_scenarioNumber = 0;
    // The prompt of the scenario last given whole, and that scenario: the prompt belongs to
    // scenario A while A is that scenario (promptOfScenarioA).
    QString m_scenarioPrompt;
    ModelerInputs m_promptedScenario;
    // The fields of each scenario that hold typed text not yet entered (setTypedTextPending).
    QSet<QString> m_typedIntoA;
    QSet<QString> m_typedIntoB;
    ModelerMetrics m_metrics;
    QList<LegTile> m_legTiles;
    ModelerPayoffCurveSet m_payoffCurves;
    ModelerSurfaceGrid m_surfaceGrid;
    bool m_surfaceGridIsServers = false;

    bool m_isLoading = false;
    ModelerRequestsInFlight m_requests;
};
