/*
 * Offers the estimators as a list of clickable rows, next to a column with overlay check boxes and
 * a note on the active estimator. A click does not change the list itself: it calls the view
 * model, whose signals lead to rebuild(), which makes rows, boxes and note again from the current
 * state. An ineligible row is disabled and reports a click through refused(), which the rail
 * answers with a message above the list. The row's measuring, painting and tool tip share the same
 * constants and textWidth(), so a change to the row's geometry must be made in all of them.
 */
#include "NimboLaboratory/Views/NimboEstimatorRail.h"

#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Design/SurfaceFill.h"
#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboLabViewModel.h"
#include "NimboLaboratory/Views/NimboChartKit.h"
#include "Platform/OutsideText.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr qreal rowPaddingX = 12;
constexpr qreal rowPaddingY = 8;
constexpr qreal symbolSide = 16;
constexpr qreal rowRadius = 7;
// Narrower than the 12 points of side padding, so the bar does not reach the symbol.
constexpr qreal accentBarWidth = 4;
constexpr int overlayMinimumWidth = 120;

// An overlay's check box: a name too long for the column ends in "…" and its tooltip tells it
// whole, so a long estimator name neither widens the column nor is cut mid-letter.
class OverlayCheckBox : public QCheckBox
{
public:
    // The box shows the title form of the name, while the name as given is kept for the tool tip.
    explicit OverlayCheckBox(const QString& name)
        : QCheckBox(OutsideText::title(name)), m_wholeName(name)
    {
    }

    // Caps the minimum at 120 points: a hint of 200 becomes 120, one of 80 stays 80. Without the
    // cap a long name would set the smallest width of the column. The preferred size is left
    // alone.
    QSize minimumSizeHint() const override
    {
        QSize hint = QCheckBox::minimumSizeHint();
        hint.setWidth(std::min(hint.width(), overlayMinimumWidth));
        return hint;
    }

protected:
    // The style draws the box as usual, with its state from initStyleOption(); only the text is
    // swapped for the shortened one. It is isolated after the cut, so that the measuring works on
    // the plain text.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = OutsideText::isolated(elidedText(option));
        painter.drawControl(QStyle::CE_CheckBox, option);
    }

    // Whether the name fits depends on the width, so the tool tip is decided at each resize. It is
    // also given when the title form already differs from the name on one line, even if that form
    // fits. An empty string takes an earlier tool tip away.
    void resizeEvent(QResizeEvent* event) override
    {
        QCheckBox::resizeEvent(event);
        QStyleOptionButton option;
        initStyleOption(&option);
        const bool cut =
            elidedText(option) != text() || text() != OutsideText::oneLine(m_wholeName);
        ConsolePlainText::setToolTip(*this, cut ? m_wholeName : QString());
    }

private:
    // Measures against the area the style leaves for the text, without the indicator. Painting and
    // the tool tip test both use it, so they agree on what is cut; a text that fits comes back
    // unchanged.
    QString elidedText(const QStyleOptionButton& option) const
    {
        const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        return fontMetrics().elidedText(text(), Qt::ElideRight, label.width());
    }

    QString m_wholeName;
};

} // namespace

// Takes its content once, for one analysis and horizon. The rail does not update a row afterwards
// but makes a new one in rebuild().
NimboEstimatorRow::NimboEstimatorRow(const NimboLabAnalysisResponse& analysis,
                                     const EstimatorLabCard& card, bool active, qint64 horizon,
                                     QWidget* parent)
    : ConsolePlainButton(parent), m_method(card.method),
      m_name(OutsideText::title(card.displayName)), m_wholeName(card.displayName), m_active(active),
      m_ineligible(!card.eligible)
{
    ConsoleFocusRing::setControlRadius(*this, rowRadius);
    setObjectName(QStringLiteral("estimator_") + card.method);
    ConsolePlainText::setAccessibleName(*this, card.displayName);
    // Without a readout the text stays empty, and the measuring and painting code then treats the
    // row as a single line.
    if (const auto readout = NimboLabScreenTexts::estimatorReadout(analysis, card, horizon))
        m_readout = OutsideText::plain(readout->text);
    setEnabled(card.eligible);
    setCursor(card.eligible ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The readout wraps, so the row's height depends on its width; this flag makes the layout ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool NimboEstimatorRow::event(QEvent* event)
{
    // A disabled widget drops its clicks; the click on an ineligible row is still told why.
    if (m_ineligible && event->type() == QEvent::MouseButtonRelease) {
        // The cast is valid because the event type was tested first. Only a left release inside
        // the row counts, so dragging off before letting go cancels, as with a normal button
        // click. The event still goes on to the base class.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && rect().contains(mouse->position().toPoint()))
            emit refused();
    }
    return ConsolePlainButton::event(event);
}

// What is left for text after the padding on both sides, the symbol and a gap of 10: a row of 300
// leaves 300 - 24 - 16 - 10 = 250. The result is not clamped and turns negative for rows narrower
// than 50.
qreal NimboEstimatorRow::textWidth(qreal rowWidth)
{
    return rowWidth - 2 * rowPaddingX - symbolSide - 10;
}

// Measuring and painting both take the font from here; with different fonts the reserved height
// would not match the drawn text.
QFont NimboEstimatorRow::readoutFont() const
{
    return m_ineligible ? ConsoleFont::secondary() : ConsoleFont::numericReadout();
}

qreal NimboEstimatorRow::readoutHeight(qreal width) const
{
    if (m_readout.isEmpty())
        return 0;
    // The box is made very tall so that only the width limits the wrapping. The width is held to
    // at least 1, since textWidth() can go below zero.
    return QFontMetricsF(readoutFont())
        .boundingRect(QRectF(0, 0, std::max<qreal>(width, 1), 1e6), Qt::TextWordWrap, m_readout)
        .height();
}

// The test uses the same width as the painting, so the tool tip appears when the drawn name is
// cut. A name that exactly fits is not counted as cut.
void NimboEstimatorRow::resizeEvent(QResizeEvent* event)
{
    ConsolePlainButton::resizeEvent(event);
    // A name too long for the row ends in "…"; the tooltip tells it whole.
    const bool elided =
        QFontMetricsF(ConsoleFont::sectionTitle()).horizontalAdvance(m_name) > textWidth(width()) ||
        m_name != OutsideText::oneLine(m_wholeName);
    ConsolePlainText::setToolTip(*this, elided ? m_wholeName : QString());
}

// Adds up the name line, a gap of 2, the wrapped readout and the vertical padding. With a name
// line of 20 and a readout of 16 that is 20 + 2 + 16 + 16 = 54, and without a readout 36. Rounded
// up so that no fraction of a line is lost.
int NimboEstimatorRow::heightForWidth(int width) const
{
    qreal height = QFontMetricsF(ConsoleFont::sectionTitle()).height();
    if (!m_readout.isEmpty())
        height += 2 + readoutHeight(textWidth(width));
    return int(std::ceil(height + 2 * rowPaddingY));
}

// Wide enough for the longer of the two texts on one line, the reverse of textWidth(): texts of
// 140 and 180 give 16 + 10 + 180 + 24 = 230, and textWidth(230) is 180 again.
QSize NimboEstimatorRow::sizeHint() const
{
    const qreal width =
        symbolSide + 10 +
        std::max(QFontMetricsF(ConsoleFont::sectionTitle()).horizontalAdvance(m_name),
                 QFontMetricsF(readoutFont()).horizontalAdvance(m_readout));
    const int rowWidth = int(std::ceil(width + 2 * rowPaddingX));
    return QSize(rowWidth, heightForWidth(rowWidth));
}

// A fixed width of 160 lets a row shrink below its name, which is then shortened. The height is
// the one needed at that width, where the text has 110 points.
QSize NimboEstimatorRow::minimumSizeHint() const
{
    return QSize(160, heightForWidth(160));
}

void NimboEstimatorRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_active) {
        // The active row stands apart in either palette: a wash and a border of the accent, and
        // an accent bar along its leading edge.
        ConsoleCardPainter::fillCard(painter, bounds, rowRadius,
                                     ConsoleTheme::surfaceElevated().resolved());
        // The accent is translucent, so it is laid over the elevated fill just painted.
        ConsoleCardPainter::fillCard(painter, bounds, rowRadius,
                                     ConsoleTheme::electricBlue().withOpacity(0.12).resolved());
        // The clip cuts the straight bar to the card's rounded corners. It is lifted before the
        // border is stroked, so the border is not clipped and lies over the bar.
        painter.save();
        painter.setClipPath(ConsoleCardPainter::cardShape(bounds, rowRadius));
        painter.fillRect(QRectF(bounds.left(), bounds.top(), accentBarWidth, bounds.height()),
                         ConsoleTheme::electricBlue().resolved());
        painter.restore();
        ConsoleCardPainter::strokeCardBorder(
            painter, bounds, rowRadius, ConsoleTheme::electricBlue().withOpacity(0.55).resolved());
    } else {
        ConsoleCardPainter::fillCard(painter, bounds, rowRadius,
                                     ConsoleTheme::surfaceRecessed().resolved());
        ConsoleCardPainter::strokeCardBorder(painter, bounds, rowRadius,
                                             ConsoleTheme::hairline().resolved());
    }
    const QRectF inner = bounds.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    ConsoleSymbol::paint(
        painter, QRectF(inner.left(), inner.center().y() - symbolSide / 2, symbolSide, symbolSide),
        m_active ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
        m_ineligible ? ConsoleTheme::tertiaryInk().resolved()
                     : ConsoleTheme::electricBlue().resolved());

    // Same symbol width and gap as in textWidth(); the two must change together or the text would
    // run past the right padding.
    const qreal textLeft = inner.left() + symbolSide + 10;
    const QFontMetricsF name(ConsoleFont::sectionTitle());
    const qreal available = textWidth(width());
    const qreal readout = readoutHeight(available);
    const qreal textHeight = name.height() + (m_readout.isEmpty() ? 0 : 2 + readout);
    // Name and readout are centred as one block. In a row 54 high with 38 of text, y is 27 - 19 =
    // 8, which is just the vertical padding.
    qreal y = inner.center().y() - textHeight / 2;
    painter.setFont(ConsoleFont::sectionTitle());
    painter.setPen(m_ineligible ? ConsoleTheme::secondaryInk().resolved()
                                : ConsoleTheme::primaryInk().resolved());
    painter.drawText(QRectF(textLeft, y, available, name.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     OutsideText::isolated(name.elidedText(m_name, Qt::ElideRight, available)));
    if (m_readout.isEmpty())
        return;
    // Steps over the name and the same gap of 2 that heightForWidth() reserves.
    y += name.height() + 2;
    painter.setFont(readoutFont());
    painter.setPen(m_ineligible ? ConsoleTheme::violetSoft().resolved()
                                : ConsoleTheme::secondaryInk().resolved());
    painter.drawText(QRectF(textLeft, y, available, readout),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_readout);
}

// The three layouts and two notes are created without a parent and adopted as they are placed
// below. The view model is kept by reference and must outlive the rail.
NimboEstimatorRail::NimboEstimatorRail(NimboLabViewModel& viewModel, QWidget* parent)
    : ConsoleScrollPage(parent), m_viewModel(viewModel),
      m_forecastNote(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::violetSoft(),
                                nullptr, QStringLiteral("nimboRailForecastNote"))),
      m_refusalNote(nimboLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::violetSoft(),
                               nullptr, QStringLiteral("nimboRailRefusalNote"))),
      m_rows(new QVBoxLayout), m_overlays(new QVBoxLayout), m_rightColumn(new QVBoxLayout)
{
    setObjectName(QStringLiteral("nimboEstimatorRail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);

    auto* primary = new ConsolePanelCard(QStringLiteral("Primary Conditional Variance Estimator"),
                                         QStringLiteral("Select Active Forecast Specification"),
                                         QString(), ConsoleTheme::signalCyan());
    primary->setObjectName(QStringLiteral("nimboPrimaryEstimatorPanel"));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    auto* primaryColumn = new QVBoxLayout(primary->contentArea());
    primaryColumn->setContentsMargins(0, 0, 0, 0);
    primaryColumn->setSpacing(10);
    // The notes sit in the outer column, not in m_rows, so they survive when rebuild() retires
    // everything in m_rows.
    primaryColumn->addWidget(m_forecastNote);
    primaryColumn->addWidget(m_refusalNote);
    primaryColumn->addLayout(m_rows);

    auto* overlays = new ConsolePanelCard(QStringLiteral("Trajectory Overlays"),
                                          QStringLiteral("Cross-Specification Curve Comparison"),
                                          QString(), ConsoleTheme::signalCyan());
    overlays->setObjectName(QStringLiteral("nimboTrajectoryOverlaysPanel"));
    m_overlays->setContentsMargins(0, 0, 0, 0);
    m_overlays->setSpacing(8);
    overlays->contentArea()->setLayout(m_overlays);

    auto* right = new QWidget;
    right->setMinimumWidth(320);
    right->setMaximumWidth(440);
    right->setLayout(m_rightColumn);
    m_rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightColumn->setSpacing(18);
    // The order matters: the overlays panel is item 0 and the stretch item 1, and rebuild()
    // inserts the estimator note at index 1, between them.
    m_rightColumn->addWidget(overlays);
    m_rightColumn->addStretch(1);

    auto* content = new SurfaceFill(ConsoleTheme::canvasBackground());
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(22, 22, 22, 22);
    columns->setSpacing(18);
    // The overlays column keeps to 320..440 points and leaves the rest to the estimator list.
    columns->addWidget(primary, 3, Qt::AlignTop);
    // The widths are shared 3 to 2 within the limits: of 1000 points this column gets 400, while
    // of 1500 its share of 600 is held to 440 and the list takes the rest.
    columns->addWidget(right, 2, Qt::AlignTop);
    setWidget(content);

    // A change of the comparison set is included because the check boxes take their state from it.
    for (auto signal :
         {&NimboLabViewModel::analysisChanged, &NimboLabViewModel::primaryEstimatorChanged,
          &NimboLabViewModel::selectedHorizonChanged,
          &NimboLabViewModel::comparisonEstimatorsChanged})
        connect(&m_viewModel, signal, this, &NimboEstimatorRail::rebuild);
    rebuild();
}

// Replaces rows, check boxes and the estimator note in one pass, from the view model's state. The
// focused row has to be looked up before the old rows are retired.
void NimboEstimatorRail::rebuild()
{
    const NimboLabAnalysisResponse& analysis = m_viewModel.analysis();
    // The card here is the one the shown forecast comes from, which may not be the row that was
    // picked, and it may be null. In that case no row is marked active and no note panel is made.
    const NimboForecastSource source = m_viewModel.forecastSource();
    const EstimatorLabCard* active = source.card;
    // A row picked whose fit gives no forecast is not put in front: the rail says why, and which
    // row stands in for it.
    const auto note = source.note();
    m_forecastNote->setText(note.value_or(QString()));
    m_forecastNote->setVisible(note.has_value());
    // A refusal belongs to the click before it, so each rebuild takes it away.
    m_refusalNote->setText(QString());
    m_refusalNote->hide();
    // The row the keyboard is on keeps the focus across the rebuild its own Space started.
    QString focusedMethod;
    // The method is remembered rather than the row, since the row itself is about to be replaced.
    // Items without a widget, or with another kind of widget, fail the cast and are skipped.
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<NimboEstimatorRow*>(m_rows->itemAt(i)->widget());
            row && row->hasFocus())
            focusedMethod = row->method();
    // Later, not now: the click that changed the selection may come from a row being replaced.
    ConsoleLayouts::retireAll(m_rows);
    for (const EstimatorLabCard& card : analysis.estimators) {
        auto* row = new NimboEstimatorRow(analysis, card, active && active->method == card.method,
                                          m_viewModel.selectedHorizon());
        // Copied for the handlers below: `card` refers into the analysis, which may be replaced
        // before the row is clicked.
        const QString method = card.method;
        const bool eligible = card.eligible;
        connect(row, &QAbstractButton::clicked, this, [this, method, eligible] {
            if (eligible)
                m_viewModel.setPrimaryEstimator(method);
        });
        // Connected only when there is a reason to give; the text is copied into the handler, so
        // it does not depend on the card later.
        if (const auto refusal = NimboLabScreenTexts::ineligibleRowNote(card))
            connect(row, &NimboEstimatorRow::refused, this, [this, text = *refusal] {
                m_refusalNote->setText(text);
                m_refusalNote->show();
            });
        // The row is also the context object of the queued focus call below, so that call is
        // dropped if the row is destroyed first.
        m_rows->addWidget(row);
        // Once the layout has shown it (a hidden widget takes no focus).
        if (card.method == focusedMethod)
            QMetaObject::invokeMethod(
                row, [row] { row->setFocus(Qt::TabFocusReason); }, Qt::QueuedConnection);
    }

    // A check box's own click can lead here through the view model, so the boxes are retired in
    // the same way as the rows.
    ConsoleLayouts::retireAll(m_overlays);
    // The candidate list sets the order, and a method without an eligible card gets no box:
    // candidates A, B and C with B ineligible give boxes for A and C.
    for (const QString& method : NimboLabScreenTexts::overlayCandidates) {
        const EstimatorLabCard* card = NimboLabSelections::eligibleCard(analysis, method);
        if (!card)
            continue;
        auto* box = new OverlayCheckBox(card->displayName);
        box->setObjectName(QStringLiteral("nimboOverlay_") + method);
        // Set before the box is laid out, because its resize handler measures the name with this
        // font.
        box->setFont(ConsoleFont::body());
        // The state comes from the view model. Setting it in code does not emit clicked(), the
        // signal connected below, so filling the boxes cannot toggle the selection back.
        box->setChecked(m_viewModel.comparisonEstimators().contains(method));
        connect(box, &QCheckBox::clicked, this,
                [this, method] { m_viewModel.toggleComparisonEstimator(method); });
        m_overlays->addWidget(box);
    }

    // The pointer is reset at once, so it does not refer to the retired panel when no new one
    // follows.
    if (m_notePanel) {
        ConsoleLayouts::retire(m_notePanel);
        m_notePanel = nullptr;
    }
    if (active) {
        auto* note = new ConsolePanelCard(active->displayName,
                                          QStringLiteral("Estimator Specification Note"), QString(),
                                          ConsoleTheme::signalCyan());
        note->setObjectName(QStringLiteral("nimboEstimatorNotePanel"));
        auto* column = new QVBoxLayout(note->contentArea());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(nimboLabel(active->summary, ConsoleFont::body(),
                                     ConsoleTheme::secondaryInk(), note,
                                     QStringLiteral("nimboEstimatorNote")));
        m_notePanel = note;
        // Index 1 puts the panel under the overlays and above the stretch that the constructor
        // added.
        m_rightColumn->insertWidget(1, note);
    }
}
