/*
 * Implements a search pop-up whose panel is built once by buildPanel: a red title bar, a read-only
 * field showing the chosen search category, a folding category menu, a field for the search term,
 * and cancel and confirm buttons. When the config has a menu image, the menu button toggles the
 * menu through MenuhideAction and fades it in; choosing a row copies it into the category field
 * and folds the menu again. layoutPanel places everything from the panel width. Confirm passes the
 * category and the term to the delegate and hides the pop-up, but only while state() is 0.
 */
#include "SearchPopupView.h"

#include "PopupPanelStyle.h"

#include "core/Clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
constexpr int SearchPanelHeight = 215;
constexpr int TitleHeight = 40;
constexpr int MenuRowHeight = 35;
constexpr qreal MenuFoldedOpacity = 0.2;

// Both fields share a 6-pixel sliced border image as their frame.
QString fieldStyle() {
    return QStringLiteral("QLineEdit { font-size: 16px; color: black; border-image: "
                          "url(:/images/home/ruletextfield.png) 6 6 6 6; border-width: 6px; padding: 0; }");
}
} // namespace

SearchPopupView::Config SearchPopupView::ruleSearch() {
    return {{QStringLiteral("产品名称"), QStringLiteral("生产企业"), QStringLiteral("产品规格")},
            QStringLiteral(":/images/home/rulemenu.png"),
            QStringLiteral("rulesearchcell")};
}

// With no menu image the menu button gets no icon and no click handler, so the single category
// cannot be changed.
SearchPopupView::Config SearchPopupView::shopNameSearch() {
    return {{QStringLiteral("门店名称")}, QString(), QStringLiteral("integersearchcell")};
}

SearchPopupView::SearchPopupView(const Config &config, QObject *parent)
    : PopupView(parent)
    , m_config(config) {}

QRect SearchPopupView::panelGeometry(const QSize &windowSize) const {
    const double w = windowSize.width();
    const double h = windowSize.height();
    // Example: a 375 x 667 window gives a panel width of 375 / 1.4 ≈ 267.9, x ≈ 53.6 and y ≈
    // 111.2, with a fixed height of 215, before toRect rounds them to whole pixels.
    return QRectF((w - w / 1.4) / 2, h / 6, w / 1.4, SearchPanelHeight).toRect();
}

void SearchPopupView::buildPanel(QWidget *panel) {
    m_mainView = panel;

    m_titleLabel = new QLabel(panel);
    m_titleLabel->setObjectName(QStringLiteral("searchTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(
        QStringLiteral("color: white; font-size: 17px; font-weight: bold; background: %1;")
            .arg(PopupPanelStyle::red()));

    m_centerView = new QWidget(panel);
    m_centerView->setObjectName(QStringLiteral("centerView"));
    m_centerView->setAttribute(Qt::WA_StyledBackground);
    m_centerView->setStyleSheet(QStringLiteral("#centerView { background: white; }"));

    m_textfield1 = new QLineEdit(m_centerView);
    m_textfield1->setObjectName(QStringLiteral("textfield1"));
    m_textfield1->setReadOnly(true);
    m_textfield1->setFocusPolicy(Qt::NoFocus);
    // Clicks pass through this field to what lies beneath, and it never takes focus or edits; only
    // the menu sets its text.
    m_textfield1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textfield1->setStyleSheet(fieldStyle());
    // An empty menu list leaves the field empty.
    m_textfield1->setText(m_config.menuArray.value(0));

    m_menuButton = new QPushButton(m_centerView);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setFlat(true);
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    m_menuButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    if (!m_config.menuButtonImage.isEmpty()) {
        m_menuButton->setCursor(Qt::PointingHandCursor);
        m_menuButton->setIcon(QIcon(m_config.menuButtonImage));
        m_menuButton->setIconSize(QSize(31, 31));
        connect(m_menuButton, &QPushButton::clicked, this, &SearchPopupView::MenuhideAction);
    }

    m_textfield2 = new QLineEdit(m_centerView);
    m_textfield2->setObjectName(QStringLiteral("textfield2"));
    m_textfield2->setStyleSheet(fieldStyle());

    QPushButton *cancel = PopupPanelStyle::cancelButton(m_centerView);
    connect(cancel, &QPushButton::clicked, this, &SearchPopupView::cancelAction);
    QPushButton *confirm = PopupPanelStyle::confirmButton(m_centerView);
    connect(confirm, &QPushButton::clicked, this, &SearchPopupView::MakeSureAction);

    m_tableView = new QListWidget(m_centerView);
    m_tableView->setObjectName(m_config.cellIdentifier);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMenuOpacity(1.0);
    for (const QString &entry : std::as_const(m_config.menuArray)) {
        auto *item = new QListWidgetItem(entry);
        item->setSizeHint(QSize(0, MenuRowHeight));
        m_tableView->addItem(item);
    }
    connect(m_tableView, &QListWidget::clicked, this,
            [this](const QModelIndex &index) { selectMenuRow(index.row()); });

    layoutPanel();
    // The menu starts folded away.
    m_menuShow = -1;
    MenuhideAction();
}

QAbstractButton *SearchPopupView::defaultButton() const {
    return m_centerView ? m_centerView->findChild<QPushButton *>(QStringLiteral("confirmButton")) : nullptr;
}

void SearchPopupView::layoutPanel() {
    // Before the panel has a width, a width of 268 is assumed.
    const int pw = m_mainView->width() > 0 ? m_mainView->width() : 268;
    m_titleLabel->setGeometry(0, 0, pw, TitleHeight);
    m_centerView->setGeometry(0, TitleHeight, pw, SearchPanelHeight - TitleHeight);
    const int fieldWidth = pw - 30;
    m_textfield1->setGeometry(15, 20, fieldWidth, 32);
    // With pw 268 the field spans x 15 to 253, and the 31-wide button sits at 222, over its right
    // end.
    m_menuButton->setGeometry(fieldWidth - 30 + 15 - 1, 20, 31, 31);
    m_textfield2->setGeometry(15, 20 + 48 + 5, fieldWidth, 32);
    m_centerView->findChild<QPushButton *>(QStringLiteral("cancelButton"))
        ->setGeometry(15, 130, pw / 2 - 30, 30);
    m_centerView->findChild<QPushButton *>(QStringLiteral("confirmButton"))
        ->setGeometry(pw / 2 + 15, 130, pw / 2 - 30, 30);
    // The menu opens just under the category field (20 + 32 = 52), with one 35-pixel row per entry
    // plus 10: three entries give 115.
    m_tableView->setGeometry(15, 52, fieldWidth, MenuRowHeight * int(m_config.menuArray.size()) + 10);
}

void SearchPopupView::BtnTouchShow(const QString &title, const QString &content) {
    m_title = title;
    m_content = content;
    // When state() is 0 this call hides the pop-up instead; the title and content are still stored
    // first.
    if (state() == 0) {
        hideExtendedChooseView();
        return;
    }
    show();
    m_titleLabel->setText(m_title);
    layoutPanel();
    m_textfield2->setFocus();
}

void SearchPopupView::MenuhideAction() {
    if (!m_tableView)
        return;
    // A running fade is stopped first so it cannot keep raising the opacity after a fold.
    if (m_menuAnimation)
        m_menuAnimation->stop();
    // m_menuShow 0 marks the menu as folded and -1 as open; each call flips it.
    if (m_menuShow == 0) {
        m_menuShow = -1;
        m_tableView->show();
        m_tableView->raise();
        fadeMenuIn();
    } else {
        m_menuShow = 0;
        setMenuOpacity(MenuFoldedOpacity);
        m_tableView->hide();
    }
}

void SearchPopupView::fadeMenuIn() {
    setMenuOpacity(MenuFoldedOpacity);
    const int duration = Clock::scaled(MenuFadeInMs);
    // A scaled duration of zero or less skips the animation and shows the menu fully opaque at
    // once.
    if (duration <= 0) {
        setMenuOpacity(1.0);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("menuFade"));
    animation->setStartValue(MenuFoldedOpacity);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &opacity) { setMenuOpacity(opacity.toReal()); });
    m_menuAnimation = animation;
    // The animation deletes itself when it finishes or is stopped.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchPopupView::setMenuOpacity(qreal opacity) {
    // The menu's own colours carry the opacity: a graphics effect inside the pop-up's fading one cannot
    // paint.
    m_menuOpacity = opacity;
    // Example: the folded opacity 0.2 gives alpha 51, and full opacity gives 255.
    const int alpha = qRound(opacity * 255);
    m_tableView->setStyleSheet(
        QStringLiteral("QListWidget { background: rgba(255,255,255,%1); outline: none; } "
                       "QListWidget::item { color: rgba(0,0,0,%1); font-size: 17px; "
                       "border-bottom: 1px solid rgba(220,220,220,%1); }")
            .arg(alpha));
}

void SearchPopupView::selectMenuRow(int row) {
    if (row < 0 || row >= m_config.menuArray.size())
        return;
    m_textfield1->setText(m_config.menuArray.at(row));
    // Setting -1 makes the call below fold the menu whatever its state was.
    m_menuShow = -1;
    MenuhideAction();
}

void SearchPopupView::MakeSureAction() {
    if (state() != 0)
        return;
    // The delegate gets the category text first and the search term second.
    if (m_delegate)
        m_delegate->RightButtonAction(m_textfield1->text(), m_textfield2->text());
    hideExtendedChooseView();
}

void SearchPopupView::cancelAction() {
    hideExtendedChooseView();
}

void SearchPopupView::hideExtendedChooseView() {
    if (state() != 0)
        return;
    hide();
}
