/*
 * Stores the reuse identifier that the table's queue groups cells by.
 */
#include "TableViewCell.h"

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier) {}
