/*
 * Manages a stack of ViewController widgets parented to an inner content widget below a
 * NavigationBar, and lets a child NavigationController be presented over the whole area. Every
 * stack change goes through transitionTo, which swaps the stack, updates the bar and sends the
 * appearance hooks in will-then-did order. It then either finishes at once or hands a position
 * step and a completion to slide. Only one slide runs per controller, because each public call
 * first runs finishTransition, which stops the animation and runs its pending completion. Calls
 * made from hooks while m_settingUp is above zero are queued by deferWhileSettingUp and replayed
 * by runDeferred once the hooks are done.
 */
#include "platform/screens/NavigationController.h"

#include "core/Clock.h"
#include "platform/overlays/ProgressHUD.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationItem.h"
#include "platform/screens/ViewController.h"

#include <QApplication>
#include <QEasingCurve>
#include <QResizeEvent>
#include <QVariantAnimation>

NavigationController::NavigationController(QWidget *parent)
    : QWidget(parent)
    , m_bar(new NavigationBar(this))
    , m_content(new QWidget(this)) {
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // A back tap is refused when the top screen's mayGoBack says no; otherwise a blocking progress
    // HUD is dismissed first and the top screen is popped with animation.
    connect(m_bar, &NavigationBar::backRequested, this, [this] {
        if (ViewController *top = topViewController(); top && !top->mayGoBack())
            return;
        ProgressHUD::dismissIfBlocking();
        popViewController(true);
    });
    // Gives the widget a default size and lays out the bar and content once, so both have geometry
    // before any parent resizes this widget.
    resize(375, 667);
    layoutStack();
}

NavigationController::NavigationController(ViewController *root, QWidget *parent)
    : NavigationController(parent) {
    // A null root leaves the stack empty.
    if (root)
        setViewControllers({root}, false);
}

NavigationController::~NavigationController() {
    // Removes the application-wide filter that slide installs, stops any running slide and drops
    // its completion without running it, so no done callback runs against a controller being
    // destroyed.
    qApp->removeEventFilter(this);
    if (m_animation)
        m_animation->stop();
    m_animationDone = {};
}

QList<ViewController *> NavigationController::viewControllers() const {
    QList<ViewController *> controllers;
    // m_stack holds QPointers, so screens deleted elsewhere become null and are skipped here.
    for (const auto &controller : m_stack) {
        if (controller)
            controllers.append(controller);
    }
    return controllers;
}

ViewController *NavigationController::topViewController() const {
    // Walks from the end past null entries, so a deleted top yields the highest living screen;
    // null when none live.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const {
    // Recurses through presented stacks: with A presenting B presenting C, it returns C's top
    // screen.
    return m_presented ? m_presented->visibleViewController() : topViewController();
}

NavigationController *NavigationController::topmostController() {
    return m_presented ? m_presented->topmostController() : this;
}

void NavigationController::pushViewController(ViewController *controller, bool animated) {
    // Null and already stacked screens are ignored, so pushing the same screen twice does nothing.
    if (!controller || viewControllers().contains(controller))
        return;
    // While hooks run, the push is queued; the QPointer lets the queued call skip a screen deleted
    // in the meantime.
    if (deferWhileSettingUp([this, target = QPointer<ViewController>(controller), animated] {
            if (target)
                pushViewController(target, animated);
        }))
        return;
    finishTransition();
    QList<ViewController *> stack = viewControllers();
    stack.append(controller);
    transitionTo(stack, true, animated);
}

ViewController *NavigationController::popViewController(bool animated) {
    if (deferWhileSettingUp([this, animated] { popViewController(animated); }))
        return nullptr;
    finishTransition();
    QList<ViewController *> stack = viewControllers();
    // The root is never popped: with one or no screens nothing changes and null is returned.
    if (stack.size() <= 1)
        return nullptr;
    // The popped screen is returned still alive; release in transitionTo only schedules its
    // deletion with deleteLater.
    ViewController *popped = stack.takeLast();
    transitionTo(stack, false, animated);
    return popped;
}

void NavigationController::popToRootViewController(bool animated) {
    if (deferWhileSettingUp([this, animated] { popToRootViewController(animated); }))
        return;
    finishTransition();
    const QList<ViewController *> stack = viewControllers();
    // At the root or with an empty stack nothing happens.
    if (stack.size() > 1)
        transitionTo({stack.first()}, false, animated);
}

void NavigationController::popToViewController(ViewController *controller, bool animated) {
    if (deferWhileSettingUp([this, target = QPointer<ViewController>(controller), animated] {
            if (target)
                popToViewController(target, animated);
        }))
        return;
    finishTransition();
    const QList<ViewController *> stack = viewControllers();
    const qsizetype index = stack.indexOf(controller);
    // Only a screen below the top counts: with [A,B,C], popping to A (index 0) keeps mid(0,1) =
    // [A]; popping to C (index 2) or to a screen not in the stack does nothing.
    if (index >= 0 && index < stack.size() - 1)
        transitionTo(stack.mid(0, index + 1), false, animated);
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers, bool animated) {
    // Held as QPointers so a deferred copy can drop screens deleted before it runs.
    QList<QPointer<ViewController>> targets(controllers.begin(), controllers.end());
    if (deferWhileSettingUp([this, targets, animated] {
            QList<ViewController *> alive;
            for (ViewController *target : targets) {
                if (target)
                    alive.append(target);
            }
            setViewControllers(alive, animated);
        }))
        return;
    finishTransition();
    QList<ViewController *> stack;
    for (ViewController *controller : controllers) {
        // Nulls and repeats are dropped and the first occurrence kept: [A,B,A,null] becomes [A,B].
        if (controller && !stack.contains(controller))
            stack.append(controller);
    }
    // The change counts as a push when the new top is not already stacked or the list is empty:
    // replacing [A,B] with [A,B,C] slides C in, replacing it with [A] slides back.
    const bool forward = stack.isEmpty() || !viewControllers().contains(stack.last());
    transitionTo(stack, forward, animated);
}

bool NavigationController::deferWhileSettingUp(std::function<void()> operation) {
    // Returns true when the operation was queued, and callers then return at once; the count
    // covers nested hook sections, so nothing runs until it is back to zero.
    if (m_settingUp == 0)
        return false;
    m_deferred.append(std::move(operation));
    return true;
}

void NavigationController::runDeferred() {
    // The count is checked on every round because a replayed operation runs its own transition,
    // whose hooks can queue more; those join the end and are run in order.
    while (m_settingUp == 0 && !m_deferred.isEmpty())
        m_deferred.takeFirst()();
}

bool NavigationController::isOnScreen() const {
    // A stack covered by a presented stack counts as off screen, so its stack changes send no
    // appearance hooks and never animate.
    return isVisible() && !m_covered;
}

QRect NavigationController::contentRect() const {
    // With the bar shown, content starts below the strip and bar, 20 + 44 = 64; a controller
    // shorter than that gets zero content height, never negative.
    const int top = m_barHidden ? 0 : StatusBarHeight + BarHeight;
    return QRect(0, top, width(), std::max(0, height() - top));
}

void NavigationController::adopt(ViewController *controller) {
    // Only a screen not yet in the content is reparented and hidden, so a screen kept across a
    // transition keeps its visibility.
    if (controller->parentWidget() != m_content) {
        controller->setParent(m_content);
        controller->hide();
    }
    controller->setNavigationController(this);
}

void NavigationController::layoutStack() {
    m_bar->setGeometry(0, 0, width(), StatusBarHeight + BarHeight);
    // The bar also hides while a presented stack covers this one.
    m_bar->setVisible(!m_barHidden && !m_contentCovered);
    m_content->setGeometry(contentRect());
    for (ViewController *controller : viewControllers())
        controller->setGeometry(m_content->rect());
    // A presented stack covers the whole controller, bar area included.
    if (m_presented)
        m_presented->setGeometry(rect());
}

void NavigationController::releaseFocusIn(QWidget *area) {
    QWidget *focus = QApplication::focusWidget();
    // Focus is cleared only when it lies inside the area; focus elsewhere in the window is left
    // alone.
    if (area && focus && (area == focus || area->isAncestorOf(focus)))
        focus->clearFocus();
}

void NavigationController::sendLeftToAll() {
    // Presented stacks are told first, deepest first through the recursion, then this stack's own
    // screens.
    if (m_presented)
        m_presented->sendLeftToAll();
    for (ViewController *controller : viewControllers())
        ViewController::sendLeft(controller);
}

void NavigationController::setContentCovered(bool covered) {
    // Setting the same state again does nothing.
    if (m_contentCovered == covered)
        return;
    m_contentCovered = covered;
    if (covered) {
        // Hidden, as a phone takes a fully covered screen out of its window: Tab reaches nothing of it,
        // and Qt hands on no focus held in it (it has none left).
        releaseFocusIn(m_content);
        releaseFocusIn(m_bar);
    }
    m_content->setVisible(!covered);
    m_bar->setVisible(!m_barHidden && !covered);
}

void NavigationController::transitionTo(const QList<ViewController *> &stack, bool push, bool animated) {
    ViewController *oldTop = topViewController();
    const QList<ViewController *> oldStack = viewControllers();
    // Screens of the old stack missing from the new one are collected as QPointers before the
    // swap, so later steps see null if one is deleted meanwhile.
    QList<QPointer<ViewController>> removed;
    for (ViewController *controller : oldStack) {
        if (!stack.contains(controller))
            removed.append(controller);
    }

    m_stack.clear();
    // Each screen of the new stack is adopted, reparented and linked to this controller, before
    // the bar or any hook sees it.
    for (ViewController *controller : stack) {
        adopt(controller);
        m_stack.append(controller);
    }
    // Removed screens are told they are leaving right after the swap, before any appearance hook.
    for (ViewController *controller : removed) {
        if (controller)
            ViewController::sendLeft(controller);
    }
    ViewController *newTop = topViewController();
    // The bar gets a back button whenever more than one screen remains, and a null item when the
    // stack is empty.
    m_bar->setItem(newTop ? newTop->navigationItem() : nullptr, m_stack.size() > 1);
    emit stackChanged();

    // Deletes removed screens later unless they are back in the stack by then, and unlinks a
    // screen only while it is still linked here, so one moved to another controller keeps its
    // link.
    auto release = [this](const QList<QPointer<ViewController>> &controllers) {
        for (ViewController *controller : controllers) {
            if (!controller || m_stack.contains(controller))
                continue;
            controller->hide();
            if (controller->navigationController() == this)
                controller->setNavigationController(nullptr);
            controller->deleteLater();
        }
    };
    // Same top, as when [A,B,C] becomes [A,C]: no hooks and no slide, and the removed screens are
    // released at once.
    if (newTop == oldTop) {
        release(removed);
        return;
    }

    // The screen that goes keeps no focus: typing during the slide must not reach it, and hiding it at the
    // end would hand its focus to the next widget in the window.
    releaseFocusIn(oldTop);
    const bool onScreen = isOnScreen();
    // A slide needs the stack on screen, both an old and a new top and a non-zero scaled duration;
    // otherwise the change is immediate and the hooks are told it is not animated.
    animated = animated && onScreen && oldTop && newTop && Clock::scaled(TransitionMs) > 0;
    if (onScreen) {
        // Hooks run with m_settingUp raised, so stack calls they make are queued instead of
        // nesting into this half-built transition; the order is load, old top will-disappear, new
        // top will-appear.
        ++m_settingUp;
        if (newTop)
            newTop->loadViewIfNeeded();
        if (oldTop)
            oldTop->sendWillDisappear(animated);
        if (newTop)
            newTop->sendWillAppear(animated);
        --m_settingUp;
    }
    if (newTop) {
        newTop->setGeometry(m_content->rect());
        newTop->show();
        newTop->raise();
    }
    // On a pop the old top is raised above the new one so it slides off over it; on a push the new
    // top, raised just above, covers the old one.
    if (!push && oldTop)
        oldTop->raise();

    QPointer<ViewController> incoming = newTop;
    QPointer<ViewController> outgoing = oldTop;
    // Puts both screens back at the origin, hides the old top, sends the did hooks when the change
    // began on screen, then releases removed screens; it captures QPointers because it can run
    // later from finishTransition.
    auto done = [this, incoming, outgoing, removed, onScreen, animated, release] {
        if (incoming)
            incoming->move(0, 0);
        if (outgoing) {
            outgoing->move(0, 0);
            outgoing->hide();
        }
        if (onScreen) {
            if (outgoing)
                outgoing->sendDidDisappear(animated);
            if (incoming)
                incoming->sendDidAppear(animated);
        }
        release(removed);
    };
    // Immediate path: the completion runs now, then the calls queued by the hooks.
    if (!animated) {
        done();
        runDeferred();
        return;
    }
    const int width = m_content->width();
    // On a push the new top enters from the right while the old one shifts left by up to 30% of
    // the width: with width 375 at t = 0.5, incoming x = 187 and outgoing x = -56. A pop runs the
    // same motion backwards.
    slide(
        [incoming, outgoing, push, width](qreal t) {
            if (push) {
                if (incoming)
                    incoming->move(int(width * (1 - t)), 0);
                if (outgoing)
                    outgoing->move(-int(width * 0.3 * t), 0);
            } else {
                if (incoming)
                    incoming->move(-int(width * 0.3 * (1 - t)), 0);
                if (outgoing)
                    outgoing->move(int(width * t), 0);
            }
        },
        done);
    // Queued calls run while the slide is going; each starts with finishTransition, so a queued
    // push ends this slide at once.
    runDeferred();
}

void NavigationController::slide(std::function<void(qreal)> step, std::function<void()> done) {
    // An earlier slide is ended, with its completion run, before this one starts; step(0) puts the
    // widgets at their start positions before the first frame.
    finishTransition();
    step(0);
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(Clock::scaled(TransitionMs));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [step](const QVariant &value) { step(value.toReal()); });
    // On a normal end, finishTransition runs the stored completion and removes the filter.
    connect(animation, &QVariantAnimation::finished, this, [this] { finishTransition(); });
    m_animation = animation;
    m_animationDone = std::move(done);
    // The filter is application-wide and is removed only by finishTransition or the destructor.
    qApp->installEventFilter(this);
    // DeleteWhenStopped frees the animation, and the QPointer in m_animation then reads null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool NavigationController::eventFilter(QObject *watched, QEvent *event) {
    // Swallows mouse presses, releases and double clicks aimed at this controller or any
    // descendant, a presented stack included, while the filter is installed; all other events pass
    // through.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && (widget == this || isAncestorOf(widget));
}

void NavigationController::finishTransition() {
    // With no slide running, this only removes the filter.
    qApp->removeEventFilter(this);
    if (m_animation) {
        QVariantAnimation *animation = m_animation;
        m_animation = nullptr;
        // Disconnecting first keeps the finished signal emitted by stop() from calling back into
        // this method.
        animation->disconnect(this);
        animation->stop();
    }
    if (m_animationDone) {
        // The completion is moved out and cleared before it runs, so a completion that starts a
        // new transition, and so calls this again, cannot run twice.
        auto done = std::move(m_animationDone);
        m_animationDone = {};
        done();
    }
}

bool NavigationController::isInTransition() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void NavigationController::presentViewController(ViewController *controller, bool animated,
                                                 std::function<void()> completion) {
    // A bare screen is wrapped in a new controller with it as root; the wrapper is deleted on
    // dismissal like any presented stack.
    if (controller)
        presentViewController(new NavigationController(controller), animated, std::move(completion));
}

void NavigationController::presentViewController(NavigationController *controller, bool animated,
                                                 std::function<void()> completion) {
    // Presenting null or this controller itself does nothing.
    if (!controller || controller == this)
        return;
    if (deferWhileSettingUp(
            [this, target = QPointer<NavigationController>(controller), animated, completion] {
                if (target)
                    presentViewController(target, animated, completion);
            }))
        return;
    if (m_presented) {
        // Only one stack can be presented over another; the extra one is deleted, not queued.
        qWarning("presentViewController: a stack is already presented here");
        controller->deleteLater();
        return;
    }
    finishTransition();
    const bool onScreen = isOnScreen();
    animated = animated && onScreen && Clock::scaled(TransitionMs) > 0;
    ViewController *under = topViewController();
    ViewController *over = controller->topViewController();

    // Both links are set before the hooks run, so visibleViewController and dismiss calls made
    // from the hooks already see the new stack.
    m_presented = controller;
    controller->m_presenting = this;
    controller->setParent(this);
    controller->setGeometry(rect());
    // m_covered is set now, but this stack's screens stay visible until done calls
    // setContentCovered, so they show behind the sliding stack.
    m_covered = true;
    if (onScreen) {
        ++m_settingUp;
        // Both stacks count as setting up, since the hooks belong to screens of both.
        ++controller->m_settingUp;
        if (over)
            over->loadViewIfNeeded();
        if (under)
            under->sendWillDisappear(animated);
        if (over)
            over->sendWillAppear(animated);
        --controller->m_settingUp;
        --m_settingUp;
    }
    controller->show();
    controller->raise();

    QPointer<ViewController> outgoing = under;
    QPointer<ViewController> incoming = over;
    QPointer<NavigationController> presented = controller;
    releaseFocusIn(m_content);
    releaseFocusIn(m_bar);
    auto done = [this, outgoing, incoming, presented, onScreen, animated, completion] {
        if (presented) {
            presented->move(0, 0);
            // Content is hidden only while this stack is still the presented one; a dismissal that
            // ran first has already cleared it.
            if (m_presented == presented)
                setContentCovered(true);
        }
        if (onScreen) {
            if (outgoing)
                outgoing->sendDidDisappear(animated);
            if (incoming)
                incoming->sendDidAppear(animated);
        }
        if (completion)
            completion();
    };
    if (!animated) {
        done();
        runDeferred();
        // The presented stack's own queue is replayed too, since its counter was raised during the
        // hooks.
        if (presented)
            presented->runDeferred();
        return;
    }
    const int height = this->height();
    slide(
        [presented, height](qreal t) {
            // Slides up from below: a full height down at t = 0, at y = 0 at t = 1.
            if (presented)
                presented->move(0, int(height * (1 - t)));
        },
        done);
    runDeferred();
    if (presented)
        presented->runDeferred();
}

void NavigationController::dismissViewController(bool animated, std::function<void()> completion) {
    if (deferWhileSettingUp([this, animated, completion] { dismissViewController(animated, completion); }))
        return;
    if (!m_presented) {
        // With nothing presented, the call climbs to the presenting stack, so a presented stack
        // can dismiss itself; on a stack that neither presents nor is presented it does nothing.
        if (m_presenting)
            m_presenting->dismissViewController(animated, std::move(completion));
        return;
    }
    finishTransition();
    NavigationController *presented = m_presented;
    // The leaving stack's own slide is ended and every screen in it and above it is told it is
    // leaving before any hook runs.
    presented->finishTransition();
    presented->sendLeftToAll();
    // Uses isVisible, not isOnScreen, because m_covered is still true at this point.
    const bool onScreen = isVisible();
    animated = animated && onScreen && Clock::scaled(TransitionMs) > 0;
    ViewController *outgoingTop = presented->visibleViewController();
    ViewController *under = topViewController();

    m_presented = nullptr;
    m_covered = false;
    // The covered content is shown again before the slide, so it appears beneath the departing
    // stack.
    setContentCovered(false);
    if (onScreen) {
        ++m_settingUp;
        if (under)
            under->loadViewIfNeeded();
        if (outgoingTop)
            outgoingTop->sendWillDisappear(animated);
        if (under)
            under->sendWillAppear(animated);
        --m_settingUp;
    }

    QPointer<ViewController> outgoing = outgoingTop;
    QPointer<ViewController> incoming = under;
    QPointer<NavigationController> leaving = presented;
    // Captures only QPointers and the completion, not this.
    auto done = [outgoing, incoming, leaving, onScreen, animated, completion] {
        if (onScreen) {
            if (outgoing)
                outgoing->sendDidDisappear(animated);
            if (incoming)
                incoming->sendDidAppear(animated);
        }
        if (leaving) {
            // The dismissed stack is deleted only after the did hooks have run.
            leaving->hide();
            leaving->deleteLater();
        }
        if (completion)
            completion();
    };
    if (!animated) {
        done();
        runDeferred();
        return;
    }
    const int height = this->height();
    slide(
        [leaving, height](qreal t) {
            // Slides down from y = 0 to a full height below.
            if (leaving)
                leaving->move(0, int(height * t));
        },
        done);
    runDeferred();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    // Hiding the bar takes effect at once: the content rect moves from y = 64 to y = 0.
    m_barHidden = hidden;
    layoutStack();
}

void NavigationController::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutStack();
}

void NavigationController::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A stack that comes on screen (its window shown) shows its top screen.
    ViewController *top = topViewController();
    // Only a top whose appearance is Disappeared, in a stack not covered, is shown, so a later
    // show does not repeat the hooks.
    if (m_covered || !top || top->appearance() != ViewController::Appearance::Disappeared)
        return;
    top->setGeometry(m_content->rect());
    top->show();
    ++m_settingUp;
    // Only will-appear runs with m_settingUp raised; did-appear follows, then queued calls are
    // replayed.
    top->sendWillAppear(false);
    --m_settingUp;
    top->sendDidAppear(false);
    runDeferred();
}
