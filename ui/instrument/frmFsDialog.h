#pragma once
// The detail-settings dialog: the station list (and, beyond the window's
// right edge, the user list) with their list files, and the table of 21
// instrument settings that passes through unseen. It edits its own copy of the
// caller's model and takes the changed values over into it on OK.
#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class clsInstrument;
class FlexGrid;
class GridCellEditor;
class QLabel;
class WrapButton;

class frmFsDialog : public QDialog {
    Q_OBJECT
public:
    explicit frmFsDialog(QWidget* parent = nullptr);
    ~frmFsDialog() override;

    clsInstrument* Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument* instrument) { m_instrument = instrument; }
    clsInstrument& WorkInstrument();

    // Copies settings through the destination's setters (raising its flags):
    // every one, or only those flagged in the source.
    static void CopySettings(clsInstrument& destination, const clsInstrument& source, bool onlyChanged);

    // The settings table: 22 rows (row 0 empty), caption, value text and the
    // choice list ("|"-separated; empty for a number row).
    struct DetailRow {
        QString Caption;
        QString Value;
        QString Items;
    };
    static constexpr int DetailRows = 22;
    void SetDetailGrid();
    void AddDetailRow(int row, const QString& caption, int value, int kind, const QString& items);
    // The code of a choice row's text; -1 for a number row or a row out of range.
    int GetSettingCode(int row) const;
    const DetailRow& Detail(int row) const { return m_detail[row]; }
    void setDetailValue(int row, const QString& text);
    void SaveDetailGrid();

    // The lists (list 0 stations, 1 users).
    void ShowStationList() { ShowList(0); }
    void ShowUserList() { ShowList(1); }
    bool CheckStationList() const { return CheckList(0); }
    bool CheckUserList() const { return CheckList(1); }
    FlexGrid* vfgStation = nullptr;
    FlexGrid* vfgUser = nullptr;
    FlexGrid* ListGrid(int list) const { return list == 0 ? vfgStation : vfgUser; }
    GridCellEditor* ListEditor(int list) const { return m_editors[list]; }
    // A name cell's text (entry 0..127) as the user leaves it: set and marked.
    void SetListName(int list, int entry, const QString& text);
    QString ListName(int list, int entry) const;
    // The cell's mark: white valid, red invalid, none when never judged.
    QColor ListMark(int list, int entry) const;

    // Asked first at OK: false keeps the dialog open with nothing taken over
    // (the hook has told the user why). Unset, OK takes over.
    std::function<bool(QWidget* dialog)> TakeOverAllowed;

    // Commands.
    void cmdOK_Click();
    void cmdCancel_Click();
    void ExportList(int list);
    void ImportList(int list);
    // The first activation: the working copy made and shown (once).
    void Activate();

    WrapButton* cmdOK = nullptr;
    WrapButton* cmdCancel = nullptr;
    std::array<WrapButton*, 2> cmdExport {};
    std::array<WrapButton*, 2> cmdImport {};
    std::array<QLabel*, 2> Label3 {}; // (1) station caption, (0) user caption

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowList(int list);
    bool CheckList(int list) const;
    void MarkCell(int list, int entry);
    void ShowMarkedCell(int list);
    QString ListTitle(int list) const;

    clsInstrument* m_instrument = nullptr;
    std::unique_ptr<clsInstrument> m_work;
    std::array<DetailRow, DetailRows> m_detail;
    std::array<GridCellEditor*, 2> m_editors {};
    bool m_activated = false;
};
