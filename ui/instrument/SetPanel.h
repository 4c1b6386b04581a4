#pragma once
// The Set panel (fraMenu(5)): the display options (font, graph colour,
// detail settings), the connected instrument's IDs, interval, station list
// and the grid of its alarm points and auto-calibration value, the commands
// Update and Date/Time Set, and the main timer's handler.
#include "ShellPanel.h"

#include <QMetaObject>
#include <QString>

#include <array>
#include <functional>

class clsInstrument;
class GridCellEditor;
class InstrumentSession;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

class SetPanel : public ShellPanel {
    Q_OBJECT
public:
    SetPanel(PanelContext& context, InstrumentSession& session, QWidget* window);
    ~SetPanel() override;

    void SetCaptions() override;
    void LayoutPanel(const TwipRect& panel) override;
    void InitDefaults() override;
    void ShowDisplaySettings() override;
    void KeepDisplaySettings() override;
    void Loaded() override;
    void Fill() override;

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

    // ---- commands ----
    // 0 Update, 1 Date/Time Set; the others do nothing.
    void cmdOption_Click(int index);
    // 0 font, 1 graph colour, 5 detail settings.
    void cmdOptionDisp_Click(int index);
    // The detail-settings dialog, shown modal on the model (tests answer it).
    std::function<void(QWidget* parent, clsInstrument& model)> ShowDetailSettings;

    // ---- the main timer (100 ms) ----
    void tmrInter_Timer();

    // ---- controls ----
    std::array<ShellFrame*, 3> fraOption{};
    ShellFrame* fraOptionCenter0 = nullptr;
    ShellFrame* fraOptionCenter1 = nullptr;
    std::array<WrapButton*, 7> cmdOptionDisp{};
    std::array<QLabel*, 9> lblOption{};
    std::array<QLineEdit*, 3> txtOption{};
    QComboBox* cmbStation = nullptr;
    QComboBox* cmbInterval = nullptr;
    std::array<WrapButton*, 4> cmdOption{};
    FlexGrid* vfgOption = nullptr;
    FlexGrid* vfgCal = nullptr;
    std::array<WrapButton*, 3> cmdCal{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowFontButton();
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
    // A refused or failed command told on this panel, as its success is.
    void ShowCommandFailure(const QString& text);

    GridCellEditor* m_optionEditor = nullptr;
    std::array<QString, 3> m_optionText; // the boxes' texts as last accepted
    bool m_optionEditable = false;
    // The last refused grid entry was told to the user (out of range).
    bool m_cellRefusalTold = false;
    InstrumentSession& Session;
    // What this panel hears from outside itself, let go first at teardown.
    std::array<QMetaObject::Connection, 6> m_outside;
};
