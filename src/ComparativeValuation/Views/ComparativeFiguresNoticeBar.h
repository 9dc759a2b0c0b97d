#pragma once

class ComparativeValuationViewModel;
class ConsoleBannerBar;
class QWidget;

// Where the figures of a valuation are shown, the notice of what they were valued for while the
// form holds other inputs (the view model's figuresNotice): a card that stands until the figures
// are the form's again, with no dismiss, and is hidden otherwise.
namespace ComparativeFiguresNoticeBar {

ConsoleBannerBar* create(ComparativeValuationViewModel& viewModel, QWidget* parent);

} // namespace ComparativeFiguresNoticeBar
