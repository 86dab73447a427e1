/*
 * Static helpers build the pieces of the terminal forms: a frameless scroll area filling the host,
 * with a content widget whose vertical layout the callers fill. Caption rows, the photo row with
 * its two buttons and the closing button are each appended to that layout in call order, so the
 * form reads top to bottom as it was built.
 */
#include "ProfileForm.h"

#include "platform/input/DragScroll.h"
#include "platform/input/FilteredLineEdit.h"
#include "ui/shell/common/FormRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea *ProfileForm::scrollView(QWidget *host, QWidget **content, QVBoxLayout **rows) {
    auto *scroll = new QScrollArea(host);
    scroll->setObjectName(QStringLiteral("scrollView"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The resizable content tracks the scroll area's width so rows stretch across it; scroll bars
    // stay hidden and dragging scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bgView = new QWidget;
    bgView->setObjectName(QStringLiteral("bgView"));
    bgView->setAttribute(Qt::WA_StyledBackground);
    bgView->setStyleSheet(QStringLiteral("#bgView { background: #f2f2f2; }"));
    auto *layout = new QVBoxLayout(bgView);
    layout->setContentsMargins(0, 10, 0, 20);
    layout->setSpacing(0);
    scroll->setWidget(bgView);
    DragScroll::install(scroll);
    // A QWidget takes only one layout, so host should have none yet.
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(scroll);
    *content = bgView;
    *rows = layout;
    return scroll;
}

QWidget *ProfileForm::row(QVBoxLayout *rows, const QString &caption, QWidget *field, QLabel **captionOut,
                          QWidget *trailing) {
    // The label is made empty at width 130; a caption starting with '*' goes through
    // setStarredText, any other is set as plain text.
    QLabel *label = FormRows::caption(QString(), 130);
    if (caption.startsWith(QLatin1Char('*')))
        FormRows::setStarredText(label, caption);
    else
        label->setText(caption);
    label->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
    // captionOut may be null when the caller needs no label.
    if (captionOut)
        *captionOut = label;
    QWidget *row = FormRows::row(label, field, trailing);
    rows->addWidget(row);
    return row;
}

QWidget *ProfileForm::photoRow(QVBoxLayout *rows, const QString &caption, QWidget *info, QLabel **captionOut,
                               QObject *context, const std::function<void()> &upload,
                               const std::function<void()> &preview) {
    auto *photoButtons = new QWidget;
    auto *photoLayout = new QHBoxLayout(photoButtons);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton *uploadBtn = smallButton(QStringLiteral("上传"), QStringLiteral("uploadBtn"));
    QPushButton *previewBtn = smallButton(QStringLiteral("预览"), QStringLiteral("previewBtn"));
    photoLayout->addWidget(uploadBtn);
    photoLayout->addWidget(previewBtn);
    // The clicks are connected with context as receiver, so the callbacks stop when context is
    // destroyed.
    QObject::connect(uploadBtn, &QPushButton::clicked, context, upload);
    QObject::connect(previewBtn, &QPushButton::clicked, context, preview);
    // The two buttons go in as the row's trailing widget beside info.
    return row(rows, caption, info, captionOut, photoButtons);
}

QPushButton *ProfileForm::closingButton(QVBoxLayout *rows, const QString &text, const QString &objectName) {
    QPushButton *button = FormRows::primaryButton(text, objectName);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 24, 16, 0);
    buttonRow->addWidget(button);
    rows->addLayout(buttonRow);
    // The stretch after the button keeps the rows packed at the top when the form is shorter than
    // the view.
    rows->addStretch(1);
    return button;
}

FilteredLineEdit *ProfileForm::readOnlyField(const QString &objectName) {
    FilteredLineEdit *field = FormRows::field(objectName, 0);
    field->setReadOnly(true);
    // Read-only and never focused, the field only displays a value.
    field->setFocusPolicy(Qt::NoFocus);
    field->setStyleSheet(QStringLiteral("font-size: 14px; background: transparent; color: #666666;"));
    return field;
}

QPushButton *ProfileForm::smallButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    // Narrow enough that the photo row's field keeps room for "营业执照已上传" beside the two buttons.
    button->setFixedSize(44, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgb(242,114,51); color: white; border: none; "
                       "border-radius: 4px; font-size: 13px; } QPushButton:pressed { "
                       "background: rgb(210,95,40); }"));
    return button;
}
