/*
 * Drives the single progress HUD of the process. Each public call posts a lambda to HudController,
 * which applies it later on the main queue. The controller edits the shared HudState and refresh()
 * either presents a HudView at the HUD level of the current overlay layer or takes it out of the
 * window. While the HUD blocks, the view swallows mouse events and installs an application-wide
 * key filter. Touches and keys that the installed passages allow still go through. The key filter
 * runs the queued operations first, so a key sees the HUD as the latest calls left it.
 */
#include "platform/overlays/ProgressHUD.h"

#include "core/Clock.h"
#include "platform/overlays/OverlayLayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {
using Mark = ProgressHUD::Mark;

// Both passages are function-local statics created on first use. They stay empty, and let nothing
// through, until a setter fills them.
ProgressHUD::TouchPassage &touchPassage() {
    static ProgressHUD::TouchPassage passage;
    return passage;
}

ProgressHUD::KeyPassage &keyPassage() {
    static ProgressHUD::KeyPassage passage;
    return passage;
}

// Runs the HUD operations asked for so far (defined with the controller below).
void applyQueuedOperations();

// ShortcutOverride is counted so that swallowing it keeps shortcuts from firing. InputMethod is
// counted so that composed text is stopped too.
bool isKeyboardEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
           type == QEvent::InputMethod;
}

struct HudState {
    bool showing = false;
    QString status;
    Mark mark = Mark::None;
    bool blocksTouches = false;
    // A null value means no timed hiding is pending.
    QDateTime hidesAt;
};

// Covers the window; when it blocks touches it swallows them, otherwise they pass through it.
class HudView : public QWidget {
public:
    HudView() {
        setObjectName(QStringLiteral("progressHUD"));
        // Only the box and its mark are painted, so the screen under the rest of the HUD stays
        // visible.
        setAttribute(Qt::WA_NoSystemBackground);
        m_spin.setInterval(80);
        QObject::connect(&m_spin, &QTimer::timeout, this, [this] {
            // 30° every 80 ms is one full turn in 12 steps, about 0.96 s.
            m_angle = (m_angle + 30) % 360;
            // Only the spinner turns: what lies under the rest of the HUD is not painted again.
            update(QRect(spinnerCentre(box(statusFontMetrics())) - QPoint(20, 20), QSize(41, 41)));
        });
    }

    void present(const HudState &state) {
        m_state = state;
        // A non-blocking HUD lets clicks fall through to the widgets below. A blocking one
        // receives them in the mouse handlers.
        setAttribute(Qt::WA_TransparentForMouseEvents, !state.blocksTouches);
        blockKeys(state.blocksTouches);
        if (state.mark == Mark::Spinner)
            m_spin.start();
        else
            m_spin.stop();
        update();
    }

    void stop() {
        m_spin.stop();
        // The key filter is removed before the view leaves the window, so it no longer affects
        // keys.
        blockKeys(false);
    }

protected:
    // While it blocks touches, the keys of its window reach nothing either: the focused field, Tab, and
    // Space or Enter on a button are as far out of reach as the mouse keeps them. A key comes to the
    // window's QWindow before the focused widget, so a filter that watches widgets only (the barcode
    // wedge) never sees one swallowed there, whichever of the two filters came first.
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Keys of other windows are left alone before the queue is run.
        if (!isKeyboardEvent(event->type()) || !isInMyWindow(watched))
            return false;
        // A key pressed after the HUD was dismissed finds it gone, even when the dismissal is still queued
        // (a reply's handler dismisses the HUD and shows an alert at once: the alert takes the key).
        applyQueuedOperations();
        // The queued operations may have stopped the blocking or removed the view, so both are
        // checked again.
        if (!m_blocksKeys || !isInMyWindow(watched))
            return false;
        if (event->type() == QEvent::KeyPress && keyPassage() &&
            keyPassage()(static_cast<QKeyEvent *>(event))) {
            QWidget *phone = window();
            // The copy sent to the window passes through this filter again. Letting it through
            // here delivers it instead of looping.
            if (watched == phone || watched == phone->windowHandle())
                return false;
            // Handed to the window itself, past whatever has the focus under the HUD.
            const auto *key = static_cast<QKeyEvent *>(event);
            // The copy keeps the key, text, modifiers, auto-repeat and count, and it goes to the
            // window rather than the focused widget.
            QKeyEvent passed(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                             ushort(key->count()));
            QCoreApplication::sendEvent(phone, &passed);
            return true;
        }
        // An accepted shortcut override keeps any shortcut from running; the key press then comes here too.
        event->accept();
        return true;
    }

    // A blocking HUD swallows touches, except those the window lets through (the back button): they go
    // on to that widget, press, moves and release alike.
    void mousePressEvent(QMouseEvent *event) override {
        // The target is chosen once, at the press. Moves and the release follow it, so a drag that
        // starts on the back button stays with it.
        m_passTo = nullptr;
        if (touchPassage())
            m_passTo = touchPassage()(window(), mapTo(window(), event->position().toPoint()));
        passOn(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override { passOn(event); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        passOn(event);
        m_passTo = nullptr;
    }

    QFont statusFont() const {
        QFont font = this->font();
        font.setPixelSize(15);
        return font;
    }
    QFontMetrics statusFontMetrics() const { return QFontMetrics(statusFont()); }
    // The dark box in the middle, sized to the status text.
    QRect box(const QFontMetrics &metrics) const {
        // Status text wraps at 200 px. Example: text bounds of 150×18 give a box of 184×110, and
        // an empty status gives 100×100.
        const QRect textBounds =
            metrics.boundingRect(QRect(0, 0, 200, 400), Qt::TextWordWrap | Qt::AlignHCenter, m_state.status);
        const int boxWidth = std::max(100, textBounds.width() + 34);
        const int boxHeight = 100 + (m_state.status.isEmpty() ? 0 : textBounds.height() - 8);
        return QRect(QPoint((width() - boxWidth) / 2, (height() - boxHeight) / 2),
                     QSize(boxWidth, boxHeight));
    }
    // The mark sits 38 px below the box's top, and the status text starts 68 px down, beneath the
    // mark.
    static QPoint spinnerCentre(const QRect &box) { return QPoint(box.center().x(), box.top() + 38); }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(statusFont());
        // The box is measured with the same font as the spinner timer's repaint area, so that area
        // lands on the spinner.
        const QRect box = this->box(painter.fontMetrics());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 200));
        painter.drawRoundedRect(box, 10, 10);

        const QPoint centre = spinnerCentre(box);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        switch (m_state.mark) {
        case Mark::Spinner:
            for (int i = 0; i < 12; ++i) {
                const double angle = (m_angle + i * 30) * M_PI / 180.0;
                QColor colour(Qt::white);
                // The twelve spokes go from 15% to full opacity as they run round, so the
                // brightest spoke leads at m_angle + 330°.
                colour.setAlphaF(0.15 + 0.85 * i / 11.0);
                painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(centre + QPoint(int(9 * std::cos(angle)), int(9 * std::sin(angle))),
                                 centre + QPoint(int(17 * std::cos(angle)), int(17 * std::sin(angle))));
            }
            break;
        case Mark::Error:
            painter.drawLine(centre + QPoint(-12, -12), centre + QPoint(12, 12));
            painter.drawLine(centre + QPoint(12, -12), centre + QPoint(-12, 12));
            break;
        case Mark::Success: {
            QPainterPath tick;
            tick.moveTo(centre + QPoint(-14, 0));
            tick.lineTo(centre + QPoint(-4, 10));
            tick.lineTo(centre + QPoint(15, -11));
            painter.drawPath(tick);
            break;
        }
        case Mark::None:
            break;
        }
        painter.setPen(Qt::white);
        painter.drawText(QRect(box.left() + 16, box.top() + 68, box.width() - 32, box.height() - 76),
                         Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, m_state.status);
    }

private:
    void blockKeys(bool block) {
        // The filter is installed and removed only when the mode really changes, so each install
        // is paired with one removal.
        if (block == m_blocksKeys)
            return;
        m_blocksKeys = block;
        if (block)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    bool isInMyWindow(QObject *receiver) const {
        // A view that was removed from its window has no parent. It then belongs to no window and
        // filters nothing.
        QWidget *phone = parentWidget() ? window() : nullptr;
        if (!phone || !isVisible())
            return false;
        if (receiver == phone->windowHandle())
            return true;
        auto *widget = qobject_cast<QWidget *>(receiver);
        return widget && widget->window() == phone;
    }

    void passOn(QMouseEvent *event) {
        // The event is accepted even when nothing takes it, so it never reaches the widgets under
        // the HUD.
        event->accept();
        if (!m_passTo)
            return;
        // The position is recomputed from the global point into the target's own coordinates.
        const QPointF position = m_passTo->mapFromGlobal(event->globalPosition());
        QMouseEvent passed(event->type(), position, event->scenePosition(), event->globalPosition(),
                           event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
        QCoreApplication::sendEvent(m_passTo, &passed);
    }

    HudState m_state;
    QTimer m_spin;
    int m_angle = 0;
    QPointer<QWidget> m_passTo;
    bool m_blocksKeys = false;
};

// Owns the state and applies the operations, each on the main queue in call order.
class HudController : public QObject {
public:
    static HudController &instance() {
        // The controller is heap-allocated with the application object as its parent, so an
        // application must exist before the first call.
        static HudController *controller = new HudController(QCoreApplication::instance());
        return *controller;
    }

    explicit HudController(QObject *parent)
        : QObject(parent) {
        m_hideTimer.setSingleShot(true);
        connect(&m_hideTimer, &QTimer::timeout, this, [this] { hideNow(); });
    }

    ~HudController() override { delete m_view; }

    void post(std::function<void()> operation) {
        // Queued calls run on a later turn of the event loop, in the order they were posted.
        QMetaObject::invokeMethod(this, std::move(operation), Qt::QueuedConnection);
    }

    void showBusy(const QString &status, bool blocks) {
        // A busy HUD has no timed hiding. It stays until a dismissal.
        cancelTimedHiding();
        m_state.showing = true;
        m_state.status = status;
        m_state.mark = Mark::Spinner;
        m_state.blocksTouches = blocks;
        refresh();
    }

    void showMark(const QString &status, Mark mark, double seconds) {
        m_state.showing = true;
        m_state.status = status;
        m_state.mark = mark;
        // An error or success HUD never blocks touches, even when it replaces a blocking busy HUD.
        m_state.blocksTouches = false;
        hideAfter(seconds);
        refresh();
    }

    void dismissWithMark(const QString &status, Mark mark, double seconds) {
        // With nothing showing, a dismissal with a mark shows nothing.
        if (!m_state.showing)
            return;
        m_state.status = status;
        m_state.mark = mark;
        hideAfter(seconds);
        refresh();
    }

    void hideNow() {
        cancelTimedHiding();
        // Resetting the whole state also clears the status and mark, so the getters report an
        // empty HUD.
        m_state = HudState{};
        refresh();
    }

    const HudState &state() const { return m_state; }

private:
    void cancelTimedHiding() {
        m_hideTimer.stop();
        m_state.hidesAt = QDateTime();
    }

    void hideAfter(double seconds) {
        cancelTimedHiding();
        // Negative delays count as zero. Example: 1.5 s gives 1500 ms, which is added unscaled to
        // hidesAt while the timer runs the scaled value.
        const int milliseconds = int(std::lround(std::max(0.0, seconds) * 1000));
        m_state.hidesAt = Clock::now().addMSecs(milliseconds);
        m_hideTimer.start(Clock::scaled(milliseconds));
    }

    void refresh() {
        if (!m_state.showing) {
            if (m_view) {
                m_view->stop();
                OverlayLayer::removeFromWindow(m_view);
            }
            return;
        }
        OverlayLayer *layer = OverlayLayer::current();
        // Without a window the state still says showing but nothing is drawn. The next refresh
        // with a layer presents it.
        if (!layer)
            return;
        if (!m_view)
            m_view = new HudView;
        m_view->present(m_state);
        // add() runs on every refresh, fitting the view to the window and restacking it above the
        // other overlays.
        layer->add(m_view, OverlayLayer::Hud);
    }

    HudState m_state;
    QTimer m_hideTimer;
    QPointer<HudView> m_view;
};

void applyQueuedOperations() {
    // Delivers the controller's pending queued calls synchronously, in order, without waiting for
    // the event loop.
    QCoreApplication::sendPostedEvents(&HudController::instance(), QEvent::MetaCall);
}
} // namespace

void ProgressHUD::show(const QString &status) {
    HudController &hud = HudController::instance();
    // The status is captured by value, so the caller's string may change after the call.
    hud.post([&hud, status] { hud.showBusy(status, true); });
}

void ProgressHUD::showNonBlocking(const QString &status) {
    HudController &hud = HudController::instance();
    hud.post([&hud, status] { hud.showBusy(status, false); });
}

void ProgressHUD::showError(const QString &status, double seconds) {
    HudController &hud = HudController::instance();
    hud.post([&hud, status, seconds] { hud.showMark(status, Mark::Error, seconds); });
}

void ProgressHUD::showSuccess(const QString &status, double seconds) {
    HudController &hud = HudController::instance();
    hud.post([&hud, status, seconds] { hud.showMark(status, Mark::Success, seconds); });
}

void ProgressHUD::dismiss() {
    HudController &hud = HudController::instance();
    hud.post([&hud] { hud.hideNow(); });
}

void ProgressHUD::dismissIfBlocking() {
    HudController &hud = HudController::instance();
    hud.post([&hud] {
        // The blocking test uses the state when the operation runs. A non-blocking HUD from an
        // earlier queued call is therefore left showing.
        if (hud.state().showing && hud.state().blocksTouches)
            hud.hideNow();
    });
}

void ProgressHUD::dismissWithError(const QString &status, double seconds) {
    HudController &hud = HudController::instance();
    hud.post([&hud, status, seconds] { hud.dismissWithMark(status, Mark::Error, seconds); });
}

void ProgressHUD::dismissWithSuccess(const QString &status, double seconds) {
    HudController &hud = HudController::instance();
    hud.post([&hud, status, seconds] { hud.dismissWithMark(status, Mark::Success, seconds); });
}

bool ProgressHUD::isShowing() {
    // The getters read the state as of the last applied operation. Operations still queued are not
    // reflected until the loop runs or flush() is called.
    return HudController::instance().state().showing;
}

QString ProgressHUD::status() {
    return HudController::instance().state().status;
}

ProgressHUD::Mark ProgressHUD::mark() {
    return HudController::instance().state().mark;
}

bool ProgressHUD::blocksTouches() {
    return HudController::instance().state().blocksTouches;
}

QDateTime ProgressHUD::hidesAt() {
    return HudController::instance().state().hidesAt;
}

void ProgressHUD::setTouchPassage(TouchPassage passage) {
    touchPassage() = std::move(passage);
}

void ProgressHUD::setKeyPassage(KeyPassage passage) {
    keyPassage() = std::move(passage);
}

void ProgressHUD::flush() {
    applyQueuedOperations();
}

void ProgressHUD::reset() {
    flush();
    // After flushing, hiding directly stops any timer and removes the view, so no pending hide
    // fires later.
    HudController::instance().hideNow();
}
