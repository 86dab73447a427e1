#pragma once

#include "platform/ViewController.h"

// The first screen, at the root of the navigation stack for the whole run.
class LoginViewController : public ViewController {
    Q_OBJECT
public:
    explicit LoginViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
};
