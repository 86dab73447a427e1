#pragma once

#include "TerminalRegistrationForm.h"

// The second terminal form, which names the superior terminal by its phone number: codes 5 and 8.
class Drugstore_MedicalRegister2ViewController : public TerminalRegistrationForm {
    Q_OBJECT
public:
    explicit Drugstore_MedicalRegister2ViewController(QWidget *parent = nullptr)
        : TerminalRegistrationForm(RegistrationFormKind::Second, parent) {}
};
