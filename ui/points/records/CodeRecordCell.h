#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>

// Draws the rows of a scan records page (CodeRecordDayModel): the 30-point day headers and the record cells
// of the unsent, sent or processed page. Every text is drawn as plain text.
class CodeRecordCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Style { Unsent, Sent, Processed };

    static constexpr int HeaderHeight = 30;
    static constexpr int StoredRowHeight = 60;

    explicit CodeRecordCell(Style style, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // A processed record: its product lines ("productsEnterprise", "productsName", "spec", each unless it is
    // the text "0"), whether "state" means success (0 or 1), and its row height (70 + 21 per product line).
    static QStringList productLines(const QJsonObject &record);
    static bool isSuccess(const QJsonObject &record);
    static int processedRowHeight(const QJsonObject &record);
    // A reply value as text: a text as it is, a number without a needless fraction, anything else empty.
    static QString jsonText(const QJsonValue &value);

private:
    void paintHeader(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    void paintStored(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    void paintProcessed(QPainter *painter, const QRect &rect, const QJsonObject &record) const;

    Style m_style;
    QPixmap m_successIcon;
    QPixmap m_warnIcon;
};
