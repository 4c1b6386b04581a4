#pragma once
// The Instruments and Set panels' behaviour: instrument information, settings grid, upload and clock.
#include <QObject>
#include <QString>

#include <array>
#include <functional>

class frmMain;
class clsInstrument;
class GridCellEditor;
class QColor;
class QComboBox;
class QLineEdit;

class InstrumentPanels : public QObject {
    Q_OBJECT
public:
    explicit InstrumentPanels(frmMain& main);

    // ---- Instruments panel ----
    void ShowInstrumentInfo(clsInstrument& instrument);

    // ---- Set panel ----
    void FillOptionPanel();
    // True while the panel is being filled or a grid edit event runs.
    bool OptionGridLock = false;
    // List handlers (the fill runs them as a user's choice would).
    void cmbStation_Click();
    void cmbInterval_Click();
    // Key filter of the ID boxes: keyAscii is the typed character (8
    // backspace); false refuses it (with a beep); a lower-case letter comes
    // back upper-case in keyAscii.
    bool txtOption_KeyPress(int index, int& keyAscii);
    // The box's text into the model.
    void txtOption_Validate(int index);
    // The option grid's edit events.
    bool vfgOption_BeforeEdit(int row, int col);
    bool vfgOption_ValidateEdit(int row, int col, QString& text);
    void MarkOptionGridErrors();
    GridCellEditor* OptionEditor() const { return m_optionEditor; }
    QComboBox* cmbUser = nullptr;

    // ---- Set panel commands ----
    // 0 Update, 1 Date/Time Set; the others do nothing.
    void cmdOption_Click(int index);
    // 0 font, 1 graph colour, 5 detail settings.
    void cmdOptionDisp_Click(int index);
    // The detail-settings dialog, shown modal on the model (tests answer it).
    std::function<void(QWidget* parent, clsInstrument& model)> ShowDetailSettings;

    // ---- the main timer (100 ms) ----
    void tmrInter_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillOptionGridEmpty();
    void FillOptionGridShown(clsInstrument& in);
    void SelectStation(clsInstrument& in);
    void SelectUser(clsInstrument& in);
    void SetOptionText(int index, const QString& text);
    void OptionTextEdited(int index, const QString& text);
    // A link operation is running (or one of these commands is): a new one is refused.
    bool LinkBusy() const;
    // The progress dialog, the start lines and one link operation.
    bool RunUpload(const std::function<bool()>& operation);

    frmMain& Main;
    GridCellEditor* m_optionEditor = nullptr;
    std::array<QString, 3> m_optionText; // the boxes' texts as last accepted
    bool m_commandRunning = false;
};
