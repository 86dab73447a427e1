#pragma once

#include <QColor>
#include <QWidget>

// One line of plain text whose tail, from a given character on, is drawn in a second colour (a detail row
// highlights the figure after its caption this way). A text shorter than that shows in the first colour.
class TwoToneLabel : public QWidget {
    Q_OBJECT
public:
    TwoToneLabel(const QString &text, int tailFrom, int pixelSize, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString head() const;
    QString tail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_tailFrom;
    QColor m_tailColour = QColor(255, 0, 0);
};
