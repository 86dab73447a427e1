#pragma once

#include "platform/ViewController.h"

class QLabel;

// Stands in for a screen that is not built yet: its title, the standard back button and a short note, so that
// the segues that lead to it already work.
class PlaceholderViewController : public ViewController {
    Q_OBJECT
public:
    explicit PlaceholderViewController(const QString &title, QWidget *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString m_title;
    QLabel *m_note = nullptr;
};
