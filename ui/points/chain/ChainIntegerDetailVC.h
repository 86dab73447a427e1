#pragma once

#include "platform/screens/ViewController.h"

#include <QJsonObject>

class QLabel;

// One store of a chain headquarters: its name and eight figures, from the store list's own row.
class ChainIntegerDetailVC : public ViewController {
    Q_OBJECT
public:
    explicit ChainIntegerDetailVC(QWidget *parent = nullptr);

    void setDict(const QJsonObject &dict) { m_dict = dict; }
    QJsonObject dict() const { return m_dict; }

    void viewDidLoad() override;
    QStringList values() const;
    QLabel *nameLabel() const { return m_name; }

private:
    void addLables();

    QJsonObject m_dict;
    QLabel *m_name = nullptr;
    QList<QLabel *> m_values;
};
