/*
 * Creates a banner that mirrors the view model's optional notice: one lambda sets both text and
 * visibility, run at creation and again on each change.
 */
#include "ComparativeValuation/Views/ComparativeFiguresNoticeBar.h"

#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleTheme.h"

namespace ComparativeFiguresNoticeBar {

ConsoleBannerBar* create(ComparativeValuationViewModel& viewModel, QWidget* parent)
{
    auto* notice = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                        ConsoleTheme::violetSoft(), QString(), parent);
    notice->setObjectName(QStringLiteral("comparativeFiguresNotice"));
    notice->setShape(ConsoleBannerBar::Shape::card);
    const auto show = [notice, &viewModel] {
        const std::optional<QString>& text = viewModel.figuresNotice();
        notice->setText(text.value_or(QString()));
        notice->setVisible(text.has_value());
    };
    QObject::connect(&viewModel, &ComparativeValuationViewModel::figuresNoticeChanged, notice,
                     show);
    // The signal tells only of later changes, so a notice already standing when the banner is made
    // has to be shown here.
    show();
    return notice;
}

} // namespace ComparativeFiguresNoticeBar
