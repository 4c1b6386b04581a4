/*
 * Holds the rules for alarm points, auto-calibration values and due dates, and applies them to
 * text typed into the option grid. ValidateOptionEntry classifies the text, rounds a number to the
 * gas's resolution step, checks it against the range rules and stores it through the model's
 * setter. The order of warning and alarm is a separate check, which the Update command makes
 * before sending. Negative values stand for unset points throughout.
 */
#include "OptionChecks.h"

#include "DueDates.h"
#include "Numeric.h"
#include "OleDate.h"
#include "Settings.h"
#include "ValueCodes.h"
#include "clsInstrument.h"

#include <cfloat>
#include <cmath>

bool CheckAutoCalRange(const clsInstrument& in, int channel, float v)
{
    if (v < 0)
        return true;
    static constexpr float bounds[4] = {10.0f, 19.5f, 10.0f, 25.0f};
    // The fixed bound counts when no usable warning point exists; a channel outside 0 to 3 gets 0,
    // which lets every value from 0 up pass unless the gas is oxygen.
    const float bound = channel >= 0 && channel < 4 ? bounds[channel] : 0.0f;
    const float warning = in.Warning(channel);
    const QString name = in.GasName(channel);
    // Oxygen falls: its auto-calibration value lies below the warning point.
    if (name == QLatin1String("O2") || name == QLatin1String("OXY")) {
        // With a warning point of 19, an oxygen value of 18.5 passes and 19.2 fails. In mode 2 the
        // warning point is ignored and the channel's fixed bound decides.
        if (in.AlarmO2() != 2 && warning >= 0)
            return v <= warning;
        return v <= bound;
    }
    if (warning >= 0)
        return v >= warning;
    return v >= bound;
}

bool CheckAlarmOrder(const clsInstrument& in, int channel)
{
    const float warning = in.Warning(channel);
    const float alarm = in.Alarm(channel);
    if (warning < 0 || alarm < 0)
        return true;
    // In mode 1 the oxygen alarm lies at or below the warning, for example warning 19.5 and alarm
    // 18. In the other modes it follows the rule of the other gases.
    if (channel == 1 && in.AlarmO2() == 1)
        return warning >= alarm;
    return warning <= alarm;
}

bool CheckAlarmPointRange(const clsInstrument& in, int channel, float v, int field)
{
    if (field < 1 || field > 4)
        return false;
    switch (channel) {
    case 0:
        if (field == 1)
            return v >= 0;
        // The alarm may reach 60 percent of full scale, so 60 for a full scale of 100. Only the
        // upper limit is tested here; its order against the warning is left to CheckAlarmOrder.
        if (field == 2)
            return v <= static_cast<float>(static_cast<double>(in.GasFullScale(0)) * 0.6);
        return false;
    case 1:
        if (field > 2)
            return false;
        switch (in.AlarmO2()) {
        case 0: return v >= 18 && v <= 25;
        // The limit is a double while v is a float. A typed 20.9 becomes about 20.8999996 as a
        // float and so still passes.
        case 1: return v >= 18 && v <= 20.9;
        // In this mode the two points limit each other, so the result depends on what the model
        // already holds and on the order in which they are entered.
        case 2:
            if (field == 1)
                return v <= in.Alarm(1);
            return v >= in.Warning(1) && v <= in.GasFullScale(1);
        default: return false;
        }
    case 2: return v >= 0 && v <= 30;
    case 3: return v >= 0 && v <= 200;
    default: return false;
    }
}

int GetDueState(double lastDate, int intervalDays)
{
    // Overdue is tested first, because a passed due date would also count as fewer days left than
    // LimitDays.
    if (DueDate(lastDate, intervalDays) < OleNow())
        return 2;
    return DueDaysLeft(lastDate, intervalDays) < LimitDays ? 1 : 0;
}

namespace {
enum class EntryKind { Blank, Numeric, Dashed, Other };

EntryKind Classify(const QString& text, double& number)
{
    if (text.trimmed().isEmpty())
        return EntryKind::Blank;
    // Numbers are tried before dashes, so the dash test sees only text that did not parse. The
    // output number is set for the Numeric kind alone.
    if (const std::optional<double> n = NumberFromText(text)) {
        number = *n;
        return EntryKind::Numeric;
    }
    if (text.contains(QLatin1String("--")))
        return EntryKind::Dashed;
    return EntryKind::Other;
}

void StorePoint(clsInstrument& in, int channel, int column, float v)
{
    switch (column) {
    case 1: in.setWarning(channel, v); break;
    case 2: in.setAlarm(channel, v); break;
    case 3: in.setStel(channel, v); break;
    case 4: in.setTwa(channel, v); break;
    case 5: in.setAutoCalib(channel, v); break;
    default: break;
    }
}

float StoredPoint(const clsInstrument& in, int channel, int column)
{
    switch (column) {
    case 1: return in.Warning(channel);
    case 2: return in.Alarm(channel);
    case 3: return in.Stel(channel);
    case 4: return in.Twa(channel);
    // Column 5 lands here; the caller has already refused columns outside 1 to 5.
    default: return in.AutoCalib(channel);
    }
}
} // namespace

OptionEntry ValidateOptionEntry(clsInstrument& in, int channel, int column, QString& editorText)
{
    if (column < 1 || column > 5)
        return OptionEntry::Refused;
    double number = 0;
    const EntryKind kind = Classify(editorText, number);
    const float step = in.GasDesit(channel);
    const auto store = [&](float v) {
        StorePoint(in, channel, column, v);
        // The text is formatted from the value read back from the model, so the editor shows what
        // was stored, rounding included, and not what was typed.
        editorText = FormatGasValue(StoredPoint(in, channel, column), in.GasPoint(channel));
        return OptionEntry::Accepted;
    };

    if (column == 5) {
        switch (kind) {
        case EntryKind::Numeric: {
            // Tested on the double before the conversion, so a huge number is refused here and
            // never reaches the float.
            if (number < 0 || number > in.GasFullScale(channel))
                return OptionEntry::Refused;
            const float typed = static_cast<float>(number); // within the full scale: fits a Single
            // The auto-calibration value is checked as typed and rounded afterwards, whereas the
            // alarm points below are rounded first and then checked.
            if (!CheckAutoCalRange(in, channel, typed))
                return OptionEntry::Refused;
            bool fits = true;
            const float v = RoundToStep(typed, step, &fits);
            if (!fits)
                return OptionEntry::RefusedOutOfRange;
            return store(v);
        }
        case EntryKind::Blank:
        // An empty or dashed entry clears the auto-calibration value. The alarm points have no
        // such way to unset them: there both are refused.
        case EntryKind::Dashed: return store(ValueCode::NoValue);
        case EntryKind::Other: return OptionEntry::Refused;
        }
        return OptionEntry::Refused;
    }

    switch (kind) {
    case EntryKind::Numeric: {
        // A number beyond the Single range would become infinite here.
        if (!(std::fabs(number) <= FLT_MAX))
            return OptionEntry::RefusedOutOfRange;
        bool fits = true;
        const float v = RoundToStep(static_cast<float>(number), step, &fits);
        if (!fits)
            return OptionEntry::RefusedOutOfRange;
        if (!CheckAlarmPointRange(in, channel, v, column))
            return OptionEntry::Refused;
        return store(v);
    }
    case EntryKind::Blank:
        // The dashes replace the blank in the editor although the entry is refused; the model
        // keeps its old value.
        editorText = QStringLiteral("-----");
        return OptionEntry::Refused;
    case EntryKind::Dashed:
    case EntryKind::Other: return OptionEntry::Refused;
    }
    return OptionEntry::Refused;
}

bool HasFlaggedSettings(const clsInstrument& in)
{
    // Update uses the result twice: to decide whether the connected instrument must be checked
    // before writing, and to tell a failed upload from one with nothing to send. A new setting
    // with a change flag must be added here too, or an Update with only that flag set would skip
    // the check.
    if (in.Change_UserID() || in.Change_StationID() || in.Change_SerialNo() || in.Change_AlarmMode()
        || in.Change_DispCalLimit() || in.Change_CalCheck() || in.Change_Confermation() || in.Change_LogOverWrite()
        || in.Change_LcdBackLight() || in.Change_autoBackLight() || in.Change_StelTwaOnOff() || in.Change_BumpTime()
        || in.Change_BumpThreshold() || in.Change_BumpFailAfter() || in.Change_BumpFailCalTime()
        || in.Change_LcBhMode() || in.Change_BhTime() || in.Change_LcBuzzer() || in.Change_AlarmOnOff()
        || in.Change_AlarmO2() || in.Change_CalLimit() || in.Change_Interval() || in.Change_AutoZero()
        || in.Change_DemandZero())
        return true;
    for (int ch = 0; ch < 5; ++ch)
        if (in.Change_GasEnable(ch) || in.Change_Warn(ch) || in.Change_Alarm(ch) || in.Change_AutoCal(ch)
            || in.Change_Stel(ch) || in.Change_Twa(ch))
            return true;
    for (int i = 0; i < clsInstrument::ListEntries; ++i)
        if (in.Change_StationList(i) || in.Change_UserList(i))
            return true;
    return false;
}
