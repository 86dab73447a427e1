/*
 * Declares the first registration screen, the branch actions its buttons trigger, and read-only
 * access to the three buttons, which stay null until viewDidLoad builds them.
 */
#pragma once

#include "platform/screens/ViewController.h"

class QPushButton;

// The root of the registration stack: the drugstore, medical-institution and shop-assistant branches.
class Register1NewViewController : public ViewController {
    Q_OBJECT
public:
    explicit Register1NewViewController(QWidget *parent = nullptr);

    void viewDidLoad() override;
    void prepareForSegue(const QString &identifier, ViewController *destination,
                         const QVariant &sender) override;
    void backButtonPressed() override;

    void Register1BackAction(); // closes the whole registration stack
    void DrugstoreAction();
    void MedicalTreatmentAction();
    void ShopAssistantAction();

    QPushButton *drugstoreButton() const { return m_drugstore; }
    QPushButton *medicalButton() const { return m_medical; }
    QPushButton *shopAssistantButton() const { return m_shopAssistant; }

private:
    // Created in viewDidLoad and parented to the screen through its layout; until then each getter
    // returns null.
    QPushButton *m_drugstore = nullptr;
    QPushButton *m_medical = nullptr;
    QPushButton *m_shopAssistant = nullptr;
};
