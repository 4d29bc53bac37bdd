#include "schedule/PlanListU.h"

#include "core/GlobalUnit.h"
#include "core/LogU.h"
#include "core/TextLines.h"

#include <algorithm>
#include <cmath>

namespace {

// Times compare in whole milliseconds: a date-time's fraction carries less
// precision the later its date, so 08:30 today must still equal a daily
// task's 08:30.
constexpr long long MsPerDay = 86400000;
// A task starts only while this much of its window remains.
constexpr long long StartMarginMs = 50000;

constexpr int FieldCount = 7;

long long Ms(TDateTime value) { return std::llround(value * MsPerDay); }
long long MsOfDay(TDateTime value) { return ((Ms(value) % MsPerDay) + MsPerDay) % MsPerDay; }
long long WholeDays(TDateTime value)
{
    const long long ms = Ms(value);
    return ms >= 0 ? ms / MsPerDay : -((-ms + MsPerDay - 1) / MsPerDay);
}

template <typename F, typename... A> void Call(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
}

int IntOrZero(const std::string &text)
{
    int value = 0;
    return ParseInt(text, value) ? value : 0;
}

// A byte field; a number no byte holds reads as `outside`.
std::uint8_t ByteOr(int value, std::uint8_t outside)
{
    return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : outside;
}

TDateTime TimeOrZero(const std::string &text)
{
    TDateTime value = 0;
    return TextToDateTime(text, value) ? value : 0;
}

// Blanks and control characters cut from both ends.
std::string TrimLine(const std::string &line)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(line.begin(), line.end(), blank);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

// Monday to Sunday, a range that ends before it starts wrapping past Sunday.
bool WeekdayPasses(const TPlanItem &item, TDateTime now)
{
    const long long w = PlanWeekday(now);
    const long long s = WholeDays(item.StartTime), e = WholeDays(item.EndTime);
    return e >= s ? (s <= w && w <= e) : (w >= s || w <= e);
}

// The time of day lies in the task's daily window.
bool InDailyWindow(const TPlanItem &item, TDateTime now)
{
    const long long t = MsOfDay(now);
    return t >= MsOfDay(item.StartTime) && t < MsOfDay(item.EndTime);
}

// The time of day lies in the window with the start margin to spare.
bool DailyStartDue(const TPlanItem &item, TDateTime now)
{
    const long long t = MsOfDay(now);
    return t >= MsOfDay(item.StartTime) && t + StartMarginMs < MsOfDay(item.EndTime);
}

} // namespace

void TPlanItem::Assign(const TPlanItem &other)
{
    Action = other.Action;
    Volume = other.Volume;
    StationId = other.StationId;
    StationName = other.StationName;
    Frequency = other.Frequency;
    StartTime = other.StartTime;
    EndTime = other.EndTime;
}

bool TPlanItem::SameAs(const TPlanItem &other) const
{
    return Action == other.Action && Volume == other.Volume && StationId == other.StationId &&
           StationName == other.StationName && Frequency == other.Frequency && StartTime == other.StartTime &&
           EndTime == other.EndTime;
}

int PlanWeekday(TDateTime value)
{
    // Day 0, 1899-12-30, was a Saturday (index 5).
    const long long days = WholeDays(value);
    return static_cast<int>(((days + 5) % 7 + 7) % 7);
}

bool PlanStartsAt(const TPlanItem &item, TDateTime now)
{
    switch (item.Frequency) {
    case pfOnce: return Ms(now) >= Ms(item.StartTime) && Ms(now) + StartMarginMs < Ms(item.EndTime);
    case pfDaily: return DailyStartDue(item, now);
    case pfWeekly: return WeekdayPasses(item, now) && DailyStartDue(item, now);
    default: return false;
    }
}

bool PlanStopsAt(const TPlanItem &item, TDateTime now)
{
    switch (item.Frequency) {
    case pfOnce: return Ms(now) >= Ms(item.EndTime);
    // A daily window never spans midnight, so a time of day before the start
    // means the window closed unseen (the computer asleep, the clock set
    // back): the task must not run until the same time the next day.
    case pfDaily: return !InDailyWindow(item, now);
    case pfWeekly: return !WeekdayPasses(item, now) || !InDailyWindow(item, now);
    default: return false;
    }
}

std::string PlanLine(const TPlanItem &item)
{
    // A TAB or line break in the name would shift or split the line.
    std::string name = item.StationName;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return std::to_string(item.StationId) + '\t' + name + '\t' + std::to_string(item.Frequency) + '\t' +
           DateTimeToText(item.StartTime) + '\t' + DateTimeToText(item.EndTime) + '\t' +
           std::to_string(item.Action) + '\t' + std::to_string(item.Volume);
}

bool ParsePlanLine(const std::string &line, TPlanItem &item)
{
    std::vector<std::string> fields;
    std::string rest = line;
    for (int i = 0; i < FieldCount - 1 && rest.find('\t') != std::string::npos; ++i)
        fields.push_back(SplitFirst(rest, "\t"));
    fields.push_back(rest);
    fields.resize(FieldCount);

    int frequency = 0;
    if (!ParseInt(fields[2], frequency))
        return false;
    item = TPlanItem();
    item.StationId = IntOrZero(fields[0]);
    item.StationName = fields[1];
    item.Frequency = ByteOr(frequency, 255); // a kind that never runs
    item.StartTime = TimeOrZero(fields[3]);
    item.EndTime = TimeOrZero(fields[4]);
    item.Action = ByteOr(IntOrZero(fields[5]), paPlay);
    item.Volume = IntOrZero(fields[6]);
    return true;
}

TPlanList::TPlanList(std::string fileName) : fileName_(std::move(fileName)) {}

void TPlanList::SetFileName(const std::string &fileName)
{
    if (fileName == fileName_)
        return;
    fileName_ = fileName;
    Load();
}

TPlanLoadResult TPlanList::Load()
{
    Clear();
    TPlanLoadResult result;
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName_, lines) && lines.empty())
        return result;
    int number = 0;
    for (const std::string &raw : lines) {
        ++number;
        const std::string line = TrimLine(raw);
        if (line.empty())
            continue;
        auto item = std::make_unique<TPlanItem>();
        if (!ParsePlanLine(line, *item)) {
            if (result.Skipped++ == 0)
                result.FirstSkippedLine = number;
            continue;
        }
        items_.push_back(std::move(item));
        ++result.Loaded;
    }
    if (result.Skipped > 0)
        WriteLog(fileName_ + ": " + std::to_string(result.Skipped) +
                     " line(s) left out, their frequency not a number; the first is line " +
                     std::to_string(result.FirstSkippedLine),
                 true);
    return result;
}

bool TPlanList::Save() const
{
    std::vector<std::string> lines;
    lines.reserve(items_.size());
    for (const auto &item : items_)
        lines.push_back(PlanLine(*item));
    if (WriteTextLines(fileName_, lines))
        return true;
    WriteLog(fileName_ + ": the task list could not be written; the file keeps what it held", true);
    return false;
}

void TPlanList::Clear()
{
    items_.clear();
    inCharge_ = nullptr;
}

int TPlanList::Add(std::unique_ptr<TPlanItem> item)
{
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TPlanList::Delete(int index)
{
    const auto at = items_.begin() + index;
    if (at->get() == inCharge_)
        inCharge_ = nullptr;
    items_.erase(at);
}

void TPlanList::Remove(const TPlanItem *item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
}

int TPlanList::IndexOf(const TPlanItem *item) const
{
    const auto at = std::find_if(items_.begin(), items_.end(), [item](const auto &p) { return p.get() == item; });
    return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
}

void TPlanList::CheckPlan(TDateTime now, const TPlanTargets &targets)
{
    for (const auto &item : items_) {
        if (!item->Running && PlanStartsAt(*item, now))
            Start(*item, targets);
        else if (item->Running && PlanStopsAt(*item, now))
            Stop(*item, targets);
    }
}

void TPlanList::Start(TPlanItem &item, const TPlanTargets &targets)
{
    Call(targets.StopRecording);
    Call(targets.SetVolume, std::clamp(item.Volume, 0, 100));
    Call(targets.PlayById, item.StationId);
    if (item.Action == paPlayAndRecord)
        Call(targets.StartRecording);
    item.Running = true;
    inCharge_ = &item;
}

void TPlanList::Stop(TPlanItem &item, const TPlanTargets &targets)
{
    item.Running = false;
    // A task replaced by one started after it has nothing left to stop: the
    // later task's station and recording go on.
    if (&item != inCharge_)
        return;
    inCharge_ = nullptr;
    if (item.Action == paPlayAndRecord)
        Call(targets.StopRecording);
    Call(targets.StopPlaying);
}

TPlanList &PlanList()
{
    static TPlanList list;
    // The program folder is fixed for a run; tests move it, and the list
    // follows.
    list.SetFileName(UserPath() + "plan.dat");
    return list;
}
