#pragma once

#include "platform/screens/TableViewCell.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

class CodeRecordDayModel;

// One row of a scan records page (CodeRecordDayModel): a 30-point day header, or a record cell of the unsent,
// sent or processed page, painted from the page's model each time it shows. Every text is drawn as plain
// text. The cell takes no mouse events: presses go to the list, which reads taps and drags.
class CodeRecordCell : public TableViewCell {
    Q_OBJECT
public:
    enum class Style { Unsent, Sent, Processed };

    static constexpr int HeaderHeight = 30;
    static constexpr int StoredRowHeight = 60;

    // A header cell (reused as "header") or a record cell of the style (reused as "cell1", "cell2", "cell3").
    CodeRecordCell(Style style, bool header, const CodeRecordDayModel *model);
    static QString identifier(Style style, bool header);

    // The height of the model's row: a header's, a stored record's, or a processed record's by its lines.
    static int rowHeight(const CodeRecordDayModel *model, int row);

    // A processed record: its product lines ("productsEnterprise", "productsName", "spec", each unless it is
    // the text "0"), whether "state" means success (0 or 1), and its row height (70 + 21 per product line).
    static QStringList productLines(const QJsonObject &record);
    static bool isSuccess(const QJsonObject &record);
    static int processedRowHeight(const QJsonObject &record);
    // A reply value as text: a text as it is, a number without a needless fraction, anything else empty.
    static QString jsonText(const QJsonValue &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintHeader(QPainter *painter) const;
    void paintStored(QPainter *painter) const;
    void paintProcessed(QPainter *painter, const QJsonObject &record) const;

    Style m_style;
    QPointer<const CodeRecordDayModel> m_model;
    QPixmap m_successIcon;
    QPixmap m_warnIcon;
};
