#pragma once
// The password dialog that guards every delete of stored data. Continue
// grants when the entry is the password (letter case ignored); the second
// button walks the change-password steps, whose state is its caption:
// "Change Password" -> "Current password" -> "New Password" ->
// "Confirm New Password" -> back to "Change Password".
//
// Callers use AskPassword(): it shows the dialog modally and returns whether
// the password was given, so no program-wide flag carries the grant.
// The entry is never logged and the password is kept only hashed.
#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* parent = nullptr);
    ~frmPassword() override;

    // Shows a fresh dialog modally; true only when Continue was pressed with
    // the password. The close box and an empty entry grant nothing.
    static bool AskPassword(QWidget* parent = nullptr);

    // Tests: while a hook is set, AskPassword makes the dialog, shows it
    // without a modal loop and hands it to the hook, which types and clicks
    // through the dialog's own handlers; when the hook returns, a dialog
    // still open counts as closed by its close box. An empty function
    // restores the modal loop.
    using TestHook = std::function<void(frmPassword&)>;
    static void SetTestHook(TestHook hook);
    // A hook that types entry into the box and presses Continue.
    static TestHook TypeAndContinue(const QString& entry);

    // True once Continue was pressed with the password.
    bool PasswordGranted() const { return m_granted; }

    // Button clicks: 0 Continue, 1 the change-password step.
    void cmdPass_Click(int index);

    QLabel* lblPass = nullptr;
    QLineEdit* txtPass = nullptr;
    std::array<QPushButton*, 2> cmdPass {};

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void LayoutControls();
    void ApplyDisplayFont();
    void ContinueClick();
    void ChangeStepClick();
    void SetStep(int promptText, int captionText);

    QString NewPassword; // the entry accepted at the "New Password" step
    bool m_granted = false;
};
