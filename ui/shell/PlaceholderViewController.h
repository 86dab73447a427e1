#pragma once

#include "platform/screens/ViewController.h"

#include <QString>

// Stands in the storyboard registry for a screen that is not built yet: shows the screen's name and keeps
// the standard back button, so every route that leads to it can be followed.
class PlaceholderViewController : public ViewController {
    Q_OBJECT
public:
    explicit PlaceholderViewController(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void backButtonPressed() override; // pops, or dismisses a presented stack from its root

private:
    QString m_name;
};
