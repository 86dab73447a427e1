#pragma once

#include <QLabel>

// A count on a red badge: a circle while the digits fit in it, growing to the left into a pill for longer
// counts, so the whole number shows. Its right edge and its top stay where they were placed. An empty text
// leaves the badge clear.
class BadgeLabel : public QLabel {
    Q_OBJECT
public:
    struct Style {
        int diameter = 20;
        int fontPixelSize = 12;
        bool bold = false;
        int padding = 10; // beside the digits, both sides together
        QString colour;   // as a style sheet writes it
    };

    explicit BadgeLabel(const Style &style, QWidget *parent = nullptr);

    void setCount(const QString &text);
    // Puts the badge's top right corner at (right, top) in its parent.
    void placeAt(int right, int top);

private:
    void applyColour();
    void fit();

    Style m_style;
    int m_right = 0;
    int m_top = 0;
};
