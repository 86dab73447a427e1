/*
 * Builds a screen holding only its given title and a centred plain-text note.
 */
#include "PlaceholderViewController.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderViewController::PlaceholderViewController(const QString &title, QWidget *parent)
    : ViewController(parent)
    , m_title(title) {}

void PlaceholderViewController::viewDidLoad() {
    setTitle(m_title);
    m_note = new QLabel(QStringLiteral("暂未开放"), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
}

void PlaceholderViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Installed after the base call, on every appearance rather than once when the view loads.
    installStandardBackButton();
}
