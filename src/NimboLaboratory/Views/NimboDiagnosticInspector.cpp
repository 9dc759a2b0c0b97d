/*
 * Lays out a scrolling page that tells where an analysis comes from and how its forecast was
 * calibrated: a badge on top and four panels in two equal columns. The constructor builds this
 * frame once and keeps the badge and the inner column of each panel. Three view model signals lead
 * to rebuild(), which empties those columns and fills them again, taking the wording from
 * NimboLabScreenTexts. The columns must therefore exist before the first rebuild(), which is the
 * constructor's last step.
 */
#include "NimboLaboratory/Views/NimboDiagnosticInspector.h"

#include "Design/ConsoleBadge.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboLaboratory/Views/NimboChartKit.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace {

// Hands back two things: the card as the result, and through `content` the layout inside it. The
// constructor passes its members for `content`, so each of them points into a card and is valid
// only as long as that card lives. The card has no parent until a layout places it.
ConsolePanelCard* panel(const QString& title, const QString& eyebrow, QVBoxLayout*& content,
                        const QString& objectName)
{
    auto* card = new ConsolePanelCard(title, eyebrow, QString(), ConsoleTheme::signalCyan());
    card->setObjectName(objectName);
    content = new QVBoxLayout(card->contentArea());
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    return card;
}

// A label and its value, the value flush right and wrapped when long; a value shown short (a
// digest's first figures) gives `whole` in its tool tip.
QWidget* inspectorRow(const QString& label, const QString& value, const QString& whole)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("nimboInspectorRow"));
    // The accessible name is the label alone, without the value.
    ConsolePlainText::setAccessibleName(*row, label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name =
        new ConsoleTextLabel(label, ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), row);
    // The label stays whole on one line, so a long value has to wrap in the width that is left.
    name->setMaximumLineCount(1);
    name->setAllowsTruncation(false);
    // A value is one item (a source, a method, a figure), however a service wrote it.
    auto* text = nimboLabel(QString(), ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), row);
    text->setTitleText(value);
    // `whole` is empty for a row that has no longer form. When it equals the shown value, a tool
    // tip would add nothing and is left out.
    if (!whole.isEmpty() && whole != value)
        ConsolePlainText::setToolTip(*text, whole);
    text->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// `wholes`: the whole of a value shown short, by its row's label.
void addRows(QVBoxLayout* column, const QList<NimboLabScreenTexts::Row>& rows,
             const QHash<QString, QString>& wholes = {})
{
    // A label that is not in the hash yields an empty string, which inspectorRow() takes as no
    // tool tip. The hash key must match the row's label exactly.
    for (const auto& [label, value] : rows)
        column->addWidget(inspectorRow(label, value, wholes.value(label)));
}

} // namespace

// The view model is kept by reference and must outlive the page. The badge starts without text or
// parent: rebuild() sets its text and tint, and the layout adopts it.
NimboDiagnosticInspector::NimboDiagnosticInspector(NimboLabViewModel& viewModel, QWidget* parent)
    : ConsoleScrollPage(parent), m_viewModel(viewModel),
      m_badge(new ConsoleBadge(QString(), ConsoleTheme::electricBlue()))
{
    setObjectName(QStringLiteral("nimboDiagnosticInspector"));
    setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which the two columns then share.
    setWidgetResizable(true);
    m_badge->setObjectName(QStringLiteral("nimboProvenanceBadge"));

    // The panels are added while this layout has no parent widget yet; they get theirs when it
    // joins the content's layout further down.
    auto* left = new QVBoxLayout;
    left->setSpacing(18);
    left->addWidget(panel(QStringLiteral("Subject & Timestamps"),
                          QStringLiteral("Series Provenance"), m_subject,
                          QStringLiteral("nimboSubjectPanel")));
    left->addWidget(panel(QStringLiteral("Sample Sizes & Calibration"),
                          QStringLiteral("Walk-Forward & Log-CQR"), m_sample,
                          QStringLiteral("nimboSamplePanel")));
    // Takes up the spare height, so the panels keep to the top when the other column is taller.
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(18);
    right->addWidget(panel(QStringLiteral("Reproducibility"),
                           QStringLiteral("Deterministic Artifact Digest"), m_reproducibility,
                           QStringLiteral("nimboReproducibilityPanel")));
    right->addWidget(panel(QStringLiteral("Uncertainty & Model Limitations"),
                           QStringLiteral("Methodological Disclosures"), m_limitations,
                           QStringLiteral("nimboLimitationsPanel")));
    right->addStretch(1);

    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(10);
    badgeRow->addWidget(m_badge);
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);
    auto* panels = new QHBoxLayout;
    panels->setSpacing(18);
    panels->addLayout(left, 1);
    panels->addLayout(right, 1);
    column->addLayout(panels);
    column->addStretch(1);
    setWidget(content);

    // Each of these signals can change what the page shows, and all of them lead to a full
    // rebuild.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged})
        connect(&m_viewModel, signal, this, &NimboDiagnosticInspector::rebuild);
    rebuild();
}

// Refills the page from the view model's current state. The horizon detail can be null; the row
// and note functions receive it as it is, and it is tested before the one place here that
// dereferences it.
void NimboDiagnosticInspector::rebuild()
{
    const NimboLabAnalysisResponse& analysis = m_viewModel.analysis();
    const HorizonForecastDetail* detail = m_viewModel.activeHorizonDetail();
    const NimboLabScreenTexts::Badge badge = NimboLabScreenTexts::provenanceBadge(analysis);
    m_badge->setText(badge.text);
    m_badge->setTint(nimboTintColor(badge.tint));

    // addRows() only appends, so each column is emptied first; otherwise every change of selection
    // would add a second set of rows.
    ConsoleLayouts::clear(m_subject);
    addRows(m_subject, NimboLabScreenTexts::subjectRows(analysis.subject));
    ConsoleLayouts::clear(m_sample);
    // The calibration rows are those of the forecast shown: say whose, when it stands in for an
    // estimator that did not converge, and whose record its factor was learned on when that is
    // not the forecasts it widens.
    const NimboForecastSource source = m_viewModel.forecastSource();
    // With no card behind the forecast there is nothing to look up, and the rows are made without
    // a borrowed calibration.
    const auto borrowed = source.card ? NimboLabSelections::borrowedCalibration(
                                            analysis, *source.card, m_viewModel.selectedHorizon())
                                      : std::nullopt;
    addRows(m_sample, NimboLabScreenTexts::sampleRows(analysis, detail, borrowed));
    // The note is added after the rows, and only when there is a detail and its calibration was
    // pooled.
    if (const auto pooled =
            detail ? NimboLabSelections::pooledCalibration(analysis, *detail) : std::nullopt)
        m_sample->addWidget(nimboLabel(NimboLabScreenTexts::pooledCalibrationText(*pooled),
                                       ConsoleFont::secondary(), ConsoleTheme::secondaryInk(),
                                       nullptr, QStringLiteral("nimboPooledCalibrationNote")));
    // The note on the forecast's source goes in front of the others: notes A and B with a source
    // note F are shown as F, A, B.
    QStringList notes = NimboLabScreenTexts::sampleNotes(analysis, detail);
    if (const auto forecast = source.note())
        notes.prepend(*forecast);
    // Reading the list as const keeps the loop from detaching it, which would copy its data if it
    // were shared.
    for (const QString& note : std::as_const(notes))
        m_sample->addWidget(nimboLabel(note, ConsoleFont::secondary(), ConsoleTheme::violetSoft(),
                                       nullptr, QStringLiteral("nimboSampleNote")));
    ConsoleLayouts::clear(m_reproducibility);
    // The tool tip with the whole digest depends on the row label being exactly "SHA-256"; under
    // another label the lookup finds nothing and the row has no tool tip.
    addRows(m_reproducibility, NimboLabScreenTexts::reproducibilityRows(analysis),
            {{QStringLiteral("SHA-256"), analysis.exportDigestSha256}});
    ConsoleLayouts::clear(m_limitations);
    // Each entry is a nested layout rather than a single widget, so the clear above has to deal
    // with layouts too. No limitations leave the panel empty.
    for (const QString& limitation : analysis.methodologyAndLimitations.limitations) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        // Aligned to the top so that the bullet stays beside the first line when the text wraps.
        line->addWidget(new ConsoleTextLabel(QStringLiteral("\u2022"), ConsoleFont::body(),
                                             ConsoleTheme::slateViolet()),
                        0, Qt::AlignTop);
        line->addWidget(nimboLabel(limitation, ConsoleFont::secondary(),
                                   ConsoleTheme::secondaryInk(), nullptr,
                                   QStringLiteral("nimboLimitation")),
                        1);
        m_limitations->addLayout(line);
    }
}
