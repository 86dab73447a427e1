#include "PhotoLibraryView.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int BarHeight = 44;

// Folders and pictures told apart by the style's own icons, which need no icon theme.
class LibraryIcons : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override {
        return QApplication::style()->standardIcon(type == Folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo &info) const override { return icon(info.isDir() ? Folder : File); }
};

QPushButton *barButton(const QString &text, const QString &objectName) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

PhotoLibraryView::PhotoLibraryView(const QString &folder, QWidget *window)
    : QWidget(window) {
    setObjectName(QStringLiteral("photoLibrary"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#photoLibrary { background: white; }"
                       "#photoLibraryBar { background: #f7f7f7; border-bottom: 1px solid #c8c7cc; }"
                       "#photoLibraryBar QPushButton { color: rgb(0,122,255); font-size: 17px; border: none; "
                       "background: transparent; padding: 0 12px; }"
                       "#photoLibraryBar QPushButton:disabled { color: transparent; }"
                       "#folderTitle { color: black; font-size: 17px; font-weight: bold; }"
                       "#photoList { border: none; outline: 0; font-size: 16px; color: #222222; }"
                       "#photoList::item { border-bottom: 1px solid #e5e5e5; padding: 12px 12px; }"
                       "#photoList::item:selected { background: #d9d9d9; color: #222222; }"));

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_model->setNameFilters(pictureNameFilters());
    m_model->setNameFilterDisables(false);
    static LibraryIcons icons;
    m_model->setIconProvider(&icons);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("photoList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setIconSize(QSize(28, 28));
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, &PhotoLibraryView::choose);
    // A held button drags the list as a finger does; a click is still a click.
    QScroller::grabGesture(m_list->viewport(), QScroller::LeftMouseButtonGesture);
    QScrollerProperties properties = QScroller::scroller(m_list->viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScroller::scroller(m_list->viewport())->setScrollerProperties(properties);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildBar();
    layout->addWidget(findChild<QWidget *>(QStringLiteral("photoLibraryBar")));
    layout->addWidget(m_list, 1);

    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(375, 667);
    }
    openFolder(folder);
}

QStringList PhotoLibraryView::pictureNameFilters() {
    // The model matches them regardless of case.
    return {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
}

void PhotoLibraryView::buildBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("photoLibraryBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(BarHeight);
    m_upButton = barButton(QStringLiteral("上一级"), QStringLiteral("upButton"));
    QPushButton *cancel = barButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("folderTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Equal widths on both sides keep the title centred.
    const int sideWidth = 76;
    m_upButton->setFixedWidth(sideWidth);
    cancel->setFixedWidth(sideWidth);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_upButton);
    row->addWidget(m_title, 1);
    row->addWidget(cancel);
    connect(m_upButton, &QPushButton::clicked, this, &PhotoLibraryView::goUp);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!m_chosen)
            emit cancelled();
    });
}

void PhotoLibraryView::openFolder(const QString &folder) {
    m_folder = QDir::cleanPath(QDir(folder).absolutePath());
    m_list->setRootIndex(m_model->setRootPath(m_folder));
    m_list->setCurrentIndex(QModelIndex());
    m_list->scrollToTop();
    const QDir dir(m_folder);
    m_title->setText(dir.isRoot() ? m_folder : dir.dirName());
    m_upButton->setEnabled(!dir.isRoot());
}

void PhotoLibraryView::goUp() {
    QDir dir(m_folder);
    if (dir.cdUp())
        openFolder(dir.absolutePath());
}

QModelIndex PhotoLibraryView::indexOf(const QString &path) const {
    const QModelIndex index = m_model->index(QDir::cleanPath(path));
    return index.parent() == m_list->rootIndex() ? index : QModelIndex();
}

void PhotoLibraryView::choose(const QModelIndex &index) {
    if (m_chosen || !index.isValid())
        return;
    if (m_model->isDir(index)) {
        openFolder(m_model->filePath(index));
        return;
    }
    m_chosen = true;
    emit fileChosen(m_model->filePath(index));
}

bool PhotoLibraryView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_list->currentIndex());
            return true;
        case Qt::Key_Backspace:
            goUp();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (!alt)
                break;
            goUp();
            return true;
        case Qt::Key_Escape:
            if (!m_chosen)
                emit cancelled();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
