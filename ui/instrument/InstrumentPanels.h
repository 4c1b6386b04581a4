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
class QWidget;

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
    // The boxes, lists and grid take edits only while the model holds the
    // connected instrument's settings as read in this connection.
    void SetOptionEditable(bool editable);
    bool OptionEditable() const { return m_optionEditable; }
    bool OptionEditsAllowed() const;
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
    // writeBack: the listed entry becomes the station ID (a user's choice would).
    void SelectStation(clsInstrument& in, bool writeBack);
    void SelectUser(clsInstrument& in);
    void SetOptionText(int index, const QString& text);
    void OptionTextEdited(int index, const QString& text);
    // A link operation is running (or one of these commands is): a new one is refused.
    bool LinkBusy() const;
    // The progress dialog, the serial number check (when the operation
    // writes), the start lines and one link operation.
    enum class UploadResult { Done, Failed, Refused };
    UploadResult RunUpload(const std::function<bool()>& operation, bool writes = true);
    // True, after telling the user to read the instrument first, when the
    // model does not hold the connected instrument's settings as read.
    bool RefuseUnlessRead(QWidget* parent);

    frmMain& Main;
    GridCellEditor* m_optionEditor = nullptr;
    std::array<QString, 3> m_optionText; // the boxes' texts as last accepted
    bool m_optionEditable = false;
    // The last refused grid entry was told to the user (out of range).
    bool m_cellRefusalTold = false;
};
