#pragma once
// The progress window of instrument operations and long file operations:
// a looping animation, one line of text and, for the operations that can be
// stopped, a Cancel button that asks the link to stop. Modeless; a 500 ms
// timer keeps it in front of the main window while the operation pumps events.
//
// Caption, label and Cancel button are chosen from BusyState when it is made;
// the main window may change caption and label (lblUpload) afterwards.
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class uclZdif;

// The looping "file moves" picture: painted, so it needs no asset file.
class UploadAnimation : public QWidget {
public:
    explicit UploadAnimation(QWidget* parent = nullptr);
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};

class frmUpload : public QDialog {
    Q_OBJECT
public:
    // link: the main window's link control, told to stop by Cancel (may be null).
    explicit frmUpload(uclZdif* link, QWidget* parent = nullptr);
    ~frmUpload() override;

    bool Canceled() const { return m_canceled; }
    void setCanceled(bool v) { m_canceled = v; }

    UploadAnimation* amnUpload = nullptr;
    QLabel* lblUpload = nullptr;
    QPushButton* cmdUpload = nullptr;
    QTimer tmrInter;

    // The Cancel button's click.
    void cmdUpload_Click();
    // Cancel offered to an operation whose BusyState offers none (a long
    // write that can be stopped).
    void OfferCancel();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void reject() override; // Esc presses Cancel when it is there; never closes
    void closeEvent(QCloseEvent* e) override;

private:
    void ApplyDisplayFont();
    void SizeToContents();
    void LayoutControls();
    void tmrInter_Timer();

    uclZdif* m_link;
    bool m_canceled = false;
};
