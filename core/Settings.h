#pragma once
// The settings file ZD4400.ini in StartDir and the settings values it keeps.
// Text lines: a key, then each value after one TAB; font names, gas names and
// units in single quotes; ";" starts a comment. Read at start-up and after a
// power-off, rewritten at unload and before the re-read.
//
// Also kept here (besides the keys of GasTable.h, clsInstrument.h and
// Globals.h): DataLocation (Globals.h), CommSettings (SmallRoutines.h), the
// default instrument and gas presets (GasTable.h) and UserPassword2Setting
// (clsInstrument.h).
#include <QString>
#include <array>
#include <cstdint>

// Display font of every control (QtCore only here: the window turns it into a QFont).
struct FontSetting {
    QString Name;
    float Size = 0; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

extern int32_t ExecuteCount; // settings saves so far; the writer stores it plus one
extern bool SerialLogEnabled; // keep numbered copies of the serial log
extern QString FactoryRecordSuffix;
extern int16_t IrCommPort; // COM port found at start-up, 0 for IrDA (written only)
extern int16_t LinkTimeout; // seconds
extern int16_t ClearDelay; // 100 ms link ticks between data clear and its polls
extern int16_t LinkRetry;
extern bool AutoLoad;
extern bool AutoRemove;
extern FontSetting SettingsFont;
extern std::array<int32_t, 1> GasColors; // graph colour of gas 1 (red + 256 green + 65536 blue)
extern std::array<float, 1> CalibRange; // calibration range of gas 1
extern std::array<int16_t, 2> GasLocked; // locked flags of gases 1 and 2
extern std::array<float, 1> FactAutoCal; // factory auto-calibration value of gas 1
extern int16_t CalUnitOnWait;
extern int16_t CalSpanOnWait;
extern int16_t CalSpanOffWait;
extern std::array<float, 2> PrintLineWidths; // data line, scale line
extern bool CompletelyView;
extern int16_t TrendSearchBefore; // seconds around an event date
extern int16_t TrendSearchAfter;
extern bool CompletelyRead; // read all 1024 memory blocks
// The delete password, never in the clear: a salted hash of its upper-cased
// text (see SetSettingsPasswordPlain, PasswordMatches). Empty: none set.
extern QString SettingsPassword;
extern int16_t LimitDays; // due-date warning period (read only)

// What the settings file reads from and sets on the main window. The main
// window registers itself; without one the values are kept by a plain holder.
class ISettingsWindow {
public:
    virtual ~ISettingsWindow() = default;
    // 0 normal, 1 minimised, 2 maximised; size in twips.
    virtual int16_t WindowState() const = 0;
    virtual float Width() const = 0;
    virtual float Height() const = 0;
    // False when the window refuses the value (reading then stops).
    virtual bool setWindowState(int16_t state) = 0;
    virtual bool setWidth(float twips) = 0;
    virtual bool setHeight(float twips) = 0;
    // Grouping boxes 0..2 of the log library: 1 ticked, 0 clear. Setting a
    // changed value runs the box's click handling.
    virtual int chkLog(int i) const = 0;
    virtual void setChkLog(int i, int value) = 0;
    // Colours of the trend graph zelGraph.
    virtual int32_t ScaleColor() const = 0;
    virtual int32_t BackColor() const = 0;
    virtual int32_t CursorColor() const = 0;
    virtual void setScaleColor(int32_t c) = 0;
    virtual void setBackColor(int32_t c) = 0;
    virtual void setCursorColor(int32_t c) = 0;
};

// Holds the window values when no window is registered (and serves tests).
class StoredSettingsWindow : public ISettingsWindow {
public:
    int16_t WindowState() const override { return m_state; }
    float Width() const override { return m_width; }
    float Height() const override { return m_height; }
    bool setWindowState(int16_t state) override;
    bool setWidth(float twips) override;
    bool setHeight(float twips) override;
    int chkLog(int i) const override;
    void setChkLog(int i, int value) override;
    int32_t ScaleColor() const override { return m_scale; }
    int32_t BackColor() const override { return m_back; }
    int32_t CursorColor() const override { return m_cursor; }
    void setScaleColor(int32_t c) override { m_scale = c; }
    void setBackColor(int32_t c) override { m_back = c; }
    void setCursorColor(int32_t c) override { m_cursor = c; }

private:
    int16_t m_state = 0;
    float m_width = 7680;
    float m_height = 5760;
    std::array<int, 3> m_chkLog {};
    int32_t m_scale = 1;
    int32_t m_back = 15790320;
    int32_t m_cursor = 16728128;
};

// nullptr restores the plain holder.
void SetSettingsWindow(ISettingsWindow* window);
ISettingsWindow& SettingsWindow();

// StartDir/ZD4400.ini
QString SettingsFilePath();

// Applies every key line of the file; returns at once when there is none.
// Reading stops at the first failing line, keeping what it applied. A password
// found in the old scrambled form is taken once and the file's line rewritten
// hashed.
void ReadSettingsFile();
// A file that could not be read whole (not a regular file, too long, not
// text, a line out of range or refused) is renamed to ZD4400.ini.unread (or
// .unread.2, ... when that is taken), so the exit's write keeps it; when it
// cannot be renamed it stays in place and WriteSettingsFile refuses to
// replace it until a reading succeeds. What the user is to be told about it,
// once (empty when nothing); the notice is cleared.
QString TakeSettingsReadNotice();
// True while such a file stays in place and is not written over.
bool SettingsFileKeptInPlace();
// Replaces the file by a complete new one (written aside, then renamed: a
// failure keeps the old file). False on failure, with the reason in error.
// The stored Execute Count stops at its largest value.
bool WriteSettingsFile(QString* error = nullptr);

// The delete password: sets SettingsPassword from plain text (stored hashed;
// the main window's defaults use it for the language's default word).
void SetSettingsPasswordPlain(const QString& plain);
// True when the entry is the password, compared without regard to case.
bool PasswordMatches(const QString& entry);
// The stored form of a password; true when text is in that form.
QString HashSettingsPassword(const QString& plain);
bool IsHashedSettingsPassword(const QString& text);

// The old file form of the password (one scramble turns each character into
// two letters). Unscramble fails (false) on a pair that decodes to no character.
QString ScrambleText(const QString& text);
bool UnscrambleText(const QString& text, QString& out);
