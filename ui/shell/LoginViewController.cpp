/*
 * Gives the login screen its title once its view has loaded.
 */
#include "LoginViewController.h"

LoginViewController::LoginViewController(QWidget *parent)
    : ViewController(parent) {}

void LoginViewController::viewDidLoad() {
    setTitle(QStringLiteral("登录"));
}
