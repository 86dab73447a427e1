#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

// The terminal's balances on the points centre's overview: non-single-product points, then single-product
// points, each group with today's, total and exchanged points (and, for chain headquarters and chain stores,
// collected points), and the two chain buttons of those kinds.
class TerminalIntegralPanel : public QWidget {
    Q_OBJECT
public:
    // kind: the terminal kind (the session's "type"); 2 and 3 are the chain kinds.
    explicit TerminalIntegralPanel(int kind, QWidget *parent = nullptr);

    static bool isChainKind(int kind) { return kind == 2 || kind == 3; }
    QStringList captions() const { return m_captions; }
    QStringList keys() const { return m_keys; }

    // Draws the value labels (tags 100 on) from the overview reply, replacing the earlier ones.
    void createIntergerLable(const QJsonObject &integralDic);
    QStringList values() const;

    QPushButton *postIntergerButton() const { return m_left; }
    QPushButton *detailButton() const { return m_right; }

signals:
    void clickPostAndDoorButton();
    void clickDetailButton();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addLables();
    void layoutRows();
    double rowStep() const;
    int rowY(int index) const;

    int m_kind;
    QStringList m_captions;
    QStringList m_keys;
    QList<QLabel *> m_names;
    QList<QLabel *> m_icons;
    QList<QLabel *> m_values;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
};
