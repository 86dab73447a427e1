/*
 * Lets a chain store submit points to its headquarters: it reads the store's two balances from
 * getShopIntegral, shows them in red labels and posts typed or whole amounts to /mt/api/insert. A
 * press leads to a confirmation alert and then to confirmationAnswered. Typed amounts pass
 * LocationVerification before postInteger, while the All choice goes through postAllInteger, which
 * reads the balances again first if the last load failed. m_integralDic and m_balancesStale are
 * shared between the balance load and the whole-balance submission, and both buttons are busy
 * while a post runs.
 */
#include "GetIntergerViewController.h"

#include "app/AppDelegate.h"
#include "core/LegacyNumber.h"
#include "net/BaseEngine.h"
#include "platform/device/NotificationCenter.h"
#include "platform/device/UserDefaults.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/points/lists/PointsAmount.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Used both as the fields' refusal message and as the alert for a malformed amount in
// LocationVerification.
const QString ZeroAlert = QStringLiteral("提交积分须大于零!");
const QString Short = QStringLiteral("积分不足!");

// Reads a stored string by key from the standard UserDefaults; every request here sends the
// "userId" value from it.
QString session(const char *key) {
    return UserDefaults::standard().stringForKey(QLatin1String(key));
}

// An empty text becomes "0.00", so the labels never go blank and postAllInteger compares a missing
// balance as zero.
QString balanceText(const QJsonObject &record, const char *key) {
    const QString text = JsonText::text(record.value(QLatin1String(key)));
    return text.isEmpty() ? QStringLiteral("0.00") : text;
}

QLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: black; font-size: 16px;"));
    return label;
}
} // namespace

GetIntergerViewController::GetIntergerViewController(QWidget *parent)
    : ViewController(parent) {}

void GetIntergerViewController::viewDidLoad() {
    setTitle(QStringLiteral("积分归集"));
    installStandardBackButton();
    initview();
    ProgressHUD::show(QStringLiteral("加载中..."));
    GetDoorIntegral();
}

void GetIntergerViewController::viewDidDisappear(bool) {
    NotificationCenter::defaultCenter().post(QStringLiteral("refreshInteger"));
}

// Builds the widgets once. resizeEvent places them and does nothing until they exist.
void GetIntergerViewController::initview() {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    m_captions << caption(QStringLiteral("可用单品积分:"), this)
               << caption(QStringLiteral("可用非单品积分:"), this)
               << caption(QStringLiteral("提交单品积分:"), this)
               << caption(QStringLiteral("提交非单品积分:"), this);
    // Both balance labels start at 0.00 and use plain text, so a server value is never read as
    // rich text.
    for (QLabel **label : {&m_useIntegerLable, &m_unUseIntegerLable}) {
        *label = new QLabel(QStringLiteral("0.00"), this);
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setStyleSheet(QStringLiteral("color: red; font-size: 20px;"));
    }
    m_useIntegerLable->setObjectName(QStringLiteral("useIntegerLable"));
    m_unUseIntegerLable->setObjectName(QStringLiteral("unUseIntegerLable"));

    // The same rule is set on both fields. Keystrokes it refuses report its alert through
    // changeRefused.
    const TextInputRule rule = TextInputRule::decimalPoints(10, ZeroAlert);
    for (FilteredLineEdit **field : {&m_getUseIntegerText, &m_getUnUseIntegerText}) {
        *field = new FilteredLineEdit(this);
        (*field)->setRule(rule);
        (*field)->setPlaceholderText(QStringLiteral("请输入积分"));
        (*field)->setStyleSheet(
            QStringLiteral("QLineEdit { font-size: 16px; border: 1px solid grey; padding: 0 6px; }"));
        // An empty alert is a refusal with nothing to say, so no dialog appears.
        connect(*field, &FilteredLineEdit::changeRefused, this, [](const QString &alert) {
            if (!alert.isEmpty())
                Utils::showAlertView(alert);
        });
        // Return in a field only takes the focus off it.
        connect(*field, &QLineEdit::returnPressed, *field, &QWidget::clearFocus);
    }
    m_getUseIntegerText->setProperty("tag", 1);
    m_getUseIntegerText->setObjectName(QStringLiteral("getUseIntegerText"));
    m_getUnUseIntegerText->setProperty("tag", 2);
    m_getUnUseIntegerText->setObjectName(QStringLiteral("getUnUseIntegerText"));

    m_sureButton = new QPushButton(QStringLiteral("确定提交"), this);
    m_sureButton->setStyleSheet(
        QStringLiteral("QPushButton { color: black; font-size: 16px; border: 1px solid grey; "
                       "border-radius: 5px; background: white; }"));
    connect(m_sureButton, &QPushButton::clicked, this, &GetIntergerViewController::clickSureButton);
    m_allPostButton = new QPushButton(QStringLiteral("全部提交"), this);
    m_allPostButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; "
                       "border-radius: 5px; background: rgb(255,64,64); }"));
    connect(m_allPostButton, &QPushButton::clicked, this, &GetIntergerViewController::clickAllPostButton);
    for (QPushButton *button : {m_sureButton, m_allPostButton})
        button->setCursor(Qt::PointingHandCursor);
    FormRows::submitOnEnter(this, m_sureButton);
}

void GetIntergerViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // A resize can arrive before initview has built the widgets, and then nothing is placed.
    if (!m_sureButton)
        return;
    const int w = width();
    // The captions sit at y 30 and 80 beside labels that start at x 150 and are w - 170 wide. At a
    // width of 375, a label spans 150 to 355, leaving a 20-pixel right margin like the left one.
    for (int index = 0; index < 2; ++index)
        m_captions.at(index)->setGeometry(20, 30 + index * 50, 130, 40);
    m_useIntegerLable->setGeometry(150, 30, w - 170, 40);
    m_unUseIntegerLable->setGeometry(150, 80, w - 170, 40);
    m_captions.at(2)->setGeometry(20, 160, 130, 40);
    m_captions.at(3)->setGeometry(20, 215, 130, 40);
    m_getUseIntegerText->setGeometry(150, 160, w - 170, 40);
    m_getUnUseIntegerText->setGeometry(150, 215, w - 170, 40);
    // The two buttons split the width. At 375, w / 2 is 187, so each is 157 wide: one spans 20 to
    // 177 and the other 197 to 354.
    m_sureButton->setGeometry(20, 300, w / 2 - 30, 44);
    m_allPostButton->setGeometry(w / 2 + 10, 300, w / 2 - 30, 44);
}

// A press on the screen itself takes the focus off both fields before the usual handling.
void GetIntergerViewController::mousePressEvent(QMouseEvent *event) {
    endEditing();
    ViewController::mousePressEvent(event);
}

void GetIntergerViewController::endEditing() {
    m_getUseIntegerText->clearFocus();
    m_getUnUseIntegerText->clearFocus();
}

// keepHud only skips the dismiss on success. On failure the HUD always gives way to the network
// error, the balances are marked stale and both labels go back to 0.00.
void GetIntergerViewController::GetDoorIntegral(bool keepHud) {
    if (!AppDelegate::sharedEngine())
        return;
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/api/getShopIntegral"), QJsonObject{{QStringLiteral("userid"), session("userId")}},
        BaseEngine::SignVariant::LoginSuccess, this,
        [this, keepHud](const QJsonValue &reply) {
            if (!keepHud)
                ProgressHUD::dismiss();
            // The reply replaces the whole stored record. A reply that is not an object gives an
            // empty record, and both labels then show 0.00.
            m_integralDic = reply.toObject();
            m_balancesStale = false;
            showBalances();
        },
        [this](const NetworkError &) {
            ProgressHUD::dismiss();
            ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
            m_balancesStale = true;
            m_useIntegerLable->setText(QStringLiteral("0.00"));
            m_unUseIntegerLable->setText(QStringLiteral("0.00"));
        });
}

void GetIntergerViewController::showBalances() {
    m_useIntegerLable->setText(balanceText(m_integralDic, "baseDpIntegral"));
    m_unUseIntegerLable->setText(balanceText(m_integralDic, "baseIntegral"));
}

void GetIntergerViewController::clickSureButton() {
    const QString single = m_getUseIntegerText->text();
    const QString nonSingle = m_getUnUseIntegerText->text();
    // The press is refused only when both amounts read as zero; one positive amount is enough to
    // go on.
    if (LegacyNumber::doubleValue(single) == 0 && LegacyNumber::doubleValue(nonSingle) == 0) {
        Utils::showAlertView(QStringLiteral("提交积分须大于0!"));
        return;
    }
    // Only a typed single-product amount gives SingleOnly, only a typed non-single-product amount
    // gives NonSingleOnly, and anything else gives Both. For example, "12" and "" give SingleOnly,
    // later posted as "12" and "0". A field holding "0" next to a positive amount counts as typed,
    // so that case becomes Both.
    if (!single.isEmpty() && nonSingle.isEmpty())
        confirm(QStringLiteral("确定提交单品积分%1").arg(single), SingleOnly);
    else if (single.isEmpty() && !nonSingle.isEmpty())
        confirm(QStringLiteral("确定提交非单品积分%1").arg(nonSingle), NonSingleOnly);
    else
        confirm(QStringLiteral("确定提交单品积分%1、非单品积分%2到连锁总部").arg(single, nonSingle), Both);
}

void GetIntergerViewController::clickAllPostButton() {
    confirm(QStringLiteral("确定提交全部单品积分、非单品积分到连锁总部"), All);
}

// The tag is stored on the alert and read back in its callback, so one handler serves all four
// confirmations.
void GetIntergerViewController::confirm(const QString &title, int tag) {
    auto *alert =
        new AlertView(title, QString(), QString(), {QStringLiteral("确定"), QStringLiteral("取消")});
    alert->setTag(tag);
    alert->setCallback([this](AlertView *view, int index) { confirmationAnswered(view->tag(), index); },
                       this);
    alert->show();
}

void GetIntergerViewController::confirmationAnswered(int tag, int buttonIndex) {
    // Either answer takes the focus off the fields; any index but 0 cancels.
    endEditing();
    if (buttonIndex != 0)
        return;
    // The amounts are read when the answer comes, not when the alert was opened.
    const QString single = m_getUseIntegerText->text();
    const QString nonSingle = m_getUnUseIntegerText->text();
    switch (tag) {
    case SingleOnly:
        if (LocationVerification())
            postInteger(single, QStringLiteral("0"));
        break;
    case NonSingleOnly:
        if (LocationVerification())
            postInteger(QStringLiteral("0"), nonSingle);
        break;
    case Both:
        if (LocationVerification())
            postInteger(single, nonSingle);
        break;
    // All skips LocationVerification, because it sends the stored balances rather than the typed
    // fields.
    case All:
        postAllInteger();
        break;
    }
}

// Shows an alert and returns false on the first failed check. An amount must first be well formed,
// and then each amount is compared with the text of its balance label, which is 0.00 after a
// failed load. For example, a single-product "12.5" against a label of "10.00" gives the Short
// alert.
bool GetIntergerViewController::LocationVerification() {
    const QString single = m_getUseIntegerText->text();
    const QString nonSingle = m_getUnUseIntegerText->text();
    // A pasted text passes the keystroke filter on its first character alone.
    for (const QString &amount : {single, nonSingle}) {
        if (!amount.isEmpty() && !PointsAmount::isWellFormed(amount)) {
            Utils::showAlertView(ZeroAlert);
            return false;
        }
    }
    if (LegacyNumber::doubleValue(single) > LegacyNumber::doubleValue(m_useIntegerLable->text()) ||
        LegacyNumber::doubleValue(nonSingle) > LegacyNumber::doubleValue(m_unUseIntegerLable->text())) {
        Utils::showAlertView(Short);
        return false;
    }
    return true;
}

// When the balances are stale it fetches them and, on success, calls itself once more with
// m_balancesStale now false, so it cannot loop. A failed fetch leaves them stale, so the next
// press fetches again.
void GetIntergerViewController::postAllInteger() {
    // Balances that failed to load may be stale: the whole balances are sent only as just read.
    if (m_balancesStale) {
        if (!AppDelegate::sharedEngine())
            return;
        ProgressHUD::show(QStringLiteral("加载中..."));
        AppDelegate::sharedEngine()->postEncrypted(
            QStringLiteral("/mt/api/getShopIntegral"),
            QJsonObject{{QStringLiteral("userid"), session("userId")}}, BaseEngine::SignVariant::LoginSuccess,
            this,
            [this](const QJsonValue &reply) {
                ProgressHUD::dismiss();
                m_integralDic = reply.toObject();
                m_balancesStale = false;
                showBalances();
                postAllInteger();
            },
            [](const NetworkError &) {
                ProgressHUD::dismiss();
                ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
            });
        return;
    }
    const QString single = balanceText(m_integralDic, "baseDpIntegral");
    const QString nonSingle = balanceText(m_integralDic, "baseIntegral");
    // For example, balances of "0.00" and "0.00" give the Short alert and post nothing.
    if (LegacyNumber::doubleValue(single) == 0 && LegacyNumber::doubleValue(nonSingle) == 0) {
        (new AlertView(QStringLiteral("提示"), Short, QStringLiteral("确定")))->show();
        return;
    }
    // The balances go out as the server's text, for example "120.50" and "0.00".
    postInteger(single, nonSingle);
}

// Shows the HUD and marks the buttons busy before posting, and each callback undoes both. jifen
// carries the non-single-product amount and dpjifen the single-product one.
void GetIntergerViewController::postInteger(const QString &single, const QString &nonSingle) {
    if (!AppDelegate::sharedEngine())
        return;
    ProgressHUD::show(QStringLiteral("正在提交..."));
    setSubmitting(true);
    const QJsonObject fields{{QStringLiteral("userid"), session("userId")},
                             {QStringLiteral("jifen"), nonSingle},
                             {QStringLiteral("dpjifen"), single}};
    AppDelegate::sharedEngine()->postEncrypted(
        QStringLiteral("/mt/api/insert"), fields, BaseEngine::SignVariant::LoginSuccess,
        BaseEngine::Effect::Changes, this,
        [this](const QJsonValue &value) {
            setSubmitting(false);
            ProgressHUD::dismiss();
            // The fields are cleared on every reply, whether or not it reports success.
            m_getUseIntegerText->setText(QString());
            m_getUnUseIntegerText->setText(QString());
            // Only a "result" string equal to "success" counts. Any other reply shows the failure
            // message and leaves the balances as they were.
            if (value.toObject().value(QStringLiteral("result")).toString() == QStringLiteral("success")) {
                Utils::showAlertView(QStringLiteral("归集成功"));
                GetDoorIntegral();
            } else {
                ProgressHUD::showError(QStringLiteral("归集失败,请重试!"), 2.0);
            }
        },
        [this](const NetworkError &) {
            // The typed amounts stay; the balances are read again, as the collection may have gone through.
            setSubmitting(false);
            ProgressHUD::dismiss();
            ProgressHUD::showError(QStringLiteral("网络异常,请重试!"), 2.0);
            // keepHud is true, so a successful reload leaves the network error on screen.
            GetDoorIntegral(true);
        });
}

void GetIntergerViewController::setSubmitting(bool submitting) {
    // The buttons themselves refuse a second collection too: a press may come before the busy HUD has taken
    // the mouse and the keys.
    FormRows::setBusy(m_sureButton, submitting);
    FormRows::setBusy(m_allPostButton, submitting);
}
