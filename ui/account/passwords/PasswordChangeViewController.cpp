#include "PasswordChangeViewController.h"

#include "platform/input/FilteredLineEdit.h"
#include "ui/shell/FormRows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
}
