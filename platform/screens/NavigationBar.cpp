/*
 * Lays out a navigation bar from a NavigationItem: a left widget, right buttons packed from the
 * right edge, and a centred title label or title view. It sits in a band below the status-bar
 * height. setItem() ties the bar to an item whose changes or destruction call rebuild(). rebuild()
 * clears the old widgets, makes new ones, and lets relayout() place them, which it does again on
 * each resize. Buttons the bar makes are tracked in m_ownButtons and deleted on each rebuild.
 * Custom and title views belong to their items and are only hidden.
 */
#include "platform/screens/NavigationBar.h"

#include "platform/screens/BarButtonItem.h"
#include "platform/screens/NavigationBarStyle.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NavigationItem.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int SideMargin = 8;
constexpr int ItemSpacing = 4;

// The automatic back button: a chevron in the tint colour, with the back title only on an unstyled bar.
class BackArrowButton : public QAbstractButton {
public:
    explicit BackArrowButton(QWidget *parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("automaticBackButton"));
        // The button has no focus policy, so a tap on the bar does not take the focus from a field
        // being edited.
        setFixedSize(44, 44);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = NavigationBarStyle::tintColor();
        if (isDown())
            tint.setAlphaF(0.5);
        painter.setPen(QPen(tint, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const int midY = height() / 2;
        QPainterPath chevron;
        // The chevron points left: it starts 10 px above centre at x = 18, meets the middle at x =
        // 8, and returns.
        chevron.moveTo(18, midY - 10);
        chevron.lineTo(8, midY);
        chevron.lineTo(18, midY + 10);
        painter.drawPath(chevron);
    }
};

// A bar button made for a text or image item.
class ItemButton : public QAbstractButton {
public:
    ItemButton(BarButtonItem *item, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(item) {
        setFocusPolicy(Qt::NoFocus);
        setText(item->text());
        setIcon(item->image());
        setEnabled(item->isEnabled());
        // A click goes through trigger(), so a disabled item ignores it even though the button's
        // enabled state was read only once.
        connect(this, &QAbstractButton::clicked, item, &BarButtonItem::trigger);
        QFont font;
        font.setPixelSize(16);
        setFont(font);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Example: a text 60 px wide gives a 68×44 button. An empty or narrow text keeps the 44 px
        // minimum.
        setFixedSize(std::max(44, text().isEmpty() ? 44 : textWidth + 8), 44);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QColor tint = NavigationBarStyle::tintColor();
        if (isDown() || !isEnabled())
            tint.setAlphaF(0.5);
        // An icon, when present, is drawn centred at up to 30×30 in place of the text.
        if (!icon().isNull()) {
            const QSize size = icon().actualSize(QSize(30, 30));
            icon().paint(&painter,
                         QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
            return;
        }
        painter.setPen(tint);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    BarButtonItem *m_item;
};
} // namespace

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this)) {
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
}

void NavigationBar::setItem(NavigationItem *item, bool showsBackButton) {
    // The old item's signals to this bar are cut so it can no longer rebuild a bar that has moved
    // on.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    m_showsBackButton = showsBackButton;
    if (m_item) {
        connect(m_item, &NavigationItem::changed, this, &NavigationBar::rebuild);
        connect(m_item, &QObject::destroyed, this, &NavigationBar::rebuild);
    }
    rebuild();
}

QString NavigationBar::titleText() const {
    return m_item ? m_item->title() : QString();
}

QAbstractButton *NavigationBar::backButton() const {
    // Finds the automatic back button among the bar's own buttons, whether or not it is shown.
    for (QWidget *widget : m_ownButtons) {
        if (widget->objectName() == QLatin1String("automaticBackButton"))
            return static_cast<QAbstractButton *>(widget);
    }
    return nullptr;
}

QAbstractButton *NavigationBar::shownBackButton() const {
    auto *button = qobject_cast<QAbstractButton *>(m_left.data());
    if (!button || !isVisible() || !button->isVisible() || !button->isEnabled())
        return nullptr;
    const QString name = button->objectName();
    // Besides the automatic button, a custom left view counts as back only when it is named
    // "backButton" and is visible and enabled.
    return name == QLatin1String("automaticBackButton") || name == QLatin1String("backButton") ? button
                                                                                               : nullptr;
}

QList<QWidget *> NavigationBar::rightWidgets() const {
    QList<QWidget *> widgets;
    for (const auto &widget : m_right) {
        // Right views that their items have already deleted are skipped.
        if (widget)
            widgets.append(widget);
    }
    return widgets;
}

void NavigationBar::clearButtons() {
    // Only the widgets the bar created are deleted. Custom and title views are hidden and their
    // pointers dropped.
    qDeleteAll(m_ownButtons);
    m_ownButtons.clear();
    // Custom views stay with their items; they only leave the bar's face.
    if (m_left)
        m_left->hide();
    for (const auto &widget : m_right) {
        if (widget)
            widget->hide();
    }
    if (m_titleView)
        m_titleView->hide();
    m_left = nullptr;
    m_right.clear();
    m_titleView = nullptr;
}

QWidget *NavigationBar::widgetFor(BarButtonItem *item) {
    if (QWidget *custom = item->customView()) {
        // A custom view is reparented into the bar, but the item still deletes it.
        custom->setParent(this);
        custom->show();
        return custom;
    }
    auto *button = new ItemButton(item, this);
    button->show();
    m_ownButtons.append(button);
    return button;
}

void NavigationBar::rebuild() {
    clearButtons();
    NavigationItem *item = m_item;
    m_title->setText(item ? item->title() : QString());
    if (item && item->titleView()) {
        m_titleView = item->titleView();
        m_titleView->setParent(this);
        m_titleView->show();
    }
    // A title view replaces the plain title label.
    m_title->setVisible(!m_titleView);

    // The item's own left button wins over the automatic back button. Back is made only when the
    // bar asks for it and the item does not hide it, which includes having no item at all.
    if (item && item->leftBarButtonItem()) {
        m_left = widgetFor(item->leftBarButtonItem());
    } else if (m_showsBackButton && !(item && item->hidesBackButton())) {
        auto *back = new BackArrowButton(this);
        connect(back, &QAbstractButton::clicked, this, &NavigationBar::backRequested);
        back->show();
        m_ownButtons.append(back);
        m_left = back;
    }
    if (item) {
        // Right items are placed in list order starting from the right edge, so the first item is
        // the rightmost.
        for (BarButtonItem *right : item->rightBarButtonItems())
            m_right.append(widgetFor(right));
    }
    relayout();
    update();
}

void NavigationBar::relayout() {
    const int top = NavigationController::StatusBarHeight;
    const int barHeight = NavigationController::BarHeight;
    // Each widget is centred vertically within the bar band below the status-bar height.
    auto centreVertically = [&](QWidget *widget) { return top + (barHeight - widget->height()) / 2; };
    int left = SideMargin;
    if (m_left) {
        m_left->move(left, centreVertically(m_left));
        left += m_left->width() + ItemSpacing;
    }
    int right = width() - SideMargin;
    for (const auto &widget : m_right) {
        if (!widget)
            continue;
        right -= widget->width();
        widget->move(right, centreVertically(widget));
        right -= ItemSpacing;
    }
    // The title stays centred on the bar, as wide as the buttons on both sides allow.
    const int halfWidth = std::max(0, std::min(width() / 2 - left, right - width() / 2));
    const QRect titleRect(width() / 2 - halfWidth, top, 2 * halfWidth, barHeight);
    if (m_titleView) {
        // A title view that has not been sized yet takes its size hint. It is then cut to the
        // title area and centred in it.
        QSize size = m_titleView->size().isEmpty() ? m_titleView->sizeHint() : m_titleView->size();
        size = size.boundedTo(titleRect.size());
        m_titleView->setGeometry(
            QRect(QPoint(0, 0), size).translated(titleRect.center() - QRect(QPoint(0, 0), size).center()));
    }
    // The font and colour are read from the style on each layout, so style changes show after the
    // next resize or rebuild.
    m_title->setFont(NavigationBarStyle::titleFont());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, NavigationBarStyle::titleColor());
    m_title->setPalette(palette);
    m_title->setGeometry(titleRect);
    // The title is elided with an ellipsis to the width left between the buttons.
    m_title->setText(m_title->fontMetrics().elidedText(m_item ? m_item->title() : QString(), Qt::ElideRight,
                                                       titleRect.width()));
}

void NavigationBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), NavigationBarStyle::barTintColor());
    // The bottom hairline is drawn only while no bar style is applied.
    if (!NavigationBarStyle::isApplied()) {
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
}

void NavigationBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayout();
}
