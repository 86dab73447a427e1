/*
 * Builds the shared password-change screen and runs its request. viewDidLoad asks the subclass for
 * its texts, creates the three masked fields, lets configureFields set their input rules, and lays
 * out one row per field with the submit button below. Clicking the button, or pressing Enter
 * through FormRows::submitOnEnter, calls the subclass's ModifiPassWordAction. The subclass
 * validates and then calls sendChange, whose reply lands in onChangeReply. That handler calls
 * changeAccepted on success and changeConfirmed when the success alert is acknowledged.
 */
#include "PasswordChangeViewController.h"

#include "app/AppDelegate.h"
#include "net/BaseEngine.h"
#include "platform/input/FilteredLineEdit.h"
#include "platform/overlays/AlertView.h"
#include "platform/overlays/ProgressHUD.h"
#include "ui/shell/common/FormRows.h"
#include "ui/shell/common/JsonText.h"
#include "ui/shell/common/Utils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int ChangedTag = 1;
}

PasswordChangeViewController::PasswordChangeViewController(QWidget *parent)
    : ViewController(parent) {}

void PasswordChangeViewController::viewDidLoad() {
    const Texts words = texts();
    setTitle(words.title);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("PasswordChangeViewController { background: #f2f2f2; }"));

    m_oldPwd = FormRows::field(QStringLiteral("oldPwd"), 1, words.oldCaption);
    m_newlyPwd = FormRows::field(QStringLiteral("newlyPwd"), 2, words.newCaption);
    m_newlyPwds = FormRows::field(QStringLiteral("newlyPwds"), 3, words.confirmCaption);
    // Masking is set before configureFields runs, so a subclass receives the fields already in
    // password mode.
    for (FilteredLineEdit *field : {m_oldPwd, m_newlyPwd, m_newlyPwds})
        field->setEchoMode(QLineEdit::Password);
    configureFields();

    m_submitBtn = FormRows::primaryButton(QStringLiteral("确认修改"), QStringLiteral("submitBtn"));
    connect(m_submitBtn, &QPushButton::clicked, this, [this] { ModifiPassWordAction(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FormRows::row(FormRows::caption(words.oldCaption), m_oldPwd));
    layout->addWidget(FormRows::row(FormRows::caption(words.newCaption), m_newlyPwd));
    layout->addWidget(FormRows::row(FormRows::caption(words.confirmCaption), m_newlyPwds));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 28, 16, 0);
    buttonRow->addWidget(m_submitBtn);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    FormRows::submitOnEnter(this, m_submitBtn);
}

bool PasswordChangeViewController::noFault(const QString &fault) {
    if (fault.isEmpty())
        return true;
    Utils::showAlertView(fault);
    return false;
}

void PasswordChangeViewController::sendChange(const QString &path, const QJsonObject &fields,
                                              std::function<void()> failed) {
    ProgressHUD::show(QStringLiteral("正在修改..."));
    // One handler serves both the missing-engine path and the request's own error path, so both
    // end with the button usable again and the subclass's failure message shown.
    auto onError = [this, failed](const NetworkError &) {
        m_submitBtn->setEnabled(true);
        failed();
    };
    BaseEngine *client = AppDelegate::sharedEngine();
    if (!client) {
        onError(NetworkError{});
        return;
    }
    // The button is disabled only once a request is actually going out, so a missing engine never
    // leaves it switched off.
    m_submitBtn->setEnabled(false);
    client->postEncrypted(
        path, fields, BaseEngine::SignVariant::LoginSuccess, BaseEngine::Effect::Changes, this,
        [this](const QJsonValue &reply) { onChangeReply(reply); }, onError);
}

void PasswordChangeViewController::onChangeReply(const QJsonValue &value) {
    m_submitBtn->setEnabled(true);
    ProgressHUD::dismiss();
    const QJsonObject reply = value.toObject();
    // A reply that is not an object, or whose result is not the string success, is treated as a
    // refusal, and its msg is shown as text.
    if (reply.value(QStringLiteral("result")).toString() != QLatin1String("success")) {
        Utils::showAlertView(JsonText::text(reply.value(QStringLiteral("msg"))));
        return;
    }
    changeAccepted();
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("修改成功!"), QStringLiteral("确定"));
    alert->setTag(ChangedTag);
    alert->setCallback([this](AlertView *, int) { changeConfirmed(); }, this);
    alert->show();
}
