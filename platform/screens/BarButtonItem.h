#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>

// One button of a navigation bar: a text, an image, or a custom widget that the item owns.
// The bar makes the button for text and image items and emits triggered() on a tap.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    explicit BarButtonItem(const QString &text, QObject *parent = nullptr);
    explicit BarButtonItem(const QIcon &image, QObject *parent = nullptr);
    // Takes ownership of customView; the bar places it as it is (its own clicks are its own business).
    explicit BarButtonItem(QWidget *customView, QObject *parent = nullptr);
    ~BarButtonItem() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);
    QWidget *customView() const { return m_customView; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

public slots:
    void trigger();

signals:
    void triggered();
    void changed();

private:
    QString m_text;
    QIcon m_image;
    QPointer<QWidget> m_customView;
    bool m_enabled = true;
    int m_tag = 0;
};
