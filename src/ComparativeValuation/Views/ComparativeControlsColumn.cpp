/*
 * Builds the input form of a comparative valuation and keeps it in step with its view model. What
 * the user enters goes to the view model's setters, and the view model's change signals come back
 * to the show methods, which write the stored values into the controls. Both panels have to be
 * built before the connections and the first round of show methods, because these use the member
 * widgets without checking them. Cash dividend rows are matched to the drafts by id, so a row
 * outlives changes to its neighbours. A refusal of the form is traced to one entry and one message
 * line, and it gives way to a message the field itself has put there.
 */
#include "ComparativeValuation/Views/ComparativeControlsColumn.h"

#include "ComparativeValuation/ComparativeFormRefusal.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeNumberField.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFieldRefusals.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsolePresetRow.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int columnPadding = 22;
constexpr int columnSpacing = 18;
// The left column stays between these two widths and has no stretch in the row, so width beyond
// them goes to the contract and dividend panels.
constexpr int leftMinimumWidth = 310;
constexpr int leftMaximumWidth = 420;
constexpr int numericFieldWidth = 110;
constexpr int presetRowInset = 11;
constexpr int presetTitleLines = 0; // the title wraps
constexpr int symbolFieldWidth = 140;
constexpr int dayFieldWidth = 64;
constexpr int amountFieldWidth = 76;
constexpr QSize runIndicatorSize(28, 6);
constexpr int actionSpacing = 10;
constexpr int messageSpacing = 2;
// Used to fill in the longest wording of the ex-day refusal when room is kept for it; no entered
// horizon is checked against it here.
constexpr int longestHorizonDays = 730;

// These two values serve both as picker ids and in the comparisons that decide which rows are
// visible, so each spelling is kept in one place.
const QString hypothetical = QStringLiteral("hypothetical");
const QString continuousYield = QStringLiteral("continuous_yield");

// A picker that leaves the wheel to the scrolling page.
class TargetPicker : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    // A combo box normally changes its choice on a wheel turn. Ignoring the event passes it to the
    // parent, so scrolling with the pointer over the picker cannot switch the endpoint.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// Returns the card and hands its layout back through content, which must not be null. Callers add
// widgets to that layout but create them with the card's content area as parent, since the layout
// is installed there.
ConsolePanelCard* panel(const QString& title, const QString& eyebrow, const QString& name,
                        int spacing, QWidget* parent, QVBoxLayout** content)
{
    auto* card =
        new ConsolePanelCard(title, eyebrow, QString(), ConsoleTheme::signalCyan(), parent);
    card->setObjectName(name);
    *content = new QVBoxLayout(card->contentArea());
    (*content)->setContentsMargins(0, 0, 0, 0);
    (*content)->setSpacing(spacing);
    return card;
}

// Choices come as shown text first and stored value second, while a tab takes the stored value
// first: "Call" with "call" becomes the tab {"call", "Call", ""}. The stored value is what the
// show methods later pass to setSelection, so it must match the view model's spelling.
ConsoleSegmentedTabStrip* segmented(const QList<std::pair<QString, QString>>& choices,
                                    const QString& name, const QString& label, QWidget* parent)
{
    QList<ConsoleSegmentedTab> tabs;
    for (const auto& [shown, stored] : choices)
        tabs.append({stored, shown, QString()});
    auto* strip = new ConsoleSegmentedTabStrip(tabs, QString(), parent);
    strip->setObjectName(name);
    ConsolePlainText::setAccessibleName(*strip, label);
    return strip;
}

QCheckBox* toggle(const QString& title, const QString& name, QWidget* parent)
{
    // "&" is the text itself, not a keyboard mnemonic.
    auto* box = new QCheckBox(QString(title).replace(u'&', QStringLiteral("&&")), parent);
    // The accessible name takes the title with its single ampersand. "Convergence & 2D Surface" is
    // doubled to "&&" only in the text given to the box, which draws it as one.
    ConsolePlainText::setAccessibleName(*box, title);
    box->setObjectName(name);
    box->setFont(ConsoleFont::control());
    return box;
}

// The title goes to the button unescaped, so an ampersand in it would be taken as a mnemonic
// marker, unlike in toggle.
QPushButton* borderedButton(const QString& title, const QString& symbol, const QString& name,
                            QWidget* parent)
{
    auto* button = new QPushButton(ConsoleSymbol::tintedIcon(symbol, ConsoleTheme::primaryInk()),
                                   title, parent);
    button->setObjectName(name);
    button->setFont(ConsoleFont::control());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A one-line caption of a cash row, never squeezed below its text.
ConsoleTextLabel* caption(const QString& text, QWidget* parent)
{
    auto* label =
        new ConsoleTextLabel(text, ConsoleFont::secondary(), ConsoleTheme::primaryInk(), parent);
    label->setMaximumLineCount(1);
    label->setAllowsTruncation(false);
    return label;
}

// The run control (the busy indicator and the run button) and the exhibit button on one row,
// the run button taking all the width the exhibit button leaves. On a row too narrow for both
// the exhibit button goes beneath, against the trailing edge, and the run button spans the row.
class ActionRow : public QWidget
{
public:
    // The row becomes the parent of both widgets and so owns them. It has no layout: place() sets
    // their geometry by hand, and the size hints below have to describe the same arrangement.
    ActionRow(QWidget* run, QWidget* exhibit, int spacing, QWidget* parent)
        : QWidget(parent), m_run(run), m_exhibit(exhibit), m_spacing(spacing)
    {
        run->setParent(this);
        exhibit->setParent(this);
        // Its height follows its width (one row or two); a fixed policy would cap it at one.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Asks for the one-row arrangement: with a run control 200 wide, a spacing of 10 and an
    // exhibit button 180 wide the hint is 390, and the height is that of the taller of the two.
    QSize sizeHint() const override
    {
        return {m_run->sizeHint().width() + m_spacing + exhibitWidth(), rowHeight()};
    }
    // As narrow as the wider of the two on rows of their own: the row never widens the form.
    QSize minimumSizeHint() const override
    {
        return {std::max(m_run->minimumSizeHint().width(), exhibitWidth()), rowHeight()};
    }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same fitsOneRow test as place(), so the height granted suits the arrangement drawn.
    // With heights of 32 and 28 and a spacing of 10, one row needs 32 and two rows need 70.
    int heightForWidth(int width) const override
    {
        return fitsOneRow(width)
                   ? rowHeight()
                   : m_run->sizeHint().height() + m_spacing + m_exhibit->sizeHint().height();
    }

protected:
    bool event(QEvent* event) override
    {
        // The busy indicator came or went: the run control asks for another width.
        if (event->type() == QEvent::LayoutRequest) {
            // The parent layout is told that the hints have changed, and the children are placed
            // at once as well: if the row keeps its size, no resize event follows that would do
            // it.
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int exhibitWidth() const { return m_exhibit->sizeHint().width(); }
    int rowHeight() const
    {
        return std::max(m_run->sizeHint().height(), m_exhibit->sizeHint().height());
    }
    // Tests the run control's minimum width, not its preferred one, so the run button is squeezed
    // before the row breaks. With a minimum of 150, a spacing of 10 and an exhibit button of 180,
    // a width of 340 still fits and 339 does not.
    bool fitsOneRow(int width) const
    {
        return m_run->minimumSizeHint().width() + m_spacing + exhibitWidth() <= width;
    }
    void place()
    {
        const int exhibitHeight = m_exhibit->sizeHint().height();
        if (fitsOneRow(width())) {
            const int height = rowHeight();
            // The run control gets what the exhibit button and the gap leave: in a row 400 wide
            // with an exhibit button of 180 and a spacing of 10 it is 210 wide, and the exhibit
            // button starts at 220.
            m_run->setGeometry(0, 0, width() - m_spacing - exhibitWidth(), height);
            // The exhibit button keeps its own height and is centred on the row, so a button 28
            // high in a row of 32 starts 2 from the top.
            m_exhibit->setGeometry(width() - exhibitWidth(), (height - exhibitHeight) / 2,
                                   exhibitWidth(), exhibitHeight);
            return;
        }
        const int runHeight = m_run->sizeHint().height();
        m_run->setGeometry(0, 0, width(), runHeight);
        // The left edge stays at or right of zero as long as the row is no narrower than its
        // minimum size hint, which includes the exhibit button's full width.
        m_exhibit->setGeometry(width() - exhibitWidth(), runHeight + m_spacing, exhibitWidth(),
                               exhibitHeight);
    }

    QWidget* m_run;
    QWidget* m_exhibit;
    int m_spacing;
};

// The window remembers a field's refusal by the field's name (for a column built anew): a row
// that moved up keeps its refusal under its new name, and the name's old refusal, of a row that
// went, is forgotten. A row new to the editor finds what the window remembers when first shown.
void nameCashField(ComparativeNumberField& field, const QString& name)
{
    const QString previous = field.objectName();
    field.setObjectName(name);
    // The new name is already set at this point, so the field is remembered under it. An empty
    // previous name marks a field that was just built, and an unchanged name needs no work. When
    // row 0 goes, the field comparativeCashDay_1 becomes comparativeCashDay_0 and is remembered as
    // that.
    if (!previous.isEmpty() && previous != name)
        ConsoleFieldRefusals::remember(field);
}

// Leaves the field alone when it already shows the text. Typing comes back here through the view
// model's change signal, and setting the same text again would throw the cursor to the end of the
// line in the middle of an edit.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    // Keeps textChanged quiet during the update. The connections in this column listen to
    // textEdited, which setText does not emit, so the value is not sent back to the view model.
    const QSignalBlocker blocker(field);
    field->setText(text);
}

} // namespace

// Works in three stages that must keep their order: build the panels, which fills the member
// pointers, connect the view model's signals, then run each show method once.
ComparativeControlsColumn::ComparativeControlsColumn(ComparativeValuationViewModel& viewModel,
                                                     QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("comparativeControlsColumn"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(columnPadding, columnPadding, columnPadding, columnPadding);
    row->setSpacing(columnSpacing);

    auto* left = new QWidget(this);
    left->setMinimumWidth(leftMinimumWidth);
    left->setMaximumWidth(leftMaximumWidth);
    left->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(columnSpacing);
    leftColumn->addWidget(buildBackendPanel(left));
    // An empty holder reserves the presets' place under the backend panel. rebuildPresets fills it
    // now or whenever the capabilities arrive, without having to find a position in the left
    // column again.
    m_presetsSlot = new QWidget(left);
    m_presetsLayout = new QVBoxLayout(m_presetsSlot);
    m_presetsLayout->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(m_presetsSlot);
    leftColumn->addStretch(1);

    auto* right = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(columnSpacing);
    rightColumn->addWidget(buildContractPanel(right));
    rightColumn->addWidget(buildDividendPanel(right));
    rightColumn->addStretch(1);

    // Aligned to the top, the left column keeps its own height when the right one is taller, and
    // the right column alone stretches with the window.
    row->addWidget(left, 0, Qt::AlignTop);
    row->addWidget(right, 1);

    using VM = ComparativeValuationViewModel;
    connect(&m_viewModel, &VM::capabilitiesChanged, this,
            &ComparativeControlsColumn::rebuildPresets);
    connect(&m_viewModel, &VM::selectedPresetIdChanged, this,
            &ComparativeControlsColumn::showSelectedPreset);
    connect(&m_viewModel, &VM::serverTargetChanged, this,
            &ComparativeControlsColumn::showServerTarget);
    connect(&m_viewModel, &VM::customBaseURLStringChanged, this,
            &ComparativeControlsColumn::showCustomBaseURL);
    connect(&m_viewModel, &VM::inputModeChanged, this, &ComparativeControlsColumn::showInputMode);
    connect(&m_viewModel, &VM::symbolChanged, this, &ComparativeControlsColumn::showSymbol);
    connect(&m_viewModel, &VM::optionTypeChanged, this, &ComparativeControlsColumn::showOptionType);
    connect(&m_viewModel, &VM::exerciseStyleChanged, this,
            &ComparativeControlsColumn::showExerciseStyle);
    // All eight numbers share one slot. The pointers stand in one braced list, so they must have
    // the same type: a signal with a different signature has to be connected on its own.
    for (const auto signal :
         {&VM::underlyingPriceChanged, &VM::strikeChanged, &VM::horizonDaysChanged,
          &VM::volatilityPctChanged, &VM::riskFreeRatePctChanged, &VM::continuousYieldPctChanged,
          &VM::crrStepsChanged, &VM::fdStepsChanged})
        connect(&m_viewModel, signal, this, &ComparativeControlsColumn::showNumbers);
    connect(&m_viewModel, &VM::dividendTreatmentChanged, this,
            &ComparativeControlsColumn::showDividendTreatment);
    connect(&m_viewModel, &VM::cashDividendsChanged, this,
            &ComparativeControlsColumn::showCashDividends);
    // The toggles share a slot too, because one of the boxes reflects two of these flags together.
    for (const auto signal :
         {&VM::includeCounterfactualExerciseChanged, &VM::includeConvergenceChanged,
          &VM::includeSurfaceChanged, &VM::includeHistoricalBsmV1Changed})
        connect(&m_viewModel, signal, this, &ComparativeControlsColumn::showToggles);
    connect(&m_viewModel, &VM::isLoadingChanged, this, &ComparativeControlsColumn::showLoading);
    connect(&m_viewModel, &VM::scenarioChanged, this, &ComparativeControlsColumn::showScenario);
    connect(&m_viewModel, &VM::formRefusalChanged, this,
            &ComparativeControlsColumn::showFormRefusal);
    // A field's own refusal of typed text takes the line while it stands; the form's comes back
    // when the user edits the field again.
    for (ComparativeNumberField* field :
         {m_spot, m_strike, m_horizon, m_volatility, m_rate, m_yield, m_crrSteps, m_fdMesh})
        connect(field, &QLineEdit::textEdited, this, &ComparativeControlsColumn::showFormRefusal);

    // The signals report later changes only, so the values the view model already holds are shown
    // here. The form's refusal comes last: one that concerns a cash dividend can be placed only
    // once showCashDividends has built that dividend's row.
    rebuildPresets();
    showServerTarget();
    showCustomBaseURL();
    showInputMode();
    showSymbol();
    showOptionType();
    showExerciseStyle();
    showNumbers();
    showDividendTreatment();
    showCashDividends();
    showToggles();
    showLoading();
    showScenario();
    showFormRefusal();
}

// Wraps a caption, a number field and its message line into one widget, so that a caller can hide
// all three together. The field must already have its object name, because the name of the message
// line is derived from it.
QWidget* ComparativeControlsColumn::numberRow(const QString& label, ComparativeNumberField* field,
                                              QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(messageSpacing);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption =
        new ConsoleTextLabel(label, ConsoleFont::control(), ConsoleTheme::primaryInk(), row);
    caption->setMaximumLineCount(1);
    caption->setAllowsTruncation(false);
    layout->addWidget(caption);
    layout->addStretch(1);
    // Field and message line become direct children of the same row widget. refusalPlace depends
    // on that: it looks for the line among the direct children of the field's parent.
    field->setParent(row);
    ConsolePlainText::setAccessibleName(*field, label);
    layout->addWidget(field);
    column->addLayout(layout);
    // Why typed text was dropped, beneath the field, in full; its room is kept while it is
    // empty, so a message that comes or goes moves no field of the form.
    auto* message = new ConsoleFieldMessage(row);
    // refusalPlace finds the line by this name, so the suffix must be the same in both places:
    // comparativeStrikeField goes with comparativeStrikeFieldMessage.
    message->setObjectName(field->objectName() + QStringLiteral("Message"));
    message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(message);
    // The field writes its own refusals into this line, and showFormRefusal writes the form's into
    // the same one, which is why the latter checks for a message already there.
    field->setMessage(message);
    return row;
}

QWidget* ComparativeControlsColumn::buildBackendPanel(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Backend Service"),
                       QStringLiteral("Authoritative Quantitative Endpoint"),
                       QStringLiteral("comparativeBackendPanel"), 10, parent, &content);
    QWidget* area = card->contentArea();
    m_serverTarget = new TargetPicker(area);
    m_serverTarget->setObjectName(QStringLiteral("comparativeServerTargetPicker"));
    m_serverTarget->setAccessibleName(QStringLiteral("Endpoint"));
    m_serverTarget->setFont(ConsoleFont::control());
    // The items carry no ids. The order of ServerTargetOptions::all() is what ties an item to its
    // target, both when one is chosen below and when showServerTarget selects one.
    for (const ServerTargetOption option : ServerTargetOptions::all())
        m_serverTarget->addItem(ServerTargetOptions::rawValue(option));
    content->addWidget(m_serverTarget);
    m_customBaseURL = new QLineEdit(area);
    m_customBaseURL->setObjectName(QStringLiteral("comparativeCustomBaseURLField"));
    m_customBaseURL->setAccessibleName(QStringLiteral("Custom base URL"));
    m_customBaseURL->setPlaceholderText(QStringLiteral("Custom base URL (optional)"));
    m_customBaseURL->setFont(ConsoleFont::secondary());
    content->addWidget(m_customBaseURL);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // showing the view model's target does not set it again. The range check keeps an index
    // without an option, such as -1, from being looked up.
    connect(m_serverTarget, &QComboBox::activated, this, [this](int index) {
        const QList<ServerTargetOption> options = ServerTargetOptions::all();
        if (index >= 0 && index < options.size())
            m_viewModel.setServerTarget(options[index]);
    });
    // Sends each edit on as it is typed. The number fields differ: theirs goes out through their
    // entered signals, which is why run() has to collect pending text from them and not from this
    // field.
    connect(m_customBaseURL, &QLineEdit::textEdited, &m_viewModel,
            &ComparativeValuationViewModel::setCustomBaseURLString);
    return card;
}

QWidget* ComparativeControlsColumn::buildContractPanel(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* card =
        panel(QStringLiteral("Contract & Spot Inputs"), QStringLiteral("Option Specification"),
              QStringLiteral("comparativeContractPanel"), 12, parent, &content);
    QWidget* area = card->contentArea();

    m_inputMode =
        segmented({{QStringLiteral("Hypothetical"), hypothetical},
                   {QStringLiteral("Authorized Quote"), QStringLiteral("authorized_quote")}},
                  QStringLiteral("comparativeInputModePicker"), QStringLiteral("Input Mode"), area);
    content->addWidget(m_inputMode, 0, Qt::AlignLeft);

    auto* symbolGroup = new QVBoxLayout;
    symbolGroup->setSpacing(messageSpacing);
    auto* symbolRow = new QHBoxLayout;
    symbolRow->setSpacing(12);
    auto* symbolCaption = new ConsoleTextLabel(QStringLiteral("Symbol"), ConsoleFont::control(),
                                               ConsoleTheme::secondaryInk(), area);
    symbolCaption->setMaximumLineCount(1);
    symbolRow->addWidget(symbolCaption);
    symbolRow->addStretch(1);
    m_symbol = new QLineEdit(area);
    m_symbol->setObjectName(QStringLiteral("comparativeSymbolField"));
    m_symbol->setAccessibleName(QStringLiteral("Symbol"));
    m_symbol->setPlaceholderText(QStringLiteral("SYNTH"));
    m_symbol->setFont(ConsoleFont::numericReadout());
    m_symbol->setFixedWidth(symbolFieldWidth);
    symbolRow->addWidget(m_symbol);
    symbolGroup->addLayout(symbolRow);
    // The symbol is a plain line edit without the message support of the number fields, so its
    // line is kept as a member and refusalPlace returns it directly.
    m_symbolMessage = new ConsoleFieldMessage(area);
    m_symbolMessage->setObjectName(QStringLiteral("comparativeSymbolFieldMessage"));
    m_symbolMessage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the refusal is kept from the start, so the pickers and fields beneath do not move
    // when it appears.
    m_symbolMessage->keepRoomFor(ComparativeFormRules::message(ComparativeFormRule::symbolLength));
    symbolGroup->addWidget(m_symbolMessage);
    content->addLayout(symbolGroup);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    m_optionType =
        segmented({{QStringLiteral("Call"), QStringLiteral("call")},
                   {QStringLiteral("Put"), QStringLiteral("put")}},
                  QStringLiteral("comparativeRightPicker"), QStringLiteral("Right"), area);
    m_exerciseStyle = segmented({{QStringLiteral("American"), QStringLiteral("american")},
                                 {QStringLiteral("European"), QStringLiteral("european")}},
                                QStringLiteral("comparativeExerciseStylePicker"),
                                QStringLiteral("Exercise Style"), area);
    pickers->addWidget(m_optionType);
    pickers->addWidget(m_exerciseStyle);
    pickers->addStretch(1);
    content->addLayout(pickers);

    using Kind = ComparativeNumberField::Kind;
    m_spot = new ComparativeNumberField(Kind::decimal, numericFieldWidth, area);
    m_spot->setObjectName(QStringLiteral("comparativeSpotField"));
    // The whole row is remembered, not just the field, since showInputMode hides the caption and
    // the message line along with it.
    m_spotRow = numberRow(QStringLiteral("Spot ($)"), m_spot, area);
    content->addWidget(m_spotRow);
    // Stands in for the spot row when the spot is not typed in; showInputMode keeps exactly one of
    // the two visible.
    m_spotSentence = new ConsoleTextLabel(
        QStringLiteral("Spot resolved server-side from authorized quote route; fails closed if "
                       "unauthorized."),
        ConsoleFont::secondary(), ConsoleTheme::secondaryInk(), area);
    m_spotSentence->setObjectName(QStringLiteral("comparativeQuoteSpotSentence"));
    content->addWidget(m_spotSentence);

    m_strike = new ComparativeNumberField(Kind::decimal, numericFieldWidth, area);
    m_strike->setObjectName(QStringLiteral("comparativeStrikeField"));
    content->addWidget(numberRow(QStringLiteral("Strike ($)"), m_strike, area));
    m_horizon = new ComparativeNumberField(Kind::integer, numericFieldWidth, area);
    m_horizon->setObjectName(QStringLiteral("comparativeHorizonField"));
    content->addWidget(numberRow(QStringLiteral("Horizon (Days)"), m_horizon, area));
    m_volatility = new ComparativeNumberField(Kind::decimal, numericFieldWidth, area);
    m_volatility->setObjectName(QStringLiteral("comparativeVolatilityField"));
    content->addWidget(numberRow(QStringLiteral("Volatility (%)"), m_volatility, area));
    m_rate = new ComparativeNumberField(Kind::decimal, numericFieldWidth, area);
    m_rate->setObjectName(QStringLiteral("comparativeRateField"));
    content->addWidget(numberRow(QStringLiteral("Risk-Free Rate (%)"), m_rate, area));
    // The form's own refusals of a run, said beneath the field they concern.
    using Rule = ComparativeFormRule;
    // These calls come after numberRow, which gives each field the message line whose room is kept
    // here. A new rule for one of these fields needs its wording added here, or its message may
    // shift the form when it appears.
    m_spot->keepRoomFor(ComparativeFormRules::message(Rule::spotPositive));
    m_strike->keepRoomFor(ComparativeFormRules::message(Rule::strikePositive));
    m_horizon->keepRoomFor(ComparativeFormRules::message(Rule::horizonRange));
    m_volatility->keepRoomFor(ComparativeFormRules::message(Rule::volatilityRange));
    m_rate->keepRoomFor(ComparativeFormRules::message(Rule::rateRange));

    ComparativeValuationViewModel* model = &m_viewModel;
    // User choices go straight to the view model's setters, and nothing is stored in the column.
    // For a number field the signal has to go with its Kind: the horizon is an integer field and
    // the others are decimal ones.
    connect(m_inputMode, &ConsoleSegmentedTabStrip::tabActivated, model,
            &ComparativeValuationViewModel::setInputMode);
    connect(m_symbol, &QLineEdit::textEdited, model, &ComparativeValuationViewModel::setSymbol);
    connect(m_optionType, &ConsoleSegmentedTabStrip::tabActivated, model,
            &ComparativeValuationViewModel::setOptionType);
    connect(m_exerciseStyle, &ConsoleSegmentedTabStrip::tabActivated, model,
            &ComparativeValuationViewModel::setExerciseStyle);
    connect(m_spot, &ComparativeNumberField::decimalEntered, model,
            &ComparativeValuationViewModel::setUnderlyingPrice);
    connect(m_strike, &ComparativeNumberField::decimalEntered, model,
            &ComparativeValuationViewModel::setStrike);
    connect(m_horizon, &ComparativeNumberField::integerEntered, model,
            &ComparativeValuationViewModel::setHorizonDays);
    connect(m_volatility, &ComparativeNumberField::decimalEntered, model,
            &ComparativeValuationViewModel::setVolatilityPct);
    connect(m_rate, &ComparativeNumberField::decimalEntered, model,
            &ComparativeValuationViewModel::setRiskFreeRatePct);
    return card;
}

// Builds the yield row and the cash editor side by side; showDividendTreatment then decides which
// of them is visible. Switching the treatment hides widgets and does not destroy them, so the
// fields of the hidden side stay in place.
QWidget* ComparativeControlsColumn::buildDividendPanel(QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Dividend Assumptions & Numerical Mesh"),
                       QStringLiteral("Lattice, PDE & Audit Controls"),
                       QStringLiteral("comparativeDividendPanel"), 12, parent, &content);
    QWidget* area = card->contentArea();
    using Kind = ComparativeNumberField::Kind;

    m_treatment =
        segmented({{QStringLiteral("Continuous Yield"), continuousYield},
                   {QStringLiteral("Cash Schedule"), QStringLiteral("cash_schedule")}},
                  QStringLiteral("comparativeTreatmentPicker"), QStringLiteral("Treatment"), area);
    content->addWidget(m_treatment, 0, Qt::AlignLeft);
    m_yield = new ComparativeNumberField(Kind::decimal, numericFieldWidth, area);
    m_yield->setObjectName(QStringLiteral("comparativeYieldField"));
    m_yieldRow = numberRow(QStringLiteral("Continuous Yield (%)"), m_yield, area);
    m_yield->keepRoomFor(ComparativeFormRules::message(ComparativeFormRule::yieldRange));
    content->addWidget(m_yieldRow);

    m_cashEditor = new QWidget(area);
    m_cashEditor->setObjectName(QStringLiteral("comparativeCashEditor"));
    auto* editor = new QVBoxLayout(m_cashEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);
    // The rows have a layout to themselves above the add button. Position 0 in it is therefore the
    // first dividend, and placeCashRows can insert by row index without counting the other widgets
    // of the editor.
    m_cashRows = new QVBoxLayout;
    m_cashRows->setSpacing(8);
    editor->addLayout(m_cashRows);
    auto* add = new QPushButton(
        ConsoleSymbol::tintedIcon(QStringLiteral("plus.circle"), ConsoleTheme::electricBlue()),
        QStringLiteral("Add ex-dividend date"), m_cashEditor);
    add->setObjectName(QStringLiteral("comparativeAddCashDividendButton"));
    add->setFont(ConsoleFont::control());
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    editor->addWidget(add, 0, Qt::AlignLeft);
    // Kept for two later uses: it ends the Tab chain laid by placeCashRows, and it is the entry
    // refusalPlace names when the schedule is empty and there is no row to point at.
    m_addCashRow = add;
    m_cashScheduleMessage = new ConsoleFieldMessage(m_cashEditor);
    m_cashScheduleMessage->setObjectName(QStringLiteral("comparativeCashScheduleMessage"));
    m_cashScheduleMessage->keepRoomFor(
        ComparativeFormRules::message(ComparativeFormRule::cashScheduleEmpty));
    editor->addWidget(m_cashScheduleMessage);
    content->addWidget(m_cashEditor);

    content->addWidget(new ConsoleRule(area));
    // Neither this field nor the mesh below keeps room for a refusal of the form, because no rule
    // in refusalPlace leads to them; their lines carry the fields' own messages.
    m_crrSteps = new ComparativeNumberField(Kind::integer, numericFieldWidth, area);
    m_crrSteps->setObjectName(QStringLiteral("comparativeCrrStepsField"));
    content->addWidget(numberRow(QStringLiteral("CRR Lattice Steps"), m_crrSteps, area));
    m_fdMesh = new ComparativeNumberField(Kind::integer, numericFieldWidth, area);
    m_fdMesh->setObjectName(QStringLiteral("comparativeFdMeshField"));
    content->addWidget(numberRow(QStringLiteral("QuantLib FD Mesh"), m_fdMesh, area));

    m_counterfactual = toggle(QStringLiteral("Counterfactual Exercise"),
                              QStringLiteral("comparativeCounterfactualToggle"), area);
    m_convergenceSurface = toggle(QStringLiteral("Convergence & 2D Surface"),
                                  QStringLiteral("comparativeConvergenceSurfaceToggle"), area);
    m_legacyAudit = toggle(QStringLiteral("Audit Legacy bsm_v1 Floor"),
                           QStringLiteral("comparativeLegacyAuditToggle"), area);
    // At their own width: a click beside a switch's title does not throw it.
    content->addWidget(m_counterfactual, 0, Qt::AlignLeft);
    content->addWidget(m_convergenceSurface, 0, Qt::AlignLeft);
    content->addWidget(m_legacyAudit, 0, Qt::AlignLeft);
    content->addWidget(new ConsoleRule(area));

    // Indicator and button share one widget so that ActionRow can treat them as a single control.
    // Showing or hiding the indicator changes this widget's hints, and the layout request that
    // follows makes ActionRow place its children again.
    auto* runControl = new QWidget(area);
    auto* runRow = new QHBoxLayout(runControl);
    runRow->setContentsMargins(0, 0, 0, 0);
    runRow->setSpacing(actionSpacing);
    m_runIndicator = new QProgressBar(runControl);
    m_runIndicator->setObjectName(QStringLiteral("comparativeRunIndicator"));
    // An equal minimum and maximum of zero turns a progress bar into a busy indicator, which needs
    // no figure for how far the run has come.
    m_runIndicator->setRange(0, 0);
    m_runIndicator->setTextVisible(false);
    m_runIndicator->setFixedSize(runIndicatorSize);
    runRow->addWidget(m_runIndicator);
    m_runButton = new ConsoleProminentButton(QStringLiteral("Run Comparative Valuation"),
                                             ConsoleTheme::electricBlue(), runControl);
    m_runButton->setObjectName(QStringLiteral("runComparativeValuationButton"));
    ConsoleFocus::setRole(*m_runButton, ConsoleFocus::ControlRole::sends);
    m_runButton->setFont(ConsoleFont::control());
    m_runButton->setCursor(Qt::PointingHandCursor);
    m_runButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    runRow->addWidget(m_runButton, 1);
    auto* exhibit = borderedButton(QStringLiteral("Load Reference Exhibit"),
                                   QStringLiteral("doc.text.magnifyingglass"),
                                   QStringLiteral("loadReferenceExhibitButton"), area);
    // Both widgets get the row as their new parent here, so neither is added to a layout of the
    // panel itself.
    auto* actions = new ActionRow(runControl, exhibit, actionSpacing, area);
    actions->setObjectName(QStringLiteral("comparativeActionRow"));
    content->addWidget(actions);

    ComparativeValuationViewModel* model = &m_viewModel;
    connect(m_treatment, &ConsoleSegmentedTabStrip::tabActivated, model,
            &ComparativeValuationViewModel::setDividendTreatment);
    connect(m_yield, &ComparativeNumberField::decimalEntered, model,
            &ComparativeValuationViewModel::setContinuousYieldPct);
    connect(add, &QAbstractButton::clicked, model,
            &ComparativeValuationViewModel::addCashDividendRow);
    connect(m_crrSteps, &ComparativeNumberField::integerEntered, model,
            &ComparativeValuationViewModel::setCrrSteps);
    connect(m_fdMesh, &ComparativeNumberField::integerEntered, model,
            &ComparativeValuationViewModel::setFdSteps);
    // The clicked signal follows a user's click, whereas setChecked emits toggled. Showing the
    // view model's flags in showToggles therefore does not write them back.
    connect(m_counterfactual, &QCheckBox::clicked, model,
            &ComparativeValuationViewModel::setIncludeCounterfactualExercise);
    // One switch for both studies: it never sets only one of them.
    connect(m_convergenceSurface, &QCheckBox::clicked, model, [model](bool on) {
        model->setIncludeConvergence(on);
        // The argument is a copy of the user's choice. That matters if the first setter has
        // already run showToggles, which unchecks the box while only one of the two flags is on.
        model->setIncludeSurface(on);
    });
    connect(m_legacyAudit, &QCheckBox::clicked, model,
            &ComparativeValuationViewModel::setIncludeHistoricalBsmV1);
    // The button goes through run() and not straight to evaluate(), so that text still pending in
    // a field is part of the valuation.
    connect(m_runButton, &QAbstractButton::clicked, this, &ComparativeControlsColumn::run);
    connect(exhibit, &QAbstractButton::clicked, model,
            &ComparativeValuationViewModel::loadOfflineReferenceExhibit);
    return card;
}

// Enters what is still being typed and only then evaluates. The search covers nested children, so
// the cash rows are included, and entered values reach the view model through the fields' signals
// before evaluate reads them. Editing a cash field leaves its id alone, so showCashDividends keeps
// that row and the pointers gathered for the loop are not affected.
void ComparativeControlsColumn::run()
{
    // A shortcut leaves the focus in the field, so its text has not been entered yet.
    for (ComparativeNumberField* field : findChildren<ComparativeNumberField*>())
        field->enterTypedText();
    // The view model publishes the outcome; the column stays where it is.
    m_viewModel.evaluate();
}

// Replaces the whole presets card each time the capabilities change. Unlike the cash rows, preset
// rows hold nothing the user has typed, so none of them has to be carried over.
void ComparativeControlsColumn::rebuildPresets()
{
    if (m_presetsPanel) {
        ConsoleLayouts::retire(m_presetsPanel);
        m_presetsPanel = nullptr;
    }
    // Both lists are emptied before the early return: the rows belonged to the card just retired,
    // and showSelectedPreset would otherwise still go through them.
    m_presetRows.clear();
    m_presetIds.clear();
    const auto& capabilities = m_viewModel.capabilities();
    // Without capabilities, or with an empty preset list, the slot is hidden, and a hidden widget
    // takes neither room nor spacing in the left column.
    m_presetsSlot->setVisible(capabilities && !capabilities->presets.isEmpty());
    if (!capabilities || capabilities->presets.isEmpty())
        return;
    QVBoxLayout* content = nullptr;
    auto* card = panel(QStringLiteral("Hull Reference Presets"),
                       QStringLiteral("Benchmark Verification Fixtures"),
                       QStringLiteral("comparativePresetsPanel"), 8, m_presetsSlot, &content);
    for (const ComparativePresetDTO& preset : capabilities->presets) {
        auto* row = new ConsolePresetRow(preset.title, preset.subtitle, presetRowInset,
                                         presetTitleLines, card->contentArea());
        row->setObjectName(QStringLiteral("comparativePreset_") + preset.presetId);
        // The preset is captured by value. The row outlives this loop, and a reference would
        // depend on the capabilities object staying as it is until the click.
        connect(row, &QAbstractButton::clicked, this,
                [this, preset] { m_viewModel.applyPreset(preset); });
        content->addWidget(row);
        // The two lists run in parallel: index i names the same preset in both, so they must be
        // appended to together.
        m_presetRows.append(row);
        m_presetIds.append(preset.presetId);
    }
    m_presetsPanel = card;
    m_presetsLayout->addWidget(card);
    // The catalogue comes after the contract column was made: Tab reads the presets in their
    // place, under the engine panel and before the column on the right.
    ConsoleFocus::chainInPlace(*m_presetsSlot);
    // A widget added under a parent that is already on screen does not appear by itself at once,
    // so the card is shown explicitly.
    card->show();
    // The new rows know nothing of the current choice, and selectedPresetIdChanged need not follow
    // a new catalogue, so the selection is applied here.
    showSelectedPreset();
}

// Sets the state of each row, not just the chosen one, so the previous choice is cleared in the
// same pass. If the selected id matches no preset, no row is left selected.
void ComparativeControlsColumn::showSelectedPreset()
{
    for (qsizetype i = 0; i < m_presetRows.size(); ++i)
        m_presetRows[i]->setSelected(m_presetIds[i] == m_viewModel.selectedPresetId());
}

void ComparativeControlsColumn::showServerTarget()
{
    const QSignalBlocker blocker(m_serverTarget);
    // A target that is not among the options gives index -1, which leaves the picker without a
    // choice.
    m_serverTarget->setCurrentIndex(
        int(ServerTargetOptions::all().indexOf(m_viewModel.serverTarget())));
}

void ComparativeControlsColumn::showCustomBaseURL()
{
    showText(m_customBaseURL, m_viewModel.customBaseURLString());
}

void ComparativeControlsColumn::showInputMode()
{
    m_inputMode->setSelection(m_viewModel.inputMode());
    // Any mode other than the hypothetical one hides the spot row and shows the sentence, so a
    // further mode would be treated like an authorized quote until it gets a case of its own.
    const bool spotGiven = m_viewModel.inputMode() == hypothetical;
    m_spotRow->setVisible(spotGiven);
    m_spotSentence->setVisible(!spotGiven);
}

void ComparativeControlsColumn::showSymbol()
{
    showText(m_symbol, m_viewModel.symbol());
}

void ComparativeControlsColumn::showOptionType()
{
    m_optionType->setSelection(m_viewModel.optionType());
}

void ComparativeControlsColumn::showExerciseStyle()
{
    m_exerciseStyle->setSelection(m_viewModel.exerciseStyle());
}

// Writes all eight numbers whichever of them changed. A new number field needs its line here as
// well as its signal in the constructor's list, or it will not follow presets and other changes
// made in the view model.
void ComparativeControlsColumn::showNumbers()
{
    m_spot->setValue(m_viewModel.underlyingPrice());
    m_strike->setValue(m_viewModel.strike());
    m_horizon->setValue(m_viewModel.horizonDays());
    m_volatility->setValue(m_viewModel.volatilityPct());
    m_rate->setValue(m_viewModel.riskFreeRatePct());
    m_yield->setValue(m_viewModel.continuousYieldPct());
    m_crrSteps->setValue(m_viewModel.crrSteps());
    m_fdMesh->setValue(m_viewModel.fdSteps());
}

void ComparativeControlsColumn::showDividendTreatment()
{
    m_treatment->setSelection(m_viewModel.dividendTreatment());
    // Only the yield treatment is tested for; any other value brings up the cash editor.
    const bool yield = m_viewModel.dividendTreatment() == continuousYield;
    m_yieldRow->setVisible(yield);
    m_cashEditor->setVisible(!yield);
}

// Brings the rows in line with the view model's list. With rows A, B and C and B removed, A and C
// are found by id and keep their widgets, B's line is retired, and C is renamed and placed as row
// 1. With D added instead, the three stay and one row is built.
void ComparativeControlsColumn::showCashDividends()
{
    const QList<CashDividendDraft>& rows = m_viewModel.cashDividends();
    // The rows of dividends still listed stay as they are (with what their fields show); those
    // of dividends gone are retired, and only new dividends get rows of their own.
    QList<CashRow> shown;
    for (const CashDividendDraft& row : rows) {
        const auto built =
            std::find_if(m_cashRowWidgets.cbegin(), m_cashRowWidgets.cend(),
                         [&row](const CashRow& widgets) { return widgets.id == row.id; });
        // A CashRow holds the id and pointers to widgets, so taking a copy shares the existing row
        // and does not build a second one.
        shown.append(built != m_cashRowWidgets.cend() ? *built : buildCashRow(row.id));
        // Before a new row is first shown, so that it shows its value from the start.
        shown.last().day->setValue(row.daysFromValuation);
        shown.last().amount->setValue(row.amount);
    }
    // Compares the line widgets in order, so a changed sequence counts as a difference just as an
    // added or a removed row does. Lists of different lengths are unequal.
    const auto sameRows = [](const QList<CashRow>& one, const QList<CashRow>& other) {
        return std::equal(one.cbegin(), one.cend(), other.cbegin(), other.cend(),
                          [](const CashRow& a, const CashRow& b) { return a.line == b.line; });
    };
    // When only a day or an amount has changed, the values set above are enough. Stopping here
    // leaves names, layout positions and Tab order untouched while the user works in a row.
    if (sameRows(shown, m_cashRowWidgets))
        return;
    // The old list is still needed to find the rows that went, so this loop has to run before the
    // list is replaced.
    for (const CashRow& built : std::as_const(m_cashRowWidgets))
        if (std::none_of(shown.cbegin(), shown.cend(),
                         [&built](const CashRow& row) { return row.line == built.line; }))
            ConsoleLayouts::retire(built.line);
    // The new list must be in place before the next two calls: placeCashRows walks it, and
    // showFormRefusal looks up the refused dividend in it.
    m_cashRowWidgets = shown;
    placeCashRows();
    // A refusal may concern a row that has just been built or removed, so its place is worked out
    // again.
    showFormRefusal();
}

// Builds the widgets of one dividend and connects them by its id. The row is neither placed nor
// named here, because both depend on its position in the list; placeCashRows does that once the
// caller has stored the row.
ComparativeControlsColumn::CashRow ComparativeControlsColumn::buildCashRow(const QUuid& id)
{
    CashRow row;
    row.id = id;
    row.line = new QWidget(m_cashEditor);
    // Each field says beneath itself why typed text was dropped, on a line of its own: a
    // refusal of the amount never hides one of the day, nor does mending one clear the other.
    auto* grid = new QGridLayout(row.line);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(messageSpacing);
    grid->addWidget(caption(QStringLiteral("Day"), row.line), 0, 0);
    row.day =
        new ComparativeNumberField(ComparativeNumberField::Kind::integer, dayFieldWidth, row.line);
    row.day->setAccessibleName(QStringLiteral("Ex-dividend day"));
    row.day->setPlaceholderText(QStringLiteral("D"));
    grid->addWidget(row.day, 0, 1);
    grid->addWidget(caption(QStringLiteral("$"), row.line), 0, 2);
    row.amount = new ComparativeNumberField(ComparativeNumberField::Kind::decimal, amountFieldWidth,
                                            row.line);
    row.amount->setAccessibleName(QStringLiteral("Dividend amount"));
    row.amount->setPlaceholderText(QStringLiteral("Amt"));
    grid->addWidget(row.amount, 0, 3);
    row.remove = new QPushButton(
        ConsoleSymbol::tintedIcon(QStringLiteral("minus.circle"), ConsoleTheme::crimson()),
        QString(), row.line);
    row.remove->setAccessibleName(QStringLiteral("Remove dividend"));
    ConsoleFocus::setRole(*row.remove, ConsoleFocus::ControlRole::destroys);
    row.remove->setFlat(true);
    row.remove->setCursor(Qt::PointingHandCursor);
    grid->addWidget(row.remove, 0, 4);
    // Column 5 holds no control and takes the spare width, so the fields and the remove button
    // stay together on the left while the message lines can run on into it.
    grid->setColumnStretch(5, 1);
    // The day's line starts under the day field, the amount's under the amount field.
    row.dayMessage = new ConsoleFieldMessage(row.line);
    // Row 1, from column 1 across five columns, that is 1 to 5. The amount's line has row 2 and
    // spans columns 3 to 5, so both end at the same edge.
    grid->addWidget(row.dayMessage, 1, 1, 1, 5);
    row.amountMessage = new ConsoleFieldMessage(row.line);
    grid->addWidget(row.amountMessage, 2, 3, 1, 3);
    row.day->setMessage(row.dayMessage);
    row.amount->setMessage(row.amountMessage);
    // The longest horizon the form takes names the widest ex-day refusal.
    row.day->keepRoomFor(ComparativeFormRules::message(ComparativeFormRule::cashDayInsideHorizon,
                                                       longestHorizonDays));
    // The day can be refused for two reasons, so room is kept for the wording of each; the amount
    // has one.
    row.day->keepRoomFor(ComparativeFormRules::message(ComparativeFormRule::cashDayUnique));
    row.amount->keepRoomFor(ComparativeFormRules::message(ComparativeFormRule::cashAmountPositive));
    connect(row.day, &QLineEdit::textEdited, this, &ComparativeControlsColumn::showFormRefusal);
    connect(row.amount, &QLineEdit::textEdited, this, &ComparativeControlsColumn::showFormRefusal);
    // Set before the fields are first shown: a refusal remembered for a field of this place
    // comes back only in the scenario it was typed against.
    row.day->setScenario(m_viewModel.scenario());
    row.amount->setScenario(m_viewModel.scenario());

    ComparativeValuationViewModel* model = &m_viewModel;
    // Finds the draft by id at the moment of the edit, since its position may have changed after
    // the row was built. It works on a copy of the list and hands the whole list back; if the id
    // is gone, the list goes back unchanged.
    const auto edit = [model, id](const std::function<void(CashDividendDraft&)>& change) {
        QList<CashDividendDraft> drafts = model->cashDividends();
        for (CashDividendDraft& draft : drafts)
            if (draft.id == id)
                change(draft);
        model->setCashDividends(drafts);
    };
    // The helper is captured by value because it is a local of this method, while the connection
    // lasts as long as the field does.
    connect(row.day, &ComparativeNumberField::integerEntered, this,
            [edit](int days) { edit([days](auto& d) { d.daysFromValuation = days; }); });
    connect(row.amount, &ComparativeNumberField::decimalEntered, this,
            [edit](double value) { edit([value](auto& d) { d.amount = value; }); });
    connect(row.remove, &QAbstractButton::clicked, model,
            [model, id] { model->removeCashDividendRow(id); });
    return row;
}

// Gives the rows their names, layout positions and Tab order from their index. It runs again
// whenever the set or the sequence of rows changes, since the removal of one row shifts all those
// after it.
void ComparativeControlsColumn::placeCashRows()
{
    QWidget* before = m_yield; // the field the rows stand in for under a yield
    for (int i = 0; i < m_cashRowWidgets.size(); ++i) {
        const CashRow& row = m_cashRowWidgets[i];
        // Names follow the position and not the id: after a removal the first row is again
        // comparativeCashRow_0.
        row.line->setObjectName(QStringLiteral("comparativeCashRow_%1").arg(i));
        nameCashField(*row.day, QStringLiteral("comparativeCashDay_%1").arg(i));
        nameCashField(*row.amount, QStringLiteral("comparativeCashAmount_%1").arg(i));
        row.remove->setObjectName(QStringLiteral("comparativeCashRemove_%1").arg(i));
        // These names put the index last and so do not follow the field name plus "Message"
        // pattern of numberRow. refusalPlace takes the cash lines from the CashRow instead of
        // searching for them by name.
        row.dayMessage->setObjectName(QStringLiteral("comparativeCashDayMessage_%1").arg(i));
        row.amountMessage->setObjectName(QStringLiteral("comparativeCashAmountMessage_%1").arg(i));
        // Taken out first and then inserted at its index. Going upwards from 0, the rows before it
        // are already in place, so each one lands directly after its predecessor.
        m_cashRows->removeWidget(row.line);
        m_cashRows->insertWidget(i, row.line);
        // Needed for rows built while the editor is on screen. If the editor is hidden, the row
        // appears when the editor does.
        row.line->show();
        // Rows made after the rest of the form would otherwise come last to Tab.
        for (QWidget* next : {static_cast<QWidget*>(row.day), static_cast<QWidget*>(row.amount),
                              static_cast<QWidget*>(row.remove)}) {
            // Each call links one pair, and the chain moves on with it: yield, day 0, amount 0,
            // remove 0, day 1 and so on.
            QWidget::setTabOrder(before, next);
            before = next;
        }
    }
    // Closes the chain at the add button; without rows it links the yield field directly to it.
    QWidget::setTabOrder(before, m_addCashRow);
}

void ComparativeControlsColumn::showToggles()
{
    m_counterfactual->setChecked(m_viewModel.includeCounterfactualExercise());
    // The one box stands for two flags and is checked only when both are on. If just one of them
    // is on, the box is unchecked, and a click on it then turns both on.
    m_convergenceSurface->setChecked(m_viewModel.includeConvergence() &&
                                     m_viewModel.includeSurface());
    m_legacyAudit->setChecked(m_viewModel.includeHistoricalBsmV1());
}

// Hands the current scenario to each number field, cash rows included. A row built later gets it
// in buildCashRow, so it does not have to wait for the next change.
void ComparativeControlsColumn::showScenario()
{
    for (ComparativeNumberField* field : findChildren<ComparativeNumberField*>())
        field->setScenario(m_viewModel.scenario());
}

void ComparativeControlsColumn::showLoading()
{
    const bool loading = m_viewModel.isLoading();
    // Showing or hiding the indicator changes the width the run control asks for, and ActionRow
    // answers by deciding again between one row and two.
    m_runIndicator->setVisible(loading);
    m_runButton->setSymbolName(loading ? QString() : QStringLiteral("play.fill"));
    // While a run is under way the button takes no clicks, so it cannot be used to start a second
    // one.
    m_runButton->setEnabled(!loading);
}

// Translates the form's refusal into the widget to correct and the line that explains it. Both are
// null when there is no refusal or when it names a cash dividend that has no row here, so callers
// have to check before using either.
std::pair<QWidget*, ConsoleFieldMessage*> ComparativeControlsColumn::refusalPlace() const
{
    const std::optional<ComparativeFormRefusal>& refusal = m_viewModel.formRefusal();
    if (!refusal)
        return {nullptr, nullptr};
    // Looks the row up by the dividend's id. The refusal may arrive before the row is built;
    // showCashDividends runs showFormRefusal again after placing new rows, and the lookup then
    // succeeds.
    const auto cashRow = [this, &refusal]() -> const CashRow* {
        for (const CashRow& row : m_cashRowWidgets)
            if (row.id == refusal->cashRow)
                return &row;
        return nullptr;
    };
    // Relies on what numberRow set up: the line is a direct child of the field's parent and bears
    // the field's name plus "Message". If either changes, the search yields null and the refusal
    // is not displayed.
    const auto numberField =
        [](ComparativeNumberField* field) -> std::pair<QWidget*, ConsoleFieldMessage*> {
        return {field,
                field->parentWidget()->findChild<ConsoleFieldMessage*>(
                    field->objectName() + QStringLiteral("Message"), Qt::FindDirectChildrenOnly)};
    };
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new rule. Until it has a case, such a rule ends at the null pair below.
    switch (refusal->rule) {
    case ComparativeFormRule::symbolLength:
        return {m_symbol, m_symbolMessage};
    case ComparativeFormRule::spotPositive:
        return numberField(m_spot);
    case ComparativeFormRule::strikePositive:
        return numberField(m_strike);
    case ComparativeFormRule::horizonRange:
        return numberField(m_horizon);
    case ComparativeFormRule::volatilityRange:
        return numberField(m_volatility);
    case ComparativeFormRule::rateRange:
        return numberField(m_rate);
    case ComparativeFormRule::yieldRange:
        return numberField(m_yield);
    // An empty schedule has no field to correct, so the add button is named as the entry.
    case ComparativeFormRule::cashScheduleEmpty:
        return {m_addCashRow, m_cashScheduleMessage};
    case ComparativeFormRule::cashDayInsideHorizon:
    case ComparativeFormRule::cashDayUnique:
        if (const CashRow* row = cashRow())
            return {row->day, row->dayMessage};
        break;
    case ComparativeFormRule::cashAmountPositive:
        if (const CashRow* row = cashRow())
            return {row->amount, row->amountMessage};
        break;
    }
    return {nullptr, nullptr};
}

// Null under the same conditions as refusalPlace, so there may be a refusal in the view model and
// still no widget to return.
QWidget* ComparativeControlsColumn::refusedEntry() const
{
    return refusalPlace().first;
}

QWidget* ComparativeControlsColumn::refusalLine() const
{
    return refusalPlace().second;
}

// Clears first and shows afterwards, so at most one line carries the form's refusal and an
// outdated one does not linger under another field. Passing the column itself to clearMessage and
// showMessage marks these messages as its own.
void ComparativeControlsColumn::showFormRefusal()
{
    // The column speaks for the form: a field's own refusal of typed text is left alone.
    for (ConsoleFieldMessage* line : findChildren<ConsoleFieldMessage*>())
        line->clearMessage(this);
    const auto [entry, line] = refusalPlace();
    // A line that still has text after the clearing holds the field's own message, which is not
    // overwritten. A line is returned only when there is a refusal, so reading formRefusal() here
    // without another check is sound.
    if (line && line->message().isEmpty())
        line->showMessage(m_viewModel.formRefusal()->message, this);
}
